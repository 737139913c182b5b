#!/usr/bin/env bash
# vantelo on a Wayland output of a fractional scale, against
# fractional_compositor (a compositor made for this test: no compositor
# installed here offers fractional scales). Its output is 640 x 480 logical
# units; the box is in corner 3 in the boxed look with green text, six
# bands wide.
#   fractional.sh VANTELO FONT.DAT COMPOSITOR
# font-NNN.dat beside FONT.DAT are copied with it. For each scale in the
# table, the box surface the compositor was given:
#   - its buffer (device pixels: the box's logical size times the scale,
#     rounded), buffer scale and viewport destination (logical), and where
#     the surface lies (in the corner);
#   - the band follows the pointer, whose logical position is turned into
#     the device pixel it falls in: the positions are the first device pixel
#     of the second band (uptime in hours) and the first pixel past it, in
#     the first band (uptime), where rounding to the nearest pixel instead
#     would cross to the first band at 150 % and 125 %;
#   - its text is as high as the font's pixel size says (12 at 100 %, 18 at
#     150 %: 1.5 times), within a pixel;
#   - in the lighten look at 150 %, the desktop copy lies exactly under the
#     box (the compositor's desktop is a pattern in which neighbours differ);
#   - the box surface is gone once the pointer leaves it.
# Everything started here is stopped by its pid on exit.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
compositor="$(realpath "$3")"
source "$(dirname "$0")/../common/script.sh"
source "$(dirname "$0")/../common/pictures.sh"
need_tools convert compare identify

prefs() {
  printf 'Text colour (RRGGBB): 00FF00\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): %s\n' "$1"
  printf 'Tev date: on\nPHT: on\n'
}

# The green text's bounding box in a picture: WIDTHxHEIGHT+X+Y.
green_area() { colour_area "$1" '#00FF00' 2; }
text_width() { green_area "$1" | cut -dx -f1; }
text_height() { green_area "$1" | cut -dx -f2 | cut -d+ -f1; }

