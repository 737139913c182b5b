#!/usr/bin/env bash
# vantelo on KDE's compositor: KWin 5.27 run virtual (Mesa's software
# renderer) as an unprivileged user with a session bus of its own, the
# pointer moved through KWin's fake-input protocol, screenshots taken
# through KWin's screenshot service and checked with ImageMagick
# (kwin_session.sh). One KWin serves every case; a panel of the tests' own
# comes for the last.
#   kwin.sh VANTELO FONT.DAT KWIN_POINTER PANEL
# Everything started here is stopped by its pid on exit, failed or not.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
kwin_pointer="$(realpath "$3")"
panel="$(realpath "$4")"
W=640
H=480
WALLPAPER='#336699'
source "$(dirname "$0")/kwin_session.sh"
source "$(dirname "$0")/cases.sh"

# vantelo has the package's application entry for KWin, its Exec the
# program's absolute path, which lists KWin's screenshot service, and reads
# the desktop under the box through it; a copy of it elsewhere has none,
# and is refused.
screenshot_programs=("$vantelo")
start_kwin
shot "$scratch/desktop.png"

box_case "corner 3: shows at the pointer's arrival, band by pointer, gone byte for byte" "$PREFS_ALL$PREFS_BOXED" \
  $((W - 1)) $((H - 1)) "$scratch/desktop.png" corner3_case

box_case "corner 7 (top left)" "${PREFS_BOXED}Corner number (hint- look at NumPad): 7
" 0 0 "$scratch/desktop.png" corner7_case

prefs="$(look_prefs L)"
box_case "Lighten through the screenshot service: the text blended over the wallpaper as on X11" "$prefs" \
  "$HOURS_X" $((H - 1)) "$scratch/desktop.png" as_on_x11_case

box_case "SIGKILL while shown leaves nothing" "$PREFS_BOXED" $((W - 1)) $((H - 1)) "$scratch/desktop.png" killed_case

box_case "SIGTERM over the box: every surface taken away first, the screen as before" "$PREFS_BOXED" \
  $((W - 1 - 140)) $((H - 1)) "$scratch/desktop.png" sigterm_case WAYLAND_DEBUG=1

# KWin refuses the screenshot service to a copy of vantelo without a desktop
# entry: the box is then see-through, as documented (cases.sh), and vantelo
# says so once.
refused_case() {
  see_through_case
  said="$(grep -c 'screenshot service' "$work/stderr.txt")"
  ((said == 1)) || fail "the refusal said $said times: $(cat "$work/stderr.txt")"
}
cp "$vantelo" "$scratch/vantelo-without-entry"
chmod 755 "$scratch/vantelo-without-entry"
with_entry="$vantelo"
vantelo="$scratch/vantelo-without-entry"
box_case "the screenshot service refused: Lighten text over a see-through box, said once" "$PREFS_ALL" \
  "$HOURS_X" $((H - 1)) "$scratch/desktop.png" refused_case
vantelo="$with_entry"

# --- a bottom panel that keeps the screen's bottom ----------------------------------
as_user "$panel" 30 202020 >"$runtime/panel.txt" 2>&1 &
panel_pid=$!
pids+=("$panel_pid")
wait_for 10 grep -q ready "$runtime/panel.txt" || echo "note: the panel did not start: $(cat "$runtime/panel.txt")"
bottom_desktop
box_case "corner 3 above a bottom panel; the pointer pushed into the screen's corner shows it" "$PREFS_BOXED" \
  $((W - 1)) $((H - 1)) "$scratch/bottom_desktop.png" above_bottom_case
kill "$panel_pid" 2>/dev/null
wait "$panel_pid" 2>/dev/null
stop_kwin

cases_passed
