#!/usr/bin/env bash
# vantelo on a Wayland output of scale 2: headless sway with a 1280 x 960
# mode at "scale 2" (640 x 480 logical units), the pointer set in logical
# units, grim's screenshots in device pixels.
#   scale.sh VANTELO FONT.DAT POINTER_DEVICE
# font-NNN.dat beside FONT.DAT are copied with it. In the boxed look with
# green text (every pixel of the box differs from the desktop):
#   - auto (the output's 200 %): the box is 300 device pixels wide in the
#     corner, drawn in device pixels (not 150 enlarged), its green text in
#     it; the band under the pointer follows the
#     pointer (positions scaled to device pixels); the screen is back byte
#     for byte when the pointer leaves;
#   - the box's black ground hides the desktop: the desktop copy was used;
#   - "Scale: 100" on the same output: a box of 150 device pixels (75
#     logical, and 21 rows: a surface rounded up to 11 logical rows), the
#     text then half as high, within a pixel;
#   - in the lighten look at both scales, over a patterned corner of the
#     desktop, only the text's pixels change: the desktop copy lies exactly
#     under the box;
#   - after the output is set to scale 1 (swaymsg), the running program's
#     box is 150 pixels wide.
# Everything started here is stopped by its pid on exit, failed or not.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
pointer_device="$(realpath "$3")"
scratch="$(mktemp -d)"
chmod 755 "$scratch"
pids=()
scaled_fonts=1
W=1280  # device pixels; the pointer moves in logical units, half these
H=960
WALLPAPER='#336699'
source "$(dirname "$0")/session.sh"
failures=0
cases=0

cleanup() {
  for folder in "$scratch"/runtime.*; do
    [[ -d "$folder" ]] && for pid in $(processes_of "$folder"); do kill "$pid" 2>/dev/null; done
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [[ -n "${KEEP_SCRATCH:-}" ]]; then echo "scratch kept: $scratch"; else rm -rf "$scratch"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "FAIL [$case_name]: $*"; case_ok=0; }
begin_case() { case_name="$1"; case_ok=1; cases=$((cases + 1)); }
end_case() {
  if ((case_ok)); then echo "ok   [$case_name]"; else failures=$((failures + 1)); fi
}
changed_area() {
  convert "$1" "$2" -compose difference -composite -threshold 0 -format '%@' info:
}
green_area() {
  convert "$1" -fuzz 2% -fill black +opaque '#00FF00' -fill white -opaque '#00FF00' -format '%@' info:
}
wait_shot() {
  local file="$1"
  shift
  for _ in $(seq 50); do
    shot "$file" && "$@" && return 0
    sleep 0.1
  done
  return 1
}
equals() { same_image "$2" "$1"; }
differs_from() { ! same_image "$2" "$1"; }
vantelo_state() {
  kill -0 "$vantelo_pid" 2>/dev/null && echo -n "vantelo running" || echo -n "vantelo ended"
  echo "; stderr: $(tail -3 "$work/stderr.txt")"
}
# Logical corner and sizes.
LW=$((W / 2))
LH=$((H / 2))
PREFS='Text colour (RRGGBB): 00FF00
Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X
Tev date: on
PHT: on
'

# The wallpaper's colour with a pattern in the bottom right corner, where
# neighbouring pixels differ: a desktop copy off by a pixel shows.
convert -size "${W}x${H}" "xc:$WALLPAPER" \( -size 500x200 xc: -fx 'mod(i*7+j*13,256)/255' \) \
  -geometry +$((W - 500))+$((H - 200)) -composite "$scratch/wallpaper.png"
chmod 644 "$scratch/wallpaper.png"
start_sway "output HEADLESS-1 scale 2 bg $scratch/wallpaper.png stretch"
shot "$scratch/desktop.png"
size="$(identify -format '%wx%h' "$scratch/desktop.png")"
[[ "$size" == "${W}x${H}" ]] || { echo "the screenshot is $size, not ${W}x${H} device pixels"; exit 1; }

