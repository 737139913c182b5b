#!/usr/bin/env bash
# vantelo on a real X server: Xvfb, the pointer and keys driven with xdotool,
# screenshots taken with ImageMagick.
#   end_to_end.sh VANTELO FONT.DAT
# Each case starts its own Xvfb (the server picks a free display number) and
# everything started here is stopped on exit, failed or not. Waits poll for
# the condition with a time limit instead of sleeping a fixed time.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
# Inside a Wayland session vantelo would choose the compositor.
unset WAYLAND_DISPLAY
scratch="$(mktemp -d)"
pids=()
failures=0
cases=0

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "FAIL [$case_name]: $*"; case_ok=0; }

# start_x WxHxDEPTH: a fresh Xvfb with a grey gradient on the root window;
# sets DISPLAY, W, H.
start_x() {
  local fd_file="$scratch/display.$RANDOM"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$fd_file" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  local n=""
  for _ in $(seq 100); do
    n="$(cat "$fd_file" 2>/dev/null)"
    [[ -n "$n" ]] && break
    sleep 0.1
  done
  [[ -n "$n" ]] || { echo "Xvfb did not start: $(cat "$scratch/xvfb.log")"; exit 1; }
  export DISPLAY=":$n"
  W="${1%%x*}"; local rest="${1#*x}"; H="${rest%%x*}"
  convert -size "${W}x${H}" gradient:gray20-gray70 "$scratch/gradient.png"
  display -window root "$scratch/gradient.png" 2>/dev/null || true
}

stop_x() { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }

# run_vantelo PREFS-TEXT: starts vantelo in a fresh folder holding font.dat
# and, when the text is not empty, prefs.txt.
run_vantelo() {
  work="$scratch/work.$RANDOM"
  mkdir -p "$work"
  cp "$font" "$work/font.dat"
  [[ -n "$1" ]] && printf '%s' "$1" > "$work/prefs.txt"
  (cd "$work" && exec "$vantelo" 2>"$work/stderr.txt") &
  vantelo_pid=$!
  pids+=("$vantelo_pid")
}

stop_vantelo() { kill "$vantelo_pid" 2>/dev/null; wait "$vantelo_pid" 2>/dev/null; }

