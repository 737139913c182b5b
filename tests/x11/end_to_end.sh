#!/usr/bin/env bash
# vantelo on a real X server: Xvfb, the pointer and keys driven with xdotool,
# screenshots taken with ImageMagick.
#   end_to_end.sh DESKTOP VANTELO FONT.DAT TEST_WINDOW
# DESKTOP is what runs on the server:
#   plain          Xvfb alone (also the work area, RandR monitor, looks and
#                  depth cases, each depth on a server of its own)
#   picom-xrender  Xvfb under picom, xrender backend
#   picom-glx      Xvfb under picom, glx backend (Mesa's software GLX)
#   mutter         Xvfb under mutter --x11 --replace, with a D-Bus session
#                  bus of its own
# One server (and compositor) serves all the cases of a desktop; each case
# starts its own vantelo, and leaves the pointer, the client window and the
# screen as it found them, so the cases stay independent. TEST_WINDOW
# (tests/x11/test_window.cpp) is a client window lying under the box's
# corner: it reports the clicks and the focus it gets, and repaints itself on
# command. Most cases go through box_case (tests/common/box_case.sh: the
# desktop shot, vantelo started, the pointer brings the box, the case's
# check, the pointer leaves, the screen as before); those it does not fit
# are written out. Everything started here is stopped on exit, by its pid,
# failed or not. Waits poll for the condition with a time limit instead of
# sleeping a fixed time.
set -uo pipefail
desktop="$1"
vantelo="$(realpath "$2")"
font="$(realpath "$3")"
test_window="$(realpath "$4")"
started_at=$SECONDS
away_x=320 away_y=240

source "$(dirname "$0")/session.sh"
case "$desktop" in
  picom-*) need_tools picom ;;
  mutter) need_tools mutter dbus-daemon ;;
esac
need_tools xprop xwininfo xrandr xwd python3
cleanup() {
  exec {control}>&- 2>/dev/null
  stop_started
}
trap cleanup EXIT
case_label="$desktop"

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The compositor or window manager of the desktop, on the running server.
start_desktop() {
  case "$desktop" in
    plain) ;;
    picom-xrender | picom-glx)
      picom --backend "${desktop#picom-}" --no-fading-openclose >"$scratch/picom.log" 2>&1 &
      compositor_pid=$!
      pids+=("$compositor_pid")
      # picom names a window of its own once it has taken the screen.
      timeout 10 xdotool search --sync --name '^picom$' >/dev/null 2>&1 || sleep 1
      kill -0 "$compositor_pid" 2>/dev/null || { echo "picom did not start: $(tail -5 "$scratch/picom.log")"; exit 1; }
      ;;
    mutter)
      # mutter wants a session bus; this one lives and dies with the test.
      dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$scratch/bus" 2>"$scratch/dbus.log" &
      pids+=($!)
      wait_for 10 test -s "$scratch/bus" || { echo "dbus-daemon did not start"; exit 1; }
      export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$scratch/bus")"
      export XDG_RUNTIME_DIR="$scratch/runtime" GSETTINGS_BACKEND=memory
      mkdir -p -m 700 "$XDG_RUNTIME_DIR"
      mutter --x11 --replace >"$scratch/mutter.log" 2>&1 &
      compositor_pid=$!
      pids+=("$compositor_pid")
      wait_for 20 wm_running || { echo "mutter did not start: $(tail -5 "$scratch/mutter.log")"; exit 1; }
      ;;
    *) echo "unknown desktop '$desktop'"; exit 2 ;;
  esac
}

compositor_alive() {
  [[ -z "${compositor_pid:-}" ]] || kill -0 "$compositor_pid" 2>/dev/null ||
    fail "the compositor stopped: $(tail -3 "$scratch"/*.log 2>/dev/null)"
}

# open_window NAME X Y W H COLOUR: a test window in a solid colour, its
# commands on the descriptor window_fd (it closes at the end of its input),
# its reports in $scratch/NAME.log, its pid in window_pid; fails when it
# does not map within 10 s.
open_window() {
  local name="$1"
  shift
  mkfifo "$scratch/$name.control"
  "$test_window" "$@" <"$scratch/$name.control" >"$scratch/$name.log" 2>&1 &
  window_pid=$!
  pids+=("$window_pid")
  exec {window_fd}>"$scratch/$name.control"
  wait_for 10 grep -q '^mapped' "$scratch/$name.log"
}

