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

# As in end_to_end.sh: the uptime-in-hours band of a corner-3 box with both
# optional readings on.
HOURS_X=$((W - 1 - 37))
PREFS_ALL='Tev date: on
PHT: on
'
PREFS_BOXED='Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X
'

start_kwin
shot "$scratch/desktop.png"

corner3_case() {
  read_area "$scratch/desktop.png" "$shown"
  ((aw == 150 && ax + aw == W && ay + ah == H && ah < 40)) || fail "box not in the bottom right corner: $area"
  bands_follow_pointer "$HOURS_X" $((W - 1 - 62)) $((H - 5))
}
box_case "corner 3: shows at the pointer's arrival, band by pointer, gone byte for byte" "$PREFS_ALL$PREFS_BOXED" \
  $((W - 1)) $((H - 1)) "$scratch/desktop.png" corner3_case

corner7_case() {
  read_area "$scratch/desktop.png" "$shown"
  ((ax == 0 && ay == 0 && aw == 150 && ah < 40)) || fail "box not in the top left corner: $area"
}
box_case "corner 7 (top left)" "${PREFS_BOXED}Corner number (hint- look at NumPad): 7
" 0 0 "$scratch/desktop.png" corner7_case

begin_case "SIGKILL while shown leaves nothing"
run_vantelo "$PREFS_BOXED"
if show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
  stop_vantelo -KILL
  wait_shot "$scratch/killed.png" equals "$scratch/desktop.png" "$scratch/killed.png" ||
    fail "the box stayed after SIGKILL: $(changed_area "$scratch/desktop.png" "$scratch/killed.png")"
else
  fail "no box ($(vantelo_state))"
  stop_vantelo
fi
end_case

begin_case "SIGTERM over the box: every surface taken away first, the screen as before"
run_vantelo "$PREFS_BOXED" WAYLAND_DEBUG=1
if show_at $((W - 1 - 140)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
  kill "$vantelo_pid"
  wait "$vantelo_pid"
  code=$?
  ((code == 128 + 15)) || fail "exit status $code, not that of SIGTERM"
  made="$(grep -c 'get_layer_surface(' "$work/stderr.txt")"
  taken="$(grep -cE 'zwlr_layer_surface_v1@[0-9]+\.destroy\(\)' "$work/stderr.txt")"
  ((made >= 3 && taken == made)) || fail "$taken of the $made layer surfaces taken away before the end"
  wait_shot "$scratch/ended.png" equals "$scratch/desktop.png" "$scratch/ended.png" ||
    fail "the box stayed after SIGTERM: $(changed_area "$scratch/desktop.png" "$scratch/ended.png")"
else
  fail "no box ($(vantelo_state))"
  stop_vantelo
fi
end_case

# --- a bottom panel that keeps the screen's bottom ----------------------------------
as_user "$panel" 30 202020 >"$runtime/panel.txt" 2>&1 &
panel_pid=$!
pids+=("$panel_pid")
wait_for 10 grep -q ready "$runtime/panel.txt" || echo "note: the panel did not start: $(cat "$runtime/panel.txt")"
panel_shown() {
  shot "$scratch/panel.png" && [[ "$(convert "$scratch/panel.png" -format "%[hex:p{$((W - 2)),$((H - 2))}]" info:)" == 202020* ]]
}
wait_for 10 panel_shown || echo "note: the panel did not show"
shot "$scratch/panel_desktop.png"
above_panel_case() {
  read_area "$scratch/panel_desktop.png" "$shown"
  ((ay + ah == H - 30 && ax + aw == W && aw == 150)) || fail "box not just above the panel: $area"
}
box_case "corner 3 above a bottom panel; the pointer pushed into the screen's corner shows it" "$PREFS_BOXED" \
  $((W - 1)) $((H - 1)) "$scratch/panel_desktop.png" above_panel_case
kill "$panel_pid" 2>/dev/null
wait "$panel_pid" 2>/dev/null
stop_kwin

cases_passed
