#!/usr/bin/env bash
# vantelo under GNOME Shell 43: the Shell run headless as an unprivileged
# user with buses of its own (session.sh), our extension installed into its
# user's extension folder; the pointer moved through a Clutter virtual
# pointer, screenshots taken through the Shell's screenshot service and
# checked with ImageMagick. One Shell serves the cases.
#   gnome.sh VANTELO FONT.DAT EXTENSION-FOLDER
# Everything started here is stopped by its pid on exit, failed or not.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
extension="$(realpath "$3")"
here="$(cd "$(dirname "$0")" && pwd)"
W=640
H=480
WALLPAPER='#336699'
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/../wayland/cases.sh"
# The top bar keeps the screen's top.
TOP=32

# The Shell starts without the extension: vantelo says how to get it and
# ends with the code for a desktop that cannot show the box.
start_shell
shot "$scratch/desktop.png"
begin_case "the extension missing: said how to get it, exit code 5"
run_vantelo ''
wait_vantelo_exit 10 || fail "still running"
[[ "$code" == 5 ]] || fail "exit code $code, not 5"
grep -q "extension $UUID is not installed.*vantelo package installs it" "$work/stderr.txt" ||
  fail "the message does not say how to get it: $(cat "$work/stderr.txt")"
end_case

install_extension "$vantelo"

# The extension is installed but not enabled: vantelo enables it, says so
# once, and the box comes.
enabled_check() {
  corner3_case
  said="$(grep -c 'enabled the GNOME Shell extension' "$work/stderr.txt")"
  ((said == 1)) || fail "enabling the extension said $said times: $(cat "$work/stderr.txt")"
}
box_case "the extension disabled: vantelo enables it; corner 3, band by pointer, gone byte for byte" \
  "$PREFS_ALL$PREFS_BOXED" $((W - 1)) $((H - 1)) "$scratch/desktop.png" enabled_check

# Corner 7 lies below the top bar: the work area's top left.
below_bar_check() {
  read_area "$scratch/desktop.png" "$shown"
  ((ax == 0 && ay == TOP && aw == 150 && ah < 40)) || fail "box not just below the top bar: $area"
}
box_case "corner 7 (top left), below the top bar" "${PREFS_BOXED}Corner number (hint- look at NumPad): 7
" 0 "$TOP" "$scratch/desktop.png" below_bar_check

prefs="$(look_prefs L)"
box_case "Lighten over the desktop the Shell read: the text blended over the wallpaper as on X11" "$prefs" \
  "$HOURS_X" $((H - 1)) "$scratch/desktop.png" as_on_x11_case

close_strip_case

begin_case "middle button over the PHT band writes the export"
run_vantelo "$PREFS_ALL"
if show_at $((W - 1 - 140)) $((H - 1)) "$scratch/pht.png" "$scratch/desktop.png"; then
  button press button2
  button release button2
  wait_for 3 test -s "$work/PFX-PHT32.txt" || fail "no PFX-PHT32.txt after the middle button"
else
  fail "no box ($(vantelo_state))"
fi
stop_vantelo
end_case

# SIGKILL while shown: the extension sees the program's bus name go and
# takes the box away; one second later not one of its pixels is left.
killed_within_second() {
  stop_vantelo -KILL
  sleep 1
  shot "$scratch/killed.png"
  same_image "$scratch/killed.png" "$scratch/desktop.png" ||
    fail "box pixels 1 s after SIGKILL: $(changed_area "$scratch/desktop.png" "$scratch/killed.png")"
}
box_case "SIGKILL while shown leaves nothing within a second" "$PREFS_BOXED" $((W - 1)) $((H - 1)) \
  "$scratch/desktop.png" killed_within_second

# Another program of the session, the Shell's own user, cannot use the
# extension: gdbus is refused showing pixels, reading the screen, watching,
# and being taken as the client; while vantelo is the client, and before.
foreign_refused() {
  local method answer
  for method in "Open" "Show (0,$TOP,2,$((TOP + 1))) [255,255,255,255,255,255]" \
      "ReadDesktop (0,$TOP,10,$((TOP + 10)))" "Watch (0,0,$W,$H)" "Hide"; do
    # shellcheck disable=SC2086
    answer="$(shell_call /org/vantelo/Host org.vantelo.Host1.$method 2>&1)" &&
      fail "gdbus was answered $method: $answer"
    [[ "$answer" == *AccessDenied* ]] || fail "$method failed otherwise than refused: $answer"
  done
}
begin_case "another program is refused showing pixels and reading the screen"
foreign_refused
run_vantelo "$PREFS_BOXED"
if show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
  foreign_refused
  shot "$scratch/after.png"
  convert "$scratch/after.png" -crop "2x1+0+$TOP" +repage "$scratch/after_top.png"
  convert "$scratch/desktop.png" -crop "2x1+0+$TOP" +repage "$scratch/desktop_top.png"
  same_image "$scratch/after_top.png" "$scratch/desktop_top.png" || fail "the foreign pixels show"
else
  fail "no box ($(vantelo_state))"
fi
stop_vantelo
end_case