# The client window under the corner: X Y W H in a solid colour, its
# commands on the descriptor $control, its reports in $window_log.
TW_COLOUR=3366aa
start_test_window() {
  window_log="$scratch/test_window.log"
  open_window test_window "$@" "$TW_COLOUR" || { echo "the test window did not map: $(cat "$window_log")"; exit 1; }
  control="$window_fd"
  test_window_id="$(printf '%d' "$(awk '/^mapped/ {print $2; exit}' "$window_log")")"
  to_window focus
}
to_window() { echo "$*" >&"$control"; }
# Reports of the test window since the mark.
mark_window_log() { window_mark="$(wc -l <"$window_log")"; }
window_said() { tail -n +"$((window_mark + 1))" "$window_log" | grep -q "$1"; }

same_as() { shot "$scratch/now.ppm" && cmp -s "$scratch/now.ppm" "$1"; }

# The rectangle X Y W H is all of one colour.
all_colour() {
  shot "$scratch/now.ppm" || return 1
  (($(colour_count "$scratch/now.ppm" "$1" "$2" "$3" "$4" "$5") == $3 * $4))
}

# The raw pixel values (hexadecimal, as the server holds them) of the W
# pixels from X Y in an XWD screen dump: a 30-bit screen's pixels whole.
xwd_pixels() {
  python3 - "$@" <<'PY'
import struct, sys
path, x, y, w = sys.argv[1], *map(int, sys.argv[2:5])
data = open(path, "rb").read()
f = struct.unpack(">25I", data[:100])
header, bits, line, byte_order, ncolors = f[0], f[11], f[12], f[7], f[19]
start = header + ncolors * 12 + y * line + x * bits // 8
order = "<" if byte_order == 0 else ">"
print(" ".join("%08x" % v for v in struct.unpack(order + "%dI" % w, data[start:start + w * 4])))
PY
}

# The box window: vantelo's window, its id in decimal; empty while there is none.
box_window() { xdotool search --classname '^vantelo$' 2>/dev/null | head -n 1; }

# A case written out, for what the frame of box_case does not fit.
begin() {
  begin_case "$1"
  if kill -0 "$xvfb_pid" 2>/dev/null; then pointer "$away_x" "$away_y"; fi
}
case_checks() { compositor_alive; }

finish() {
  echo "$desktop: $passed passed, $failures failed in $((SECONDS - started_at)) s"
  ((failures == 0))
  exit
}

BOX_W=150
# The box's height: the font's largest glyph plus 6; read from the box drawn
# in the first case and used by the rest.
BOX_H=""

SOLID_GREEN=$'Text colour (RRGGBB): 00FF00\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): S\n'

# ==== the cases every desktop runs, on one 640x480x24 server ================================
start_x 640x480x24
start_desktop
# Under the bottom right corner, where the box comes.
start_test_window 340 280 300 200
# mutter renders its own background afresh, a level apart in places, the
# first time another window comes and goes after its start; from then on it
# repaints it the same. A window shown for a moment settles that before the
# first reference shot.
if [[ "$desktop" == mutter ]]; then
  open_window settle 0 0 40 40 ff0000
  sleep 0.5
  exec {window_fd}>&-
  wait "$window_pid"
fi
sleep 0.5  # let a compositor paint before the first reference shot

D="$scratch/before.ppm"  # every case's desktop, shot as it begins

# The box ends at the screen's bottom edge, and with the pointer on the close
# strip the close box marks its top row: its height from the top of the change.
measure_box() {
  read_area "$D" "$shown"
  note "box drawn over $area"
  BOX_H=$((480 - ay))
}
expect="$((640 - BOX_W)) 440 $BOX_W 40 #00FF00" \
  box_case "the box in the corner, then the screen as before, byte for byte" "$SOLID_GREEN" 639 479 "$D" measure_box
BOX_H="${BOX_H:-21}"
bx=$((640 - BOX_W)); by=$((480 - BOX_H))
# From here on the box is expected in the corner, in the text's green.
expect="$bx $by $BOX_W $BOX_H #00FF00"

