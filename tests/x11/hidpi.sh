#!/usr/bin/env bash
# vantelo on a high-density X screen: Xvfb at 3840 x 2160, first with no
# Xft.dpi resource (100 %), then with "Xft.dpi: 192" loaded by xrdb (200 %).
#   hidpi.sh VANTELO FONT_FOLDER
# FONT_FOLDER holds the built font.dat and the font-NNN.dat beside it; they
# are copied into vantelo's working folder. At each scale: the box comes in
# corner 3 when the pointer goes there (150, then 300 pixels wide, in the
# boxed look, so that every pixel of it differs from the desktop), its text
# pixels (green) in it, and the screen is back byte for byte when the
# pointer leaves. At 200 % the text is twice as high as at 100 %, within a
# pixel. Everything started here is stopped on exit, by its pid.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")/font.dat"
scaled_fonts=1
away_x=1000 away_y=1000
# The box: a change from the desktop within 10 s.
show_seconds=10
source "$(dirname "$0")/session.sh"
need_tools xrdb
start_x 3840x2160x24

# The box box_width pixels wide in the corner, a whole pass drawn, its green
# text in it; sets text_height to the green pixels' height. The reading
# nearest the corner: uptime.
scaled_box() {
  sleep 0.3
  shot "$shown"
  read_area "$scratch/before.ppm" "$shown"
  if ((aw == box_width && ax + aw == W && ay + ah == H)); then
    note "the box is $aw pixels wide in the corner (changed pixels $area)"
  else
    fail "the changed pixels are $area; expected a box $box_width wide ending at ${W}x${H}"
  fi
  local text tw th tx ty
  text="$(colour_area "$shown" '#00FF00' 2)"
  read -r tw th tx ty <<<"$(echo "$text" | tr 'x+' '  ')"
  if ((tw > 0 && tx >= W - box_width && ty >= ay && tx + tw <= W && ty + th <= H)); then
    note "text pixels in the corner's box ($text)"
    text_height="$th"
  else
    fail "the green text pixels lie at $text, not in the box"
  fi
}
PREFS=$'Text colour (RRGGBB): 00FF00\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X\n'

box_width=150 text_height=""
box_case "100 %, no Xft.dpi" "$PREFS" $((W - 1)) $((H - 1)) "$scratch/before.ppm" scaled_box
height_100="$text_height"

printf 'Xft.dpi: 192\n' | xrdb -merge
box_width=300 text_height=""
box_case "200 %, Xft.dpi 192" "$PREFS" $((W - 1)) $((H - 1)) "$scratch/before.ppm" scaled_box
height_200="$text_height"

begin_case "text height"
if [[ -n "$height_100" && -n "$height_200" ]]; then
  if ((height_200 >= 2 * height_100 - 1 && height_200 <= 2 * height_100 + 1)); then
    note "the text is $height_200 pixels high at 200 %, $height_100 at 100 %"
  else
    fail "the text is $height_200 pixels high at 200 %, not twice $height_100 within a pixel"
  fi
else
  fail "no text height at both scales"
fi
end_case

cases_passed
