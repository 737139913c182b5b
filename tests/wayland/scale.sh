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
scaled_fonts=1
W=1280  # device pixels; the pointer moves in logical units, half these
H=960
WALLPAPER='#336699'
source "$(dirname "$0")/session.sh"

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

# The box in corner 3, box_width device pixels wide, a whole pass drawn:
# over the desktop copy, its green text in it (text_height), drawn in device
# pixels; with_bands set, the bands follow the pointer.
scaled_case() {
  local text tw th tx ty count
  sleep 0.3
  shot "$shown"
  read_area "$scratch/desktop.png" "$shown"
  ((aw == box_width && ax + aw == W && ay + ah == H && ah < 100)) ||
    fail "the box is not $box_width device pixels wide in the bottom right corner: $area"
  # The box's black ground over the patterned desktop: drawn over a
  # desktop copy it hides nearly all of it; without one, black is
  # see-through and only the frame and text would change.
  count="$(compare -metric AE "$scratch/desktop.png" "$shown" null: 2>&1)"
  ((count * 10 > aw * ah * 9)) || fail "only $count pixels of the box's $area changed: no desktop copy"
  text="$(colour_area "$shown" '#00FF00' 2)"
  read -r tw th tx ty <<<"$(echo "$text" | tr 'x+' '  ')"
  if ((tw > 0 && tx >= W - box_width && ty >= ay && tx + tw <= W && ty + th <= H)); then
    text_height="$th"
  else
    fail "the green text pixels lie at $text, not in the box ($area)"
  fi
  # Drawn in device pixels: not a picture of half the size doubled, as a
  # compositor shows a buffer of scale 1 on this output.
  if ((box_width == 300)); then
    convert "$shown" -crop "${aw}x${ah}+${ax}+${ay}" +repage "$scratch/box.png"
    convert "$scratch/box.png" -sample 50% -sample 200% "$scratch/doubled.png"
    same_image "$scratch/box.png" "$scratch/doubled.png" && fail "the box is a 150-pixel picture enlarged"
  fi
  # Six bands of 50 device pixels from the right edge, 25 logical: the
  # second (uptime in hours, which changes once in 36 seconds) and the third.
  if [[ -n "$with_bands" ]]; then bands_follow_pointer $((LW - 1 - 37)) $((LW - 1 - 62)) $((LH - 3)); fi
}

box_width=300 with_bands=1 text_height=""
box_case "auto on an output of scale 2: 300 device pixels" "$PREFS" $((LW - 1)) $((LH - 1)) \
  "$scratch/desktop.png" scaled_case
height_200="$text_height"
box_width=150 with_bands="" text_height=""
box_case "Scale 100 on the same output: 150 device pixels" "${PREFS}Scale (percent, or auto): 100
" $((LW - 1)) $((LH - 1)) "$scratch/desktop.png" scaled_case
height_100="$text_height"

# In the lighten look the box is the desktop under it with the text's
# brighter pixels: only those change. A desktop copy taken from the wrong
# place changes the rest of the box too.
lighten_case() {
  local count
  sleep 0.3
  shot "$shown"
  read_area "$scratch/desktop.png" "$shown"
  count="$(compare -metric AE "$scratch/desktop.png" "$shown" null: 2>&1)"
  ((ax >= W - box_width && ay >= H - 100 && aw <= box_width)) || fail "changes outside the box: $area"
  # The text covers a small part of the box.
  ((count > 20 && count * 4 < box_width * ah)) || fail "$count pixels changed in the box's $area"
  echo "     $count pixels changed in $area"
}
LIGHTEN='Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): L
'
box_width=300
box_case "lighten at 200 %: the desktop copied in device pixels" "$LIGHTEN" $((LW - 1)) $((LH - 1)) \
  "$scratch/desktop.png" lighten_case
box_width=150
box_case "lighten at 100 % on the same output (odd rows)" "${LIGHTEN}Scale (percent, or auto): 100
" $((LW - 1)) $((LH - 1)) "$scratch/desktop.png" lighten_case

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
    read_area "$scratch/desktop1.png" "$scratch/shown1.png"
    ((aw == 150 && ax + aw == W && ay + ah == H && ah < 40)) || fail "not a 150-pixel box in the corner: $area"
  else
    fail "no box at scale 1 ($(vantelo_state))"
  fi
  gone_after_leaving "$scratch/desktop1.png"
else
  fail "no box at scale 2 ($(vantelo_state))"
fi
stop_vantelo
end_case
stop_sway

cases_passed