focus_before_box() {
  focus_before="$(xdotool getwindowfocus)"
  [[ "$focus_before" == "$test_window_id" ]] || fail "the test window does not have the focus ($focus_before)"
  mark_window_log
}
clicks_pass_through() {
  [[ "$(xdotool getwindowfocus)" == "$focus_before" ]] || fail "the focus moved while the box showed"
  xdotool click 1 click 3
  wait_for 5 window_said '^press 1' || fail "the window beneath got no press of button 1"
  wait_for 5 window_said '^press 3' || fail "the window beneath got no press of button 3"
  box_shown_at "$shown" "$D" $expect || fail "a click off the close strip hid the box"
  local id hex
  id="$(box_window)"
  if [[ -z "$id" ]]; then
    fail "no window of class vantelo while the box shows"
  else
    xwininfo -id "$id" -all 2>/dev/null | grep -q 'Override Redirect State: yes' || fail "the box window is managed"
    hex="$(printf '0x%x' "$id")"
    if xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qiw "$hex"; then fail "the box window is in _NET_CLIENT_LIST"; fi
  fi
}
focus_after_box() {
  [[ "$(xdotool getwindowfocus)" == "$focus_before" ]] || fail "the focus moved after the box went"
  if window_said 'focus-out'; then fail "the window beneath lost the focus at some point"; fi
}
box_before=focus_before_box box_after=focus_after_box \
  box_case "clicks reach the window beneath, the focus stays, no window list shows the box" "$SOLID_GREEN" \
  $((bx + 40)) $((by + 5)) "$D" clicks_pass_through

window_over_box() {
  open_window over 440 400 200 80 ff0000 || fail "the covering window did not map"
  wait_for 5 over_and_box || fail "the box is not above the window that came over it"
  exec {window_fd}>&-
  wait "$window_pid" 2>/dev/null
}
over_and_box() {
  shot "$scratch/now.ppm" || return 1
  (($(colour_count "$scratch/now.ppm" 445 405 40 40 '#FF0000') == 1600)) &&
    (($(colour_count "$scratch/now.ppm" $bx $by $BOX_W "$BOX_H" '#00FF00' 2) >= 20))
}
box_case "a window mapped over the shown box: the box is raised above it again" "$SOLID_GREEN" \
  $((bx + 40)) $((by + 5)) "$D" window_over_box
# Over the uptime in hours, which changes every 36 s: the loop waits between
# passes, and still sees the window come.
box_case "a window mapped over the shown box while its reading stays the same: raised again" "$SOLID_GREEN" \
  $((bx + 99)) $((by + 5)) "$D" window_over_box

# The desktop's shot is taken with the box about to come, and the screen
# after it is judged by the window's new colour: this case is written out.
begin "the window beneath repainted while the box shows: after it, its new colour and nothing stale"
run_vantelo "$SOLID_GREEN"
pointer $((bx + 40)) $((by + 5))
shot "$D"  # the pointer is in the corner, the box not yet drawn
wait_for 5 box_shown_at "$scratch/shown.ppm" "$D" $expect || fail "no box"
mark_window_log
to_window colour 993300
wait_for 5 window_said '^painted 993300' || fail "the test window did not repaint"
pointer "$away_x" "$away_y"
wait_for 5 all_colour $bx $by $BOX_W "$BOX_H" '#993300' ||
  fail "$((BOX_W * BOX_H - $(colour_count "$scratch/now.ppm" $bx $by $BOX_W "$BOX_H" '#993300'))) stale pixels in the box's place"
stop_vantelo
mark_window_log
to_window colour "$TW_COLOUR"
wait_for 5 window_said "^painted $TW_COLOUR" || fail "the test window did not repaint back"
sleep 0.3  # the repaint reaches the screen before the next case's shot
end_case

killed_leaves_nothing() {
  kill -KILL "$vantelo_pid"
  wait "$vantelo_pid" 2>/dev/null
  if ! wait_for 5 same_as "$D"; then
    fail "$(colour_count "$scratch/now.ppm" $bx $by $BOX_W "$BOX_H" '#00FF00' 2) box pixels left on screen"
  fi
}
box_case "killed with SIGKILL while shown: nothing of the box stays" "$SOLID_GREEN" 639 479 "$D" killed_leaves_nothing

right_button() {
  local button
  for button in 1 3; do
    xdotool mousedown $button; sleep 0.3; xdotool mouseup $button
  done
  sleep 0.5
  box_shown_at "$shown" "$D" $expect || fail "a click inside the box but off the strip hid it"
  pointer $((bx + BOX_W - 3)) $((by + 10))
  xdotool mousedown 3; sleep 0.3; xdotool mouseup 3
  # The desktop's shot has the pointer elsewhere; the screen shows no pointer.
  wait_for 5 same_as "$D" || fail "not hidden after the right button in the close strip"
  # A box that came back would show within a pass (a tenth of a second).
  for _ in $(seq 3); do
    sleep 0.4
    same_as "$D" || { fail "came back while the pointer stayed"; break; }
  done
}
box_case "right button: elsewhere nothing, in the close strip hidden while the pointer stays" "$SOLID_GREEN" \
  $((bx + 40)) $((by + 5)) "$D" right_button

