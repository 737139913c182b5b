#!/usr/bin/env bash
# vantelo on an X screen of two monitors of different sizes: a 3200 x 1200
# Xvfb split by RandR into a 1920 x 1200 primary monitor and a 1280 x 1024
# one, the primary on the right, then on the left.
#   monitors.sh VANTELO FONT.DAT TEST_PANEL
# For corners 1, 3, 7 and 9: the box comes in the primary monitor's corner;
# the pointer in the other monitor's corners and along its edges brings
# nothing. With "Monitor: pointer" the box comes in the corner of whichever
# monitor the pointer is on, the other one's too. Panels (TEST_PANEL, tests/x11/test_panel.cpp: a dock window
# keeping space along a screen edge) move only their own monitor's work
# area: with no window manager, where _NET_WORKAREA (set here as a window
# manager publishes it, one rectangle for all monitors) would move the
# primary's too; and under mutter, whose _NET_WORKAREA is the union of the
# monitors' work areas.
# Everything started here is stopped on exit, by its pid.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
test_panel="$(realpath "$3")"
source "$(dirname "$0")/session.sh"
need_tools xrandr xprop mutter dbus-daemon

# The boxed look: every pixel of the box differs from the desktop, so the
# changed pixels are the box.
BOXED=$'Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X\n'
BOX_W=150
show_seconds=10

start_x 3200x1200x24

# layout right|left: the primary monitor P (PL PT PR PB, right and bottom
# exclusive) and the other one O (OL OT OR OB), as RandR monitors.
layout() {
  xrandr --delmonitor primary >/dev/null 2>&1
  xrandr --delmonitor other >/dev/null 2>&1
  if [[ "$1" == right ]]; then
    PL=1280 PT=0 PR=3200 PB=1200 OL=0 OT=0 OR=1280 OB=1024
  else
    PL=0 PT=0 PR=1920 PB=1200 OL=1920 OT=0 OR=3200 OB=1024
  fi
  xrandr --setmonitor other "$((OR - OL))/338x$((OB - OT))/270+$OL+$OT" none >/dev/null &&
    xrandr --setmonitor '*primary' "$((PR - PL))/508x$((PB - PT))/318+$PL+$PT" none >/dev/null ||
    { echo "xrandr could not set the monitors"; exit 1; }
  away_x=$(((PL + PR) / 2)) away_y=$(((PT + PB) / 2))
}

# corner_point C L T R B: the pixel of corner C (1, 3, 7, 9) of the
# rectangle, as "X Y".
corner_point() {
  local c="$1" l="$2" t="$3" r="$4" b="$5"
  case "$c" in
    1) echo "$l $((b - 1))" ;;
    3) echo "$((r - 1)) $((b - 1))" ;;
    7) echo "$l $t" ;;
    9) echo "$((r - 1)) $t" ;;
  esac
}

# The box in corner C of the work area L T R B: BOX_W wide, against the
# corner's two edges, nothing changed outside it.
box_in_corner() {
  local c="$1" l="$2" t="$3" r="$4" b="$5"
  read_area "$desktop" "$shown"
  local ok=1
  ((aw == BOX_W && ah > 0 && ah < 100)) || ok=0
  case "$c" in
    1 | 7) ((ax == l)) || ok=0 ;;
    3 | 9) ((ax + aw == r)) || ok=0 ;;
  esac
  case "$c" in
    7 | 9) ((ay == t)) || ok=0 ;;
    1 | 3) ((ay + ah == b)) || ok=0 ;;
  esac
  ((ok)) || fail "the box is drawn over $area; expected $BOX_W wide in corner $c of $l,$t to $r,$b"
}

# The pointer at each place in turn ("X,Y" each), a moment at each: the
# screen must stay the desktop.
nothing_at() {
  local place now="$scratch/now.ppm"
  for place in "$@"; do
    pointer "${place%,*}" "${place#*,}"
    sleep 0.5
    shot "$now"
    same_image "$now" "$desktop" || { fail "the box came with the pointer at $place: $(changed_area "$desktop" "$now")"; return; }
  done
}

# The other monitor's corners, the middles of its edges, and for good
# measure the far pixel of the row and column of the primary's corner C.
other_monitor_places() {
  local mx=$(((OL + OR) / 2)) my=$(((OT + OB) / 2))
  echo "$OL,$OT $((OR - 1)),$OT $OL,$((OB - 1)) $((OR - 1)),$((OB - 1))" \
    "$mx,$OT $mx,$((OB - 1)) $OL,$my $((OR - 1)),$my"
}

# case_start NAME PREFS: the case begun, the desktop taken with the pointer
# away, vantelo started with the boxed look and PREFS.
case_start() {
  begin_case "$1"
  desktop="$scratch/desktop.ppm"
  shown="$scratch/shown.ppm"
  desktop_at_start "$desktop"
  run_vantelo "$BOXED$2"
}

# corner_case NAME C L T R B: vantelo with corner C; the box in corner C of
# the work area L T R B; nothing with the pointer on the other monitor;
# the box again at the corner (vantelo still answers).
corner_case() {
  local name="$1" c="$2" l="$3" t="$4" r="$5" b="$6"
  case_start "$name" $'Corner number (hint- look at NumPad): '"$c"$'\n'
  local x y
  read -r x y <<<"$(corner_point "$c" "$PL" "$PT" "$PR" "$PB")"
  if show_at "$x" "$y" "$shown" "$desktop"; then
    box_in_corner "$c" "$l" "$t" "$r" "$b"
    gone_after_leaving "$desktop"
    # shellcheck disable=SC2046
    nothing_at $(other_monitor_places)
    show_at "$x" "$y" "$shown" "$desktop" || fail "no box at $x $y after the other monitor ($(vantelo_state))"
    gone_after_leaving "$desktop"
  else
    fail "no box with the pointer at $x $y ($(vantelo_state))"
  fi
  stop_vantelo
  end_case
}

