#!/usr/bin/env bash
# vantelo on a real Wayland compositor: headless sway (pixman renderer), the
# pointer driven with swaymsg, screenshots taken with grim and checked with
# ImageMagick; weston (headless) as a compositor without layer-shell.
#   end_to_end.sh VANTELO FONT.DAT POINTER_DEVICE
# Under root, the compositors and vantelo run as the user nobody
# (session.sh). Everything started here is stopped by its pid on exit,
# failed or not. Waits poll for their condition with a time limit.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
pointer_device="$(realpath "$3")"
W=640
H=480
WALLPAPER='#336699'
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/cases.sh"
source "$(dirname "$0")/../common/xvfb.sh"
# The looks' reference: the same box on an X server; weston: a compositor
# without layer-shell.
need_tools Xvfb xdotool import display weston

# --- the box on the default output ----------------------------------------------
start_sway ""
shot "$scratch/desktop.png"

box_case "corner 3: shows at the pointer's arrival, band by pointer, gone byte for byte" "$PREFS_ALL$PREFS_BOXED" \
  $((W - 1)) $((H - 1)) "$scratch/desktop.png" corner3_case

box_case "corner 7 (top left)" "${PREFS_BOXED}Corner number (hint- look at NumPad): 7
" 0 0 "$scratch/desktop.png" corner7_case

corner5_case() {
  read_area "$scratch/desktop.png" "$shown"
  ((aw == 150 && ax == (W - 150) / 2 && (ay == (H - ah) / 2 || ay == (H - ah + 1) / 2))) ||
    fail "box not in the middle: $area"
}
box_case "corner 5 (middle): the hidden strip is the box itself" "${PREFS_BOXED}Corner number (hint- look at NumPad): 5
" $((W / 2)) $((H / 2)) "$scratch/desktop.png" corner5_case

close_strip_case

# This case starts with the pointer where the previous case left it, in the
# corner over that vantelo's strips when it was stopped, and goes on along
# the bottom strip of its own, which may come only after the pointer.
begin_case "middle button over the PHT band writes the export; no keyboard focus"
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

# Away and straight back, with no motion after, three times in one run: the
# box comes back each time within 2 s (long before the next settings check,
# which would bring it anyway), from the compositor's one report of the
# pointer over the strip.
returns_case() {
  local returned=0
  for try in 1 2 3; do
    pointer 100 100
    pointer $((W - 1)) $((H - 1))
    for _ in $(seq 20); do
      sleep 0.1
      shot "$scratch/back.png" && ! same_image "$scratch/back.png" "$scratch/desktop.png" && { returned=$((returned + 1)); break; }
    done
    # Gone again before the next try.
    pointer 100 100
    wait_shot "$scratch/gone.png" equals "$scratch/desktop.png" "$scratch/gone.png" || fail "not gone"
  done
  ((returned == 3)) || fail "the box came back within 2 s only $returned times of 3 ($(vantelo_state))"
}
box_case "the pointer away from the box and straight back: the box returns" "$PREFS_BOXED" $((W - 1)) $((H - 1)) \
  "$scratch/desktop.png" returns_case

box_case "SIGKILL while shown leaves nothing" '' $((W - 1)) $((H - 1)) "$scratch/desktop.png" killed_case

# A program that just vanishes at SIGTERM leaves sway to clean up after
# it, and sway can then keep the pointer on the vanished surface: the next
# vantelo's strips under the still pointer were told nothing (a box missed
# now and then). That next vantelo must show the box with the pointer never
# moved.
sigterm_then_next() {
  sigterm_case
  run_vantelo "$PREFS_BOXED"
  wait_shot "$scratch/again.png" differs_from "$scratch/desktop.png" "$scratch/again.png" ||
    fail "the next vantelo showed no box under the still pointer ($(vantelo_state))"
}
box_case "SIGTERM over the box: every surface taken away first; the next vantelo sees the still pointer" \
  "$PREFS_BOXED" $((W - 1 - 140)) $((H - 1)) "$scratch/desktop.png" sigterm_then_next WAYLAND_DEBUG=1

# The looks against the same box drawn on an X server over the same colour
# (as_on_x11_case, cases.sh).
for look in L S B X D; do
  prefs="$(look_prefs "$look")"
  box_case "look $look: the box's pixels as on X11" "$prefs" "$HOURS_X" $((H - 1)) "$scratch/desktop.png" as_on_x11_case
done

# Where the desktop cannot be read (on a compositor with neither screen copy
# nor KWin's screenshot service), the box is see-through (cases.sh).
box_case "without screen copy: Lighten text over a see-through box" "$PREFS_ALL" "$HOURS_X" $((H - 1)) \
  "$scratch/desktop.png" see_through_case VANTELO_WAYLAND_NO_SCREENCOPY=1
stop_sway

# --- under a bar that keeps the screen's bottom ---------------------------------------
start_sway 'bar {
  position bottom
  height 30
  status_command true
  colors {
    background #202020
  }
}'
bottom_desktop
box_case "corner 3 above a bottom bar; the pointer pushed into the screen's corner shows it" "$PREFS_BOXED" \
  $((W - 1)) $((H - 1)) "$scratch/bottom_desktop.png" above_bottom_case
stop_sway

# --- a compositor without layer-shell ---------------------------------------------------
begin_case "no layer-shell: the message and exit code 5"
new_runtime
env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" "${as_user_command[@]}" \
  weston --backend=headless-backend.so --socket=wayland-1 --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
pids+=("$weston_pid")
if wait_for 10 test -S "$runtime/wayland-1"; then
  export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1
  run_vantelo ''
  wait_vantelo_exit 20 || stop_vantelo
  [[ "$code" == 5 ]] || fail "exit code '$code', not 5"
  grep -q "does not offer the layer-shell" "$work/stderr.txt" && grep -q "sway" "$work/stderr.txt" ||
    fail "message: $(cat "$work/stderr.txt")"
  [[ "$(wc -l <"$work/stderr.txt")" -le 5 ]] || fail "more than the one message: $(cat "$work/stderr.txt")"
else
  fail "weston did not start: $(tail -3 "$runtime/weston.log")"
fi
kill "$weston_pid" 2>/dev/null
wait "$weston_pid" 2>/dev/null
end_case

cases_passed
