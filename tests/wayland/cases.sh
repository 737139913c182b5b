# The cases every compositor's end-to-end test runs (end_to_end.sh on sway,
# kwin.sh on KWin): settings, and checks for box_case over the desktop shot
# $scratch/desktop.png. Sourced after session.sh, with W and H set.

# The uptime-in-hours band of a corner-3 box of 150 pixels with both
# optional readings on: six bands of 25 columns from the right edge, the
# second. Its text changes once in 36 seconds, the same in every process.
HOURS_X=$((W - 1 - 37))
PREFS_ALL='Tev date: on
PHT: on
'
# Boxed: the whole box differs from the desktop, so its rectangle shows.
PREFS_BOXED='Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X
'

corner3_case() {
  read_area "$scratch/desktop.png" "$shown"
  ((aw == 150 && ax + aw == W && ay + ah == H && ah < 40)) || fail "box not in the bottom right corner: $area"
  bands_follow_pointer "$HOURS_X" $((W - 1 - 62)) $((H - 5))
}

corner7_case() {
  read_area "$scratch/desktop.png" "$shown"
  ((ax == 0 && ay == 0 && aw == 150 && ah < 40)) || fail "box not in the top left corner: $area"
}

killed_case() {
  stop_vantelo -KILL
  wait_shot "$scratch/killed.png" equals "$scratch/desktop.png" "$scratch/killed.png" ||
    fail "the box stayed after SIGKILL: $(changed_area "$scratch/desktop.png" "$scratch/killed.png")"
}

# Stopped by SIGTERM with the pointer over its box (a vantelo started with
# WAYLAND_DEBUG=1), vantelo takes every surface it made away before it
# closes its connection (its protocol log shows each destroyed), and still
# ends by the signal; nothing of the box stays.
sigterm_case() {
  local code made taken
  kill "$vantelo_pid"
  wait "$vantelo_pid"
  code=$?
  ((code == 128 + 15)) || fail "exit status $code, not that of SIGTERM"
  made="$(grep -c 'get_layer_surface(' "$work/stderr.txt")"
  taken="$(grep -cE 'zwlr_layer_surface_v1@[0-9]+\.destroy\(\)' "$work/stderr.txt")"
  ((made >= 3 && taken == made)) || fail "$taken of the $made layer surfaces taken away before the end"
  wait_shot "$scratch/ended.png" equals "$scratch/desktop.png" "$scratch/ended.png" ||
    fail "the box stayed after SIGTERM: $(changed_area "$scratch/desktop.png" "$scratch/ended.png")"
}

# A bar or panel 30 pixels high in the colour 202020 keeps the screen's
# bottom: bottom_desktop waits for it (10 s at most, a note when it does not
# come) and shoots the desktop into $scratch/bottom_desktop.png; over it the
# box stands just above the bar.
bottom_shown() {
  shot "$scratch/bottom.png" &&
    [[ "$(convert "$scratch/bottom.png" -format "%[hex:p{$((W - 2)),$((H - 2))}]" info:)" == 202020* ]]
}
bottom_desktop() {
  wait_for 10 bottom_shown || note "the bar at the bottom did not show"
  shot "$scratch/bottom_desktop.png"
}
above_bottom_case() {
  read_area "$scratch/bottom_desktop.png" "$shown"
  ((ay + ah == H - 30 && ax + aw == W && aw == 150)) || fail "box not just above the bar: $area"
}