# run_scaled NAME PREFS WIDTH: the box in corner 3, WIDTH device pixels wide;
# sets text_height from its green pixels.
run_scaled() {
  local width="$3" area aw ah ax ay text tw th tx ty count
  begin_case "$1"
  text_height=""
  run_vantelo "$2"
  if show_at $((LW - 1)) $((LH - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
    sleep 0.3
    shot "$scratch/shown.png"
    area="$(changed_area "$scratch/desktop.png" "$scratch/shown.png")"
    read -r aw ah ax ay <<<"$(echo "$area" | tr 'x+' '  ')"
    ((aw == width && ax + aw == W && ay + ah == H && ah < 100)) ||
      fail "the box is not $width device pixels wide in the bottom right corner: $area"
    # The box's black ground over the patterned desktop: drawn over a
    # desktop copy it hides nearly all of it; without one, black is
    # see-through and only the frame and text would change.
    count="$(compare -metric AE "$scratch/desktop.png" "$scratch/shown.png" null: 2>&1)"
    ((count * 10 > aw * ah * 9)) || fail "only $count pixels of the box's $area changed: no desktop copy"
    text="$(green_area "$scratch/shown.png")"
    read -r tw th tx ty <<<"$(echo "$text" | tr 'x+' '  ')"
    if ((tw > 0 && tx >= W - width && ty >= ay && tx + tw <= W && ty + th <= H)); then
      text_height="$th"
    else
      fail "the green text pixels lie at $text, not in the box ($area)"
    fi
    # Drawn in device pixels: not a picture of half the size doubled, as a
    # compositor shows a buffer of scale 1 on this output.
    if ((width == 300)); then
      convert "$scratch/shown.png" -crop "${aw}x${ah}+${ax}+${ay}" +repage "$scratch/box.png"
      convert "$scratch/box.png" -sample 50% -sample 200% "$scratch/doubled.png"
      same_image "$scratch/box.png" "$scratch/doubled.png" && fail "the box is a 150-pixel picture enlarged"
    fi
    if [[ -n "${4:-}" ]]; then "$4"; fi
    pointer 100 100
    wait_shot "$scratch/gone.png" equals "$scratch/desktop.png" "$scratch/gone.png" ||
      fail "screen not as before after the pointer left: $(changed_area "$scratch/desktop.png" "$scratch/gone.png")"
  else
    fail "no box after the pointer reached the corner ($(vantelo_state))"
  fi
  stop_vantelo
  end_case
}

# Six bands of 50 device pixels from the right edge, 25 logical: the second
# (uptime in hours, which changes once in 36 seconds) and the third.
bands_follow_pointer() {
  pointer $((LW - 1 - 37)) $((LH - 3))
  sleep 0.3
  shot "$scratch/hours.png"
  pointer $((LW - 1 - 62)) $((LH - 3))
  wait_shot "$scratch/other.png" differs_from "$scratch/hours.png" "$scratch/other.png" ||
    fail "the band did not change with the pointer"
  pointer $((LW - 1 - 37)) $((LH - 3))
  wait_shot "$scratch/hours2.png" equals "$scratch/hours.png" "$scratch/hours2.png" ||
    { sleep 0.5; shot "$scratch/hours3.png"; same_image "$scratch/hours2.png" "$scratch/hours3.png" &&
      ! same_image "$scratch/hours2.png" "$scratch/other.png"; } ||
    fail "back on the hours band, the box is not as before"
}

run_scaled "auto on an output of scale 2: 300 device pixels" "$PREFS" 300 bands_follow_pointer
height_200="$text_height"
run_scaled "Scale 100 on the same output: 150 device pixels" "${PREFS}Scale (percent, or auto): 100
" 150
height_100="$text_height"

# In the lighten look the box is the desktop under it with the text's
# brighter pixels: only those change. A desktop copy taken from the wrong
# place changes the rest of the box too.
lighten_case() {
  local width="$3" count area aw ah ax ay
  begin_case "$1"
  run_vantelo "$2"
  if show_at $((LW - 1)) $((LH - 1)) "$scratch/light.png" "$scratch/desktop.png"; then
    sleep 0.3
    shot "$scratch/light.png"
    area="$(changed_area "$scratch/desktop.png" "$scratch/light.png")"
    read -r aw ah ax ay <<<"$(echo "$area" | tr 'x+' '  ')"
    count="$(compare -metric AE "$scratch/desktop.png" "$scratch/light.png" null: 2>&1)"
    ((ax >= W - width && ay >= H - 100 && aw <= width)) || fail "changes outside the box: $area"
    # The text covers a small part of the box.
    ((count > 20 && count * 4 < width * ah)) || fail "$count pixels changed in the box's $area"
    echo "     $count pixels changed in $area"
  else
    fail "no box ($(vantelo_state))"
  fi
  pointer 100 100
  wait_shot "$scratch/gone.png" equals "$scratch/desktop.png" "$scratch/gone.png" ||
    fail "screen not as before after the pointer left: $(changed_area "$scratch/desktop.png" "$scratch/gone.png")"
  stop_vantelo
  end_case
}
LIGHTEN='Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): L
'
lighten_case "lighten at 200 %: the desktop copied in device pixels" "$LIGHTEN" 300
lighten_case "lighten at 100 % on the same output (odd rows)" "${LIGHTEN}Scale (percent, or auto): 100
" 150

begin_case "the text at 200 % is twice as high as at 100 %"
if [[ -n "$height_100" && -n "$height_200" ]]; then
  ((height_200 >= 2 * height_100 - 1 && height_200 <= 2 * height_100 + 1)) ||
    fail "the text is $height_200 device pixels high at 200 %, not twice $height_100 within a pixel"
  echo "     text height: $height_100 at 100 %, $height_200 at 200 %"
else
  fail "no text height at both scales"
fi
end_case

# The scale is asked again with every look at the settings (10 s): a
# program started at scale 2 shows a 150-pixel box once the output is at
# scale 1, where the pointer's units are the device pixels.
begin_case "the output's scale changed to 1 while running"
run_vantelo "$PREFS"
if show_at $((LW - 1)) $((LH - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
  pointer 100 100
  as_user swaymsg -q output HEADLESS-1 scale 1
  sleep 11
  shot "$scratch/desktop1.png"
  if show_at $((W - 1)) $((H - 1)) "$scratch/shown1.png" "$scratch/desktop1.png"; then
    sleep 0.3
    shot "$scratch/shown1.png"
    area="$(changed_area "$scratch/desktop1.png" "$scratch/shown1.png")"
    read -r aw ah ax ay <<<"$(echo "$area" | tr 'x+' '  ')"
    ((aw == 150 && ax + aw == W && ay + ah == H && ah < 40)) || fail "not a 150-pixel box in the corner: $area"
  else
    fail "no box at scale 1 ($(vantelo_state))"
  fi
  pointer 100 100
  wait_shot "$scratch/gone.png" equals "$scratch/desktop1.png" "$scratch/gone.png" ||
    fail "screen not as before after the pointer left: $(changed_area "$scratch/desktop1.png" "$scratch/gone.png")"
else
  fail "no box at scale 2 ($(vantelo_state))"
fi
stop_vantelo
end_case
stop_sway

echo "$((cases - failures)) of $cases cases passed"
((failures == 0))