shot() { import -window root "$1"; }

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local limit="$1"; shift
  local end=$((SECONDS + limit))
  while ((SECONDS <= end)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Pixels of the colour (within FUZZ%) inside the rectangle X Y W H of a shot.
count_colour() {
  local file="$1" x="$2" y="$3" w="$4" h="$5" colour="$6" fuzz="${7:-0}"
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -fuzz "${fuzz}%" -fill black +opaque "$colour" \
    -fill white -opaque "$colour" -format '%[fx:round(mean*w*h)]' info:
}

# The bounding box (WxH+X+Y) of the pixels that differ between two shots.
diff_box() {
  compare "$1" "$2" -compose src -highlight-color white -lowlight-color black "$scratch/diff.png" 2>/dev/null
  convert "$scratch/diff.png" -format '%@' info:
}

same_as() { shot "$scratch/now.ppm" && cmp -s "$scratch/now.ppm" "$1"; }

# The box is shown: text-colour pixels inside BOX (X Y W H), nothing changed
# outside it. The blends' arithmetic turns a 0 channel into 1 or so, hence
# a small tolerance on the colour. Leaves the shot in $scratch/shown.ppm.
box_shown_at() {
  local x="$1" y="$2" w="$3" h="$4" colour="$5" fuzz="${6:-2}"
  shot "$scratch/shown.ppm" || return 1
  local n
  n="$(count_colour "$scratch/shown.ppm" "$x" "$y" "$w" "$h" "$colour" "$fuzz")"
  ((n >= 20)) || return 1
  local box
  box="$(diff_box "$scratch/before.ppm" "$scratch/shown.ppm")"
  local bw="${box%%x*}" rest="${box#*x}"
  local bh="${rest%%+*}"; rest="${rest#*+}"
  local bx="${rest%%+*}" by="${rest#*+}"
  ((bx >= x && by >= y && bx + bw <= x + w && by + bh <= y + h))
}

begin() { case_name="$1"; case_ok=1; cases=$((cases + 1)); }
end_case() {
  if ((case_ok)); then echo "ok   [$case_name]"; else failures=$((failures + 1)); fi
}

BOX_W=150
# The box's height: the font's largest glyph plus 6; read from the box drawn
# in the first case and used by the rest.
BOX_H=""

SOLID_GREEN=$'Text colour (RRGGBB): 00FF00\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): S\n'

# --- corner 3 over another client's window, restored byte for byte ----------------
begin "corner 3, 24-bit screen, over another window, restored byte for byte"
start_x 640x480x24
convert -size 200x100 pattern:checkerboard "$scratch/checker.png"
display -geometry +470+420 -title other-client "$scratch/checker.png" 2>/dev/null &
pids+=($!)
timeout 10 xdotool search --sync --onlyvisible --name other-client >/dev/null || fail "other window not shown"
xdotool mousemove 320 240
shot "$scratch/before.ppm"
run_vantelo "$SOLID_GREEN"
xdotool mousemove 639 479
if wait_for 5 box_shown_at $((640 - BOX_W)) 440 $BOX_W 40 '#00FF00'; then
  box="$(diff_box "$scratch/before.ppm" "$scratch/shown.ppm")"
  echo "     box drawn over $box"
  # The box ends at the screen's bottom edge, and with the pointer on the close
  # strip the close box marks its top row: its height from the top of the change.
  rest="${box#*+}"; BOX_H=$((480 - ${rest#*+}))
else
  fail "no box in the bottom right corner"
fi
xdotool mousemove 320 240
wait_for 5 same_as "$scratch/before.ppm" || fail "screen not restored after the pointer left"
stop_vantelo
stop_x
end_case
BOX_H="${BOX_H:-21}"

# --- a work area smaller than the screen, corners 7 and 3 -------------------------------
begin "_NET_WORKAREA smaller than the screen: corners 7 and 3"
start_x 640x480x24
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "20, 30, 580, 400"
xdotool mousemove 320 240
shot "$scratch/before.ppm"
run_vantelo "$SOLID_GREEN"$'Corner number (hint- look at NumPad): 7\n'
xdotool mousemove 2 2  # over the "panel" above and left of the work area
wait_for 5 box_shown_at 20 30 $BOX_W "$BOX_H" '#00FF00' || fail "corner 7: no box at the work area's top left"
xdotool mousemove 320 240
wait_for 5 same_as "$scratch/before.ppm" || fail "corner 7: not restored"
stop_vantelo
run_vantelo "$SOLID_GREEN"
xdotool mousemove 630 470
wait_for 5 box_shown_at $((600 - BOX_W)) $((430 - BOX_H)) $BOX_W "$BOX_H" '#00FF00' ||
  fail "corner 3: no box at the work area's bottom right"
xdotool mousemove 320 240
wait_for 5 same_as "$scratch/before.ppm" || fail "corner 3: not restored"
stop_vantelo
stop_x
end_case

# --- close strip, clicks elsewhere, S over PHT ------------------------------------------------
begin "right button: elsewhere nothing, in the close strip hidden while the pointer stays"
start_x 640x480x24
xdotool mousemove 320 240
shot "$scratch/before.ppm"
run_vantelo "$SOLID_GREEN"
bx=$((640 - BOX_W)); by=$((480 - BOX_H))
xdotool mousemove $((bx + 40)) $((by + 5))
wait_for 5 box_shown_at $bx $by $BOX_W "$BOX_H" '#00FF00' || fail "no box"
for button in 1 3; do
  xdotool mousedown $button; sleep 0.3; xdotool mouseup $button
done
sleep 0.5
box_shown_at $bx $by $BOX_W "$BOX_H" '#00FF00' || fail "a click inside the box but off the strip hid it"
xdotool mousemove $((bx + BOX_W - 3)) $((by + 10))
xdotool mousedown 3; sleep 0.3; xdotool mouseup 3
wait_for 5 same_as "$scratch/before.ppm" || fail "not hidden after the right button in the close strip"
for _ in $(seq 6); do
  sleep 0.5
  same_as "$scratch/before.ppm" || { fail "came back while the pointer stayed"; break; }
done
stop_vantelo
stop_x
end_case

begin "holding S over the PHT band writes PFX-PHT32.txt with this year"
start_x 640x480x24
xdotool mousemove 320 240
shot "$scratch/before.ppm"
run_vantelo "$SOLID_GREEN"$'PHT: yes\n'
bx=$((640 - BOX_W)); by=$((480 - BOX_H))
# Five bands from the right edge inwards; PHT is the innermost (leftmost).
xdotool mousemove $((bx + 10)) $((by + 10))
wait_for 5 box_shown_at $bx $by $BOX_W "$BOX_H" '#00FF00' || fail "no box"
# The reading file appears only after prefs.txt named PHT, read on the first pass.
xdotool keydown s
wait_for 5 test -s "$work/PFX-PHT32.txt" || fail "PFX-PHT32.txt not written"
xdotool keyup s
year="$(date +%Y)"
grep -q "$year" "$work/PFX-PHT32.txt" 2>/dev/null || fail "PFX-PHT32.txt lacks $year: $(cat "$work/PFX-PHT32.txt" 2>/dev/null)"
stop_vantelo
stop_x
end_case

# --- the looks and the depths ----------------------------------------------------------------------
begin "bordered and boxed looks"
start_x 640x480x24
xdotool mousemove 320 240
shot "$scratch/before.ppm"
bx=$((640 - BOX_W)); by=$((480 - BOX_H))
run_vantelo $'Text colour (RRGGBB): 00FF00\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): B\n'
xdotool mousemove 639 479
wait_for 5 box_shown_at $bx $by $BOX_W "$BOX_H" '#00FF00' 3 || fail "bordered: no text in the box"
# The border darkens the gradient around the letters: darker pixels appear.
n="$(count_colour "$scratch/shown.ppm" $bx $by $BOX_W "$BOX_H" '#000000' 8)"
((n >= 20)) || fail "bordered: no dark border ($n pixels)"
xdotool mousemove 320 240
wait_for 5 same_as "$scratch/before.ppm" || fail "bordered: not restored"
stop_vantelo
run_vantelo $'Text colour (RRGGBB): 00FF00\nBackground colour (RRGGBB): 000000\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X\n'
xdotool mousemove $((bx + 40)) 479  # off the close strip, so no close box on the frame
wait_for 5 box_shown_at $bx $by $BOX_W "$BOX_H" '#00FF00' || fail "boxed: no text in the box"
# Frame: black screened with grey; inside: black.
n="$(count_colour "$scratch/shown.ppm" $bx $by $BOX_W 1 '#818181')"
((n == BOX_W)) || fail "boxed: top edge has $n of $BOX_W frame pixels"
n="$(count_colour "$scratch/shown.ppm" $((bx + 1)) $((by + 1)) $((BOX_W - 2)) 1 '#000000')"
((n == BOX_W - 2)) || fail "boxed: second row has $n of $((BOX_W - 2)) fill pixels"
xdotool mousemove 320 240
wait_for 5 same_as "$scratch/before.ppm" || fail "boxed: not restored"
stop_vantelo
stop_x
end_case

# Xvfb keeps depth-24 pixels in 32 bits; a 30-bit screen orders its channels
# in 10-bit fields, which the backend converts to the loop's 8 bits and back.
begin "30-bit screen: shown in the corner and restored"
start_x 640x480x30
xdotool mousemove 320 240
shot "$scratch/before.ppm"
run_vantelo "$SOLID_GREEN"
xdotool mousemove 639 479
wait_for 5 box_shown_at $((640 - BOX_W)) $((480 - BOX_H)) $BOX_W "$BOX_H" '#00FF00' || fail "no box"
xdotool mousemove 320 240
wait_for 5 same_as "$scratch/before.ppm" || fail "not restored"
stop_vantelo
stop_x
end_case

# Under a compositing manager the root window's pixels are what the
# compositor painted last; the box drawn over them must still be seen.
begin "picom compositing: shown over a window and restored"
start_x 640x480x24
picom --backend xrender --no-fading-openclose > "$scratch/picom.log" 2>&1 &
picom_pid=$!
pids+=("$picom_pid")
timeout 10 xdotool search --sync --name '^picom$' >/dev/null 2>&1 || sleep 1
display -geometry +470+420 -title other-client "$scratch/checker.png" 2>/dev/null &
pids+=($!)
timeout 10 xdotool search --sync --onlyvisible --name other-client >/dev/null || fail "other window not shown"
xdotool mousemove 320 240
wait_for 5 kill -0 "$picom_pid" || fail "picom is not running"
sleep 0.5  # let the compositor paint the new window before the reference shot
shot "$scratch/before.ppm"
run_vantelo "$SOLID_GREEN"
xdotool mousemove 639 479
wait_for 5 box_shown_at $((640 - BOX_W)) $((480 - BOX_H)) $BOX_W "$BOX_H" '#00FF00' || fail "no box under picom"
xdotool mousemove 320 240
wait_for 5 same_as "$scratch/before.ppm" || fail "not restored under picom"
kill -0 "$picom_pid" 2>/dev/null || fail "picom stopped: $(tail -3 "$scratch/picom.log")"
stop_vantelo
stop_x
end_case

# The dialog closes by Return, Escape or its OK button; each time the program
# then ends with exit code 1.
begin "16-bit screen: unseen until the corner, then the dialog; exit code 1 after Return, Escape, OK"
start_x 640x480x16
for how in Return Escape OK; do
  xdotool mousemove 320 240
  run_vantelo ""
  sleep 0.5
  if xdotool search --onlyvisible --name '^Error$' >/dev/null 2>&1; then
    fail "$how: dialog shown before the pointer reached the corner"
  fi
  xdotool mousemove 639 479
  if wid="$(timeout 10 xdotool search --sync --onlyvisible --name '^Error$' | head -n 1)" && [[ -n "$wid" ]]; then
    case "$how" in
      OK)
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        # The button: centred, 16 pixels above the bottom edge.
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 16 - 4)) click 1
        ;;
      *) xdotool key "$how" ;;
    esac
    code=""
    for _ in $(seq 50); do
      kill -0 "$vantelo_pid" 2>/dev/null || { wait "$vantelo_pid"; code=$?; break; }
      sleep 0.1
    done
    [[ "$code" == 1 ]] || fail "$how: exit code '$code' after closing the dialog, not 1"
    grep -q "Vantelo currently only works in 24/32-bit modes." "$work/stderr.txt" || fail "$how: message not on stderr"
  else
    fail "$how: no Error dialog"
  fi
  stop_vantelo
done
stop_x
end_case

begin "no display: a message and exit code 2"
work="$scratch/nodisplay"; mkdir -p "$work"
(cd "$work" && DISPLAY=":4095" "$vantelo" 2>"$work/stderr.txt"); code=$?
[[ "$code" == 2 ]] || fail "exit code $code, not 2"
grep -q "cannot open the X display" "$work/stderr.txt" || fail "no message: $(cat "$work/stderr.txt")"
end_case

echo "$((cases - failures)) passed, $failures failed"
((failures == 0))
