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
fonts="$(realpath "$2")"
source "$(dirname "$0")/../common/script.sh"
failures=0

fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }
ok() { echo "ok   [$case_name]: $*"; }

source "$(dirname "$0")/../common/xvfb.sh"
start_xvfb 3840x2160x24
# A grey gradient on the root window, so that the restore is seen to be exact.
convert -size "${W}x${H}" gradient:gray20-gray70 "$scratch/gradient.png"
display -window root "$scratch/gradient.png" 2>/dev/null || true

shot() { import -window root "$1"; }
# The bounding box (WxH+X+Y) of the pixels that differ between two shots.
diff_box() {
  compare "$1" "$2" -compose src -highlight-color white -lowlight-color black "$scratch/diff.png" 2>/dev/null
  convert "$scratch/diff.png" -format '%@' info:
}
# The bounding box (WxH+X+Y) of the green text pixels (within 2 %) in a shot.
green_box() {
  convert "$1" -fuzz 2% -fill black +opaque '#00FF00' -fill white -opaque '#00FF00' -format '%@' info:
}
# Whether the box shows: the screen differs from the one before.
box_up() { shot "$scratch/shown.ppm" && ! cmp -s "$scratch/shown.ppm" "$scratch/before.ppm"; }
same_as_before() { shot "$scratch/now.ppm" && cmp -s "$scratch/now.ppm" "$scratch/before.ppm"; }

# run_case NAME WIDTH: vantelo in a fresh folder with the fonts, green text
# in a black box; sets text_height to the green pixels' height.
run_case() {
  case_name="$1"
  local width="$2"
  local work="$scratch/work.$RANDOM"
  mkdir -p "$work"
  cp "$fonts"/font.dat "$fonts"/font-*.dat "$work/"
  printf 'Text colour (RRGGBB): 00FF00\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X\n' \
    >"$work/prefs.txt"
  move_pointer 1000 1000
  shot "$scratch/before.ppm"
  (cd "$work" && exec "$vantelo" 2>"$work/stderr.txt") &
  local pid=$!
  pids+=("$pid")
  text_height=""
  # The reading nearest the corner: uptime.
  move_pointer $((W - 1)) $((H - 1))
  if ! wait_for 10 box_up; then
    fail "no box within 10 s: $(cat "$work/stderr.txt")"
  else
    sleep 0.3
    shot "$scratch/shown.ppm"
    local box bw bh bx by rest
    box="$(diff_box "$scratch/before.ppm" "$scratch/shown.ppm")"
    bw="${box%%x*}"; rest="${box#*x}"; bh="${rest%%+*}"; rest="${rest#*+}"; bx="${rest%%+*}"; by="${rest#*+}"
    if ((bw == width && bx + bw == W && by + bh == H)); then
      ok "the box is $bw pixels wide in the corner (changed pixels $box)"
    else
      fail "the changed pixels are $box; expected a box $width wide ending at ${W}x${H}"
    fi
    local text tw th tx ty
    text="$(green_box "$scratch/shown.ppm")"
    tw="${text%%x*}"; rest="${text#*x}"; th="${rest%%+*}"; rest="${rest#*+}"; tx="${rest%%+*}"; ty="${rest#*+}"
    if ((tw > 0 && tx >= W - width && ty >= by && tx + tw <= W && ty + th <= H)); then
      ok "text pixels in the corner's box ($text)"
      text_height="$th"
    else
      fail "the green text pixels lie at $text, not in the box"
    fi
  fi
  move_pointer 1000 1000
  if wait_for 5 same_as_before; then
    ok "the screen is back byte for byte"
  else
    fail "the screen is not as before the box: $(diff_box "$scratch/before.ppm" "$scratch/now.ppm")"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

run_case "100 %, no Xft.dpi" 150
height_100="$text_height"

printf 'Xft.dpi: 192\n' | xrdb -merge
run_case "200 %, Xft.dpi 192" 300
height_200="$text_height"

case_name="text height"
if [[ -n "$height_100" && -n "$height_200" ]]; then
  if ((height_200 >= 2 * height_100 - 1 && height_200 <= 2 * height_100 + 1)); then
    ok "the text is $height_200 pixels high at 200 %, $height_100 at 100 %"
  else
    fail "the text is $height_200 pixels high at 200 %, not twice $height_100 within a pixel"
  fi
else
  fail "no text height at both scales"
fi

echo "$((failures == 0 ? 0 : failures)) failure(s)"
((failures == 0))