# Five bands from the right edge inwards; PHT is the innermost (leftmost).
# The reading file appears only after prefs.txt named PHT, read on the first pass.
pht_export() {
  xdotool keydown s
  wait_for 5 test -s "$work/PFX-PHT32.txt" || fail "PFX-PHT32.txt not written"
  xdotool keyup s
  local year
  year="$(date +%Y)"
  grep -q "$year" "$work/PFX-PHT32.txt" 2>/dev/null || fail "PFX-PHT32.txt lacks $year: $(cat "$work/PFX-PHT32.txt" 2>/dev/null)"
}
box_case "holding S over the PHT band writes PFX-PHT32.txt with this year" "$SOLID_GREEN"$'PHT: yes\n' \
  $((bx + 10)) $((by + 10)) "$D" pht_export

# A window manager owns _NET_WORKAREA, so the work area is set by hand only
# where there is none.
work_area_changes() {
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 600, 430"
  # The pointer stays in the hot region, which runs on to the screen's edge.
  wait_for 5 box_shown_at "$shown" "$D" $((600 - BOX_W)) $((430 - BOX_H)) $BOX_W "$BOX_H" '#00FF00' ||
    fail "the box did not follow the work area (or left pixels at its old place)"
  xprop -root -remove _NET_WORKAREA
  wait_for 5 box_shown_at "$shown" "$D" $expect || fail "the box did not come back to the corner"
}
if [[ "$desktop" != mutter ]]; then
  box_case "the work area shrinks and comes back while the box shows: the box follows, nothing stays behind" \
    "$SOLID_GREEN" 639 479 "$D" work_area_changes
fi

if [[ "$desktop" != plain ]]; then
  stop_xvfb
  finish
fi

# ==== plain Xvfb only ================================================================================
monitor_made_primary() {
  xrandr --setmonitor '*left' 400/100x300/100+0+0 none >/dev/null
  # Corner 3 of the monitor; the pointer, beyond its corner, is still in the hot region.
  wait_for 5 box_shown_at "$shown" "$D" $((400 - BOX_W)) $((300 - BOX_H)) $BOX_W "$BOX_H" '#00FF00' ||
    fail "the box did not follow the monitor (or left pixels at its old place)"
  xrandr --delmonitor left >/dev/null
}
box_case "a RandR monitor made primary while the box shows: the box follows into it" "$SOLID_GREEN" \
  639 479 "$D" monitor_made_primary

# The client window is closed for the rest: the cases below look at the root's gradient.
exec {control}>&-
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "20, 30, 580, 400"
sleep 0.3
# Corner 7 with the pointer over the "panel" above and left of the work area.
expect="20 30 $BOX_W $BOX_H #00FF00" \
  box_case "_NET_WORKAREA smaller than the screen: corner 7 at its top left" \
  "$SOLID_GREEN"$'Corner number (hint- look at NumPad): 7\n' 2 2 "$D" true
expect="$((600 - BOX_W)) $((430 - BOX_H)) $BOX_W $BOX_H #00FF00" \
  box_case "_NET_WORKAREA smaller than the screen: corner 3 at its bottom right" "$SOLID_GREEN" 630 470 "$D" true
xprop -root -remove _NET_WORKAREA

# The border darkens the gradient around the letters: darker pixels appear.
dark_border() {
  local n
  n="$(colour_count "$shown" $bx $by $BOX_W "$BOX_H" '#000000' 8)"
  ((n >= 20)) || fail "no dark border ($n pixels)"
}
expect="$bx $by $BOX_W $BOX_H #00FF00 3" \
  box_case "the bordered look" $'Text colour (RRGGBB): 00FF00\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): B\n' \
  639 479 "$D" dark_border
# Frame: black screened with grey; inside: black.
boxed_frame() {
  local n
  n="$(colour_count "$shown" $bx $by $BOX_W 1 '#818181')"
  ((n == BOX_W)) || fail "top edge has $n of $BOX_W frame pixels"
  n="$(colour_count "$shown" $((bx + 1)) $((by + 1)) $((BOX_W - 2)) 1 '#000000')"
  ((n == BOX_W - 2)) || fail "second row has $n of $((BOX_W - 2)) fill pixels"
}
# The pointer off the close strip, so no close box on the frame.
box_case "the boxed look" \
  $'Text colour (RRGGBB): 00FF00\nBackground colour (RRGGBB): 000000\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X\n' \
  $((bx + 40)) 479 "$D" boxed_frame
stop_xvfb