# pointer_case NAME C L T R B: vantelo with corner C and "Monitor:
# pointer"; the box in corner C of the primary monitor's work area, of the
# other monitor's (L T R B), and of the primary's again, with the pointer
# in each monitor's corner in turn.
pointer_case() {
  local name="$1" c="$2" ol="$3" ot="$4" or="$5" ob="$6"
  case_start "$name" $'Corner number (hint- look at NumPad): '"$c"$'\nMonitor (primary or pointer): pointer\n'
  local x y area
  for area in "$PL $PT $PR $PB" "$ol $ot $or $ob" "$PL $PT $PR $PB"; do
    # shellcheck disable=SC2086
    read -r x y <<<"$(corner_point "$c" $area)"
    # shellcheck disable=SC2086
    if show_at "$x" "$y" "$shown" "$desktop"; then
      box_in_corner "$c" $area
      gone_after_leaving "$desktop"
    else
      fail "no box with the pointer at $x $y ($(vantelo_state))"
      break
    fi
  done
  stop_vantelo
  end_case
}

for side in right left; do
  layout "$side"
  for c in 1 3 7 9; do
    corner_case "primary on the $side, corner $c" "$c" "$PL" "$PT" "$PR" "$PB"
  done
  for c in 3 7; do
    pointer_case "primary on the $side, Monitor: pointer, corner $c" "$c" "$OL" "$OT" "$OR" "$OB"
  done
done

# panel NAME X Y W H EDGE: a panel of the test's own; its pid in panel_pids.
panel_pids=()
panel() {
  local name="$1"
  shift
  "$test_panel" "$@" 2a2a2a >"$scratch/$name.log" 2>&1 &
  pids+=($!)
  panel_pids+=($!)
  wait_for 10 grep -q '^mapped' "$scratch/$name.log" || { echo "the panel $name did not map: $(cat "$scratch/$name.log")"; exit 1; }
}
panels_gone() {
  local pid
  for pid in "${panel_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  panel_pids=()
}

# The primary on the right; a 40-pixel panel at the foot of the other
# monitor, a 60-pixel one along the primary's right edge. A window manager
# would publish the work area 0,0 to 3140,984 for them: set so by hand.
layout right
panel foot "$OL" $((OB - 40)) $((OR - OL)) 40 bottom
panel side $((PR - 60)) "$PT" 60 $((PB - PT)) right
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $((PR - 60)), $((OB - 40))"
for c in 1 3; do
  corner_case "panels on both monitors, no window manager: corner $c" "$c" "$PL" "$PT" $((PR - 60)) "$PB"
done
PR=$((PR - 60)) pointer_case "panels on both monitors, Monitor: pointer, corner 3" 3 "$OL" "$OT" "$OR" $((OB - 40))
xprop -root -remove _NET_WORKAREA
panels_gone

# Under mutter, which on this server takes the screen for one monitor (its
# monitors are the RandR outputs, and Xvfb has one): it publishes the work
# area 0,0 to 3200,984 for the panel on the other monitor, both as
# _NET_WORKAREA and as its one _GTK_WORKAREAS_D0, neither of which may cut
# the primary monitor's.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$scratch/bus" 2>"$scratch/dbus.log" &
pids+=($!)
wait_for 10 test -s "$scratch/bus" || { echo "dbus-daemon did not start"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$scratch/bus")"
export XDG_RUNTIME_DIR="$scratch/runtime" GSETTINGS_BACKEND=memory
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mutter --x11 --replace >"$scratch/mutter.log" 2>&1 &
mutter_pid=$!
pids+=("$mutter_pid")
wait_for 20 wm_running || { echo "mutter did not start: $(tail -5 "$scratch/mutter.log")"; exit 1; }
case_checks() { kill -0 "$mutter_pid" 2>/dev/null || fail "mutter stopped: $(tail -3 "$scratch/mutter.log")"; }
panel foot "$OL" $((OB - 40)) $((OR - OL)) 40 bottom
# mutter has taken in the panel's strut once the work area leaves it out.
wait_for 10 sh -c 'xprop -root _NET_WORKAREA | grep -q "= 0, 0, 3200, 984"' ||
  echo "note: mutter's work area is $(xprop -root _NET_WORKAREA), its monitors' $(xprop -root _GTK_WORKAREAS_D0)"
sleep 0.5  # mutter paints its background before the cases' shots
# mutter draws its background (a shaded gradient, dithered) with the GPU,
# here in software, and when the first box window of each vantelo has come
# and gone it paints a band of it again (the top-left of the screen, down to
# the box's bottom), each pixel within one level of the first paint; from
# then on it paints it the same. That is mutter's own, so a difference of
# one level is taken for none: what the box leaves or brings differs by far
# more (the boxed look is black on this dark blue).
changed_area() {
  convert "$1" "$2" -compose difference -composite -threshold 0.5% -format '%@' info: 2>/dev/null
}
same_image() { [[ "$(changed_area "$1" "$2")" == 0x0+* ]]; }
for c in 1 3; do
  corner_case "mutter, a panel on the other monitor: corner $c" "$c" "$PL" "$PT" "$PR" "$PB"
done
pointer_case "mutter, a panel on the other monitor, Monitor: pointer, corner 3" 3 "$OL" "$OT" "$OR" $((OB - 40))
panels_gone

cases_passed