# run_case NAME PREFERRED INTEGER LOOK FONT_PX BAND_EDGE_X EXPECTED
#   PREFERRED: the compositor's preferred scale in 120ths, 0 for none (and no
#   viewports); INTEGER: wl_output's scale; LOOK: X (boxed: the text, the
#   bands and the text's height are checked) or L (lighten: the desktop
#   copy is checked); FONT_PX: the pixel size of the
#   font the scale takes; BAND_EDGE_X: the logical x of the second band's
#   first device pixel; EXPECTED: "box BUFFER_W BUFFER_H BUFFER_SCALE DEST_W
#   DEST_H X Y" as the compositor writes it (-1: no viewport).
run_case() {
  begin_case "$1"
  local preferred="$2" integer="$3" look="$4" font_px="$5" edge_x="$6" expected="$7"
  local out="$scratch/$preferred-$integer-$look" work="$scratch/work-$preferred-$integer-$look" i step
  text_height_px=""
  mkdir -p "$out" "$work" "$scratch/runtime"
  chmod 700 "$scratch/runtime"
  cp "$font" "$(dirname "$font")"/font-*.dat "$work/"
  prefs "$look" >"$work/prefs.txt"
  local socket="fractional-$preferred-$integer-$look"
  # The corner, the second band's first pixel, the first band beside it,
  # the second band's middle, away from the box.
  XDG_RUNTIME_DIR="$scratch/runtime" "$compositor" "$socket" "$out" "$preferred" "$integer" \
    639.5,479.5 "$edge_x",470 615.5,470 600,470 100,100 &
  local compositor_pid=$!
  pids+=("$compositor_pid")
  if ! wait_for 10 test -S "$scratch/runtime/$socket"; then
    fail "the compositor did not start"
    end_case
    return
  fi
  (cd "$work" && exec env XDG_RUNTIME_DIR="$scratch/runtime" WAYLAND_DISPLAY="$socket" VANTELO_BACKEND=wayland \
    "$vantelo" 2>"$work/stderr.txt") &
  local vantelo_pid=$!
  pids+=("$vantelo_pid")
  wait "$compositor_pid"
  local status=$?
  kill "$vantelo_pid" 2>/dev/null
  wait "$vantelo_pid" 2>/dev/null
  if ((status != 0)); then
    fail "the compositor ended with $status: $(tail -5 "$out/log.txt" | tr '\n' ';') vantelo: $(tail -2 "$work/stderr.txt")"
  else
    for i in 0 1 2 3; do
      step="$(cat "$out/step-$i.txt")"
      [[ "$step" == "$expected" ]] || fail "at pointer position $i the box surface is \"$step\", not \"$expected\""
    done
    if [[ "$look" == L && -f "$out/step-1.ppm" ]]; then
      # Lighten over the desktop copy: every pixel but the text's (and a
      # row or column the surface was rounded up by) is the desktop's own.
      # A copy off by a pixel, or none, changes nearly all of them.
      local size changed
      size="$(identify -format '%w*%h' "$out/step-1.ppm")"
      changed="$(compare -metric AE "$out/step-1.ppm" "$out/desktop-1.ppm" null: 2>&1)"
      ((changed > 0 && changed * 5 < size)) ||
        fail "$changed of the box's $size pixels differ from the desktop under it: the copy is not under the box"
    elif [[ -f "$out/step-1.ppm" && -f "$out/step-2.ppm" && -f "$out/step-3.ppm" ]]; then
      # The hours reading is shorter than the uptime: bands told apart by
      # the text's width (its digits may change between the two pictures).
      local hours hours_again uptime
      hours="$(text_width "$out/step-1.ppm")"
      uptime="$(text_width "$out/step-2.ppm")"
      hours_again="$(text_width "$out/step-3.ppm")"
      [[ "$hours" == "$hours_again" ]] ||
        fail "the band's first pixel and its middle show texts $hours and $hours_again wide: not one band"
      [[ "$hours" != "$uptime" ]] || fail "the pointer past the band's edge did not change the band"
      # Measured on the uptime, digits only: at 12 pixels the hours' "h"
      # stands a pixel above them, at 24 it does not.
      text_height_px="$(text_height "$out/step-2.ppm")"
      if [[ -n "${base_height:-}" ]]; then
        # Within a pixel of the 100 % height times FONT_PX / 12.
        local d=$((text_height_px * 12 - base_height * font_px))
        ((d >= -12 && d <= 12)) ||
          fail "text $text_height_px pixels high, against $base_height at 100 % (font $font_px against 12 px)"
      fi
    fi
    step="$(cat "$out/step-4.txt")"
    [[ "$step" == none ]] || fail "the box surface is still there after the pointer left: $step"
  fi
  note "$expected, text ${text_height_px:-?} px high"
  end_case
}

base_height=""
# At 100 %: a 150 x 21 box, no viewport, nothing scaled.
run_case "100 % offered" 120 1 X 12 614.625 "box 150 21 1 -1 -1 490 459"
base_height="${text_height_px:-}"
[[ -n "$base_height" ]] || { echo "no text height at 100 %"; exit 1; }
# 150 %: the box is 225 x 32 device pixels, 150 x 22 logical (rounded up to
# hold 32), so a 225 x 33 buffer, though wl_output says 2.
run_case "150 % (180/120)" 180 2 X 18 614.625 "box 225 33 1 150 22 490 458"
# Its edges on whole device pixels (the surface 150 x 22 at 490,458, so
# 735,687 to 960,720): the desktop copy is used.
run_case "150 %, lighten over the desktop copy" 180 2 L 18 614.625 "box 225 33 1 150 22 490 458"
# 125 %: a 188-pixel box takes 151 logical units, 189 device pixels.
run_case "125 % (150/120)" 150 2 X 14 614.25 "box 189 25 1 151 20 489 460"
# Without fractional scales or viewports: wl_output's integer scale, a
# buffer of scale 2.
run_case "200 % integer only" 0 2 X 24 614.625 "box 300 42 2 -1 -1 490 459"

cases_passed