# Xvfb keeps depth-24 pixels in 32 bits; a 30-bit screen orders its channels
# in 10-bit fields, which the backend converts from and to the loop's 8 bits.
# The pixels the box leaves as the desktop keep all their 10 bits, and the
# server repaints the desktop when the box goes. The root's colour has low
# bits that 8 bits widened cannot give back.
deep_before() { xwd -root -silent >"$scratch/before.xwd"; }
# The box's bottom row is background (the text keeps 3 rows from the edge).
deep_shown() {
  xwd -root -silent >"$scratch/shown.xwd"
  deep_pixels="$(xwd_pixels "$scratch/before.xwd" $bx $((480 - 1)) $BOX_W)"
  local b
  b="$(xwd_pixels "$scratch/shown.xwd" $bx $((480 - 1)) $BOX_W)"
  note "the desktop's pixels: ${deep_pixels:0:17}, under the box: ${b:0:17}"
  [[ -n "$deep_pixels" && "$deep_pixels" == "$b" ]] || fail "the box's background lost bits: ${deep_pixels:0:40} became ${b:0:40}"
}
deep_after() {
  xwd -root -silent >"$scratch/after.xwd"
  [[ "$(xwd_pixels "$scratch/after.xwd" $bx $((480 - 1)) $BOX_W)" == "$deep_pixels" ]] || fail "the restored pixels lost bits"
}
start_x 640x480x30
convert -size 64x48 -depth 16 'xc:#3FE07FE01FE0' "$scratch/deep.png"
display -window root "$scratch/deep.png"
box_before=deep_before box_after=deep_after \
  box_case "30-bit screen: shown in the corner, the desktop's 10 bits kept inside it, restored" "$SOLID_GREEN" \
  639 479 "$D" deep_shown
stop_xvfb

# The dialog closes by Return, Escape or its OK button; each time the program
# then ends with exit code 1.
begin "16-bit screen: unseen until the corner, then the dialog; exit code 1 after Return, Escape, OK"
start_x 640x480x16
for how in Return Escape OK; do
  pointer "$away_x" "$away_y"
  run_vantelo ""
  sleep 0.5
  if xdotool search --onlyvisible --name '^Error$' >/dev/null 2>&1; then
    fail "$how: dialog shown before the pointer reached the corner"
  fi
  pointer 639 479
  if wid="$(timeout 10 xdotool search --sync --onlyvisible --name '^Error$' | head -n 1)" && [[ -n "$wid" ]]; then
    case "$how" in
      OK)
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        # The button: centred, 16 pixels above the bottom edge.
        pointer $((X + WIDTH / 2)) $((Y + HEIGHT - 16 - 4))
        xdotool click 1
        ;;
      *) xdotool key "$how" ;;
    esac
    wait_vantelo_exit 5
    [[ "$code" == 1 ]] || fail "$how: exit code '$code' after closing the dialog, not 1"
    grep -q "Vantelo currently only works in 24/32-bit modes." "$work/stderr.txt" || fail "$how: message not on stderr"
  else
    fail "$how: no Error dialog"
  fi
  stop_vantelo
done
stop_xvfb
end_case

# --- waiting with nothing shown --------------------------------------------------------------
begin "after over 10 s still the box comes as the pointer enters; a warp is seen at the next due wake"
start_x 640x480x24
pointer "$away_x" "$away_y"
shot "$D"
run_vantelo "$SOLID_GREEN"
sleep 11
kill -0 "$vantelo_pid" 2>/dev/null || fail "vantelo ended while waiting"
pointer 639 479
wait_for 5 box_shown_at "$scratch/shown.ppm" "$D" $((640 - BOX_W)) 440 $BOX_W 40 '#00FF00' || fail "no box after the long wait"
pointer "$away_x" "$away_y"
wait_for 5 same_as "$D" || fail "screen not restored after the pointer left"
# A warp alone: no raw motion, so the box comes at the latest with the
# settings refresh 10 s on.
command xdotool mousemove 639 479
wait_for 12 box_shown_at "$scratch/shown.ppm" "$D" $((640 - BOX_W)) 440 $BOX_W 40 '#00FF00' || fail "warped pointer not noticed"
pointer "$away_x" "$away_y"
wait_for 5 same_as "$D" || fail "screen not restored after the warp left"
stop_vantelo
stop_xvfb
end_case

begin "no display: a message and exit code 2"
run_vantelo "" DISPLAY=:4095
wait_vantelo_exit 10
[[ "$code" == 2 ]] || fail "exit code $code, not 2"
grep -q "cannot open the X display" "$work/stderr.txt" || fail "no message: $(cat "$work/stderr.txt")"
end_case

finish