# A copy of vantelo that is not among the extension's allowed programs is
# refused too: it says so and ends with the documented code.
begin_case "a program not allowed: refused, said, exit code 5"
cp "$vantelo" "$scratch/vantelo-elsewhere"
chmod 755 "$scratch/vantelo-elsewhere"
allowed="$vantelo"
vantelo="$scratch/vantelo-elsewhere"
run_vantelo ''
wait_vantelo_exit 10 || fail "still running"
[[ "$code" == 5 ]] || fail "exit code $code, not 5"
grep -q 'only vantelo may use' "$work/stderr.txt" || fail "no word of the refusal: $(cat "$work/stderr.txt")"
vantelo="$allowed"
end_case

# A second vantelo (another settings folder) on the same desktop is refused
# by the extension while the first shows.
begin_case "a second vantelo on the desktop: refused, said, exit code 6"
run_vantelo "$PREFS_BOXED"
first_pid="$vantelo_pid" first_work="$work"
if show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
  run_vantelo "$PREFS_BOXED"
  wait_vantelo_exit 10 || fail "the second still runs"
  [[ "$code" == 6 ]] || fail "the second's exit code $code, not 6"
  grep -q 'another vantelo already shows' "$work/stderr.txt" || fail "not said: $(cat "$work/stderr.txt")"
else
  fail "no box ($(vantelo_state))"
fi
vantelo_pid="$first_pid" work="$first_work"
stop_vantelo
end_case

# A window of its own keeps the focus while the box shows over it, and
# clicks on the box reach it: a left click on a band (the box stays), then
# a right click on the close strip (the box goes: the program saw it too).
begin_case "a window keeps the focus; clicks on the box reach it"
"${as_user_command[@]}" env GDK_BACKEND=wayland gjs "$here/test_window.js" >"$scratch/window.txt" 2>&1 &
window_pid=$!
pids+=("$window_pid")
if wait_for 10 grep -q '^active' "$scratch/window.txt"; then
  sleep 0.5
  shot "$scratch/window_desktop.png"
  run_vantelo "$PREFS_BOXED"
  if show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/window_desktop.png"; then
    pointer "$HOURS_X" $((H - 5))
    sleep 0.2
    button press button1
    button release button1
    wait_for 3 grep -q "^press 1 " "$scratch/window.txt" || fail "the window saw no left click"
    shot "$scratch/still_shown.png"
    same_image "$scratch/still_shown.png" "$scratch/window_desktop.png" && fail "the box went with a click on a band"
    pointer $((W - 4)) $((H - 8))
    sleep 0.2
    button press button3
    button release button3
    wait_for 3 grep -q "^press 3 " "$scratch/window.txt" || fail "the window saw no right click"
    wait_shot "$scratch/closed.png" equals "$scratch/window_desktop.png" "$scratch/closed.png" ||
      fail "box still shown after the right click on the close strip"
    grep -q '^inactive' "$scratch/window.txt" && fail "the window lost the focus"
  else
    fail "no box over the window ($(vantelo_state))"
  fi
  stop_vantelo
else
  fail "the test window did not come: $(cat "$scratch/window.txt")"
fi
kill "$window_pid" 2>/dev/null
wait "$window_pid" 2>/dev/null
wait_shot "$scratch/window_gone.png" equals "$scratch/desktop.png" "$scratch/window_gone.png" ||
  fail "the test window stayed on the screen"
end_case

# The extension disabled and enabled again under a running vantelo (as
# GNOME does around a locked screen): the box it showed goes with it, and
# vantelo takes the new host up at its next settings check (10 s).
begin_case "the extension disabled and enabled again: the box goes, then comes back"
run_vantelo "$PREFS_BOXED"
if show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
  shell_call /org/gnome/Shell org.gnome.Shell.Extensions.DisableExtension "$UUID" >/dev/null
  wait_shot "$scratch/disabled.png" equals "$scratch/desktop.png" "$scratch/disabled.png" ||
    fail "the box stayed with the extension disabled"
  shell_call /org/gnome/Shell org.gnome.Shell.Extensions.EnableExtension "$UUID" >/dev/null
  pointer "$away_x" "$away_y"
  sleep 0.5
  back=""
  for _ in $(seq 15); do
    if show_at $((W - 1)) $((H - 1)) "$scratch/back.png" "$scratch/desktop.png"; then back=1; break; fi
  done
  [[ -n "$back" ]] || fail "no box after the extension came back ($(vantelo_state))"
  kill -0 "$vantelo_pid" 2>/dev/null || fail "vantelo ended"
else
  fail "no box ($(vantelo_state))"
fi
stop_vantelo
end_case

# The Shell goes under a vantelo showing its box: vantelo says so and ends
# with the code for a lost display.
begin_case "the Shell gone: said, exit code 3"
run_vantelo "$PREFS_BOXED"
if show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
  for pid in $(processes_of "$runtime"); do [[ "$(cat "/proc/$pid/comm")" == gnome-shell ]] && kill "$pid"; done
  wait "$shell_pid" 2>/dev/null
  shell_pid=""
  wait_vantelo_exit 10 || fail "vantelo still runs"
  [[ "$code" == 3 ]] || fail "exit code $code, not 3"
  grep -q 'GNOME Shell went away' "$work/stderr.txt" || fail "not said: $(cat "$work/stderr.txt")"
else
  fail "no box ($(vantelo_state))"
fi
stop_vantelo
end_case
stop_shell
cases_passed
