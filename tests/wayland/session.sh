# Helpers for running vantelo on headless sway, sourced by the Wayland tests
# and benchmark. It brings the shared test frame (tests/common/script.sh:
# scratch, pids, wait_for, the case bookkeeping; tests/common/box_case.sh:
# run_vantelo and the case frame box_case, whose hooks for sway are here)
# and adds to its end on exit the programs sway detaches (found by their
# runtime folder). The caller sets font, vantelo, pointer_device, W, H and
# WALLPAPER.
#
# sway refuses to run as root, so under root the compositor, vantelo and the
# screenshot tool run as the unprivileged user nobody, each compositor in its
# own runtime folder.
source "$(dirname "${BASH_SOURCE[0]}")/../common/script.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../common/box_case.sh"
chmod 755 "$scratch"
# A script for another compositor names that one's tools in
# compositor_tools before sourcing this, and replaces pointer, button, shot
# and case_checks after.
need_tools ${compositor_tools:-sway swaymsg grim} convert compare
# Away from every corner's box.
away_x=100 away_y=100

if [[ "$(id -u)" == 0 ]]; then
  as_user_command=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  user_id=65534
else
  as_user_command=()
  user_id="$(id -u)"
fi
as_user() { "${as_user_command[@]}" "$@"; }

# Ends what every compositor of ours started (found by its runtime folder),
# then the processes started here, by pid.
stop_session() {
  local folder pid
  for folder in "$scratch"/runtime.*; do
    [[ -d "$folder" ]] && for pid in $(processes_of "$folder"); do kill "$pid" 2>/dev/null; done
  done
  stop_started
}
trap stop_session EXIT

# new_runtime: a fresh runtime folder for a compositor, $runtime, owned by
# the user the compositor runs as.
new_runtime() {
  runtime="$scratch/runtime.$RANDOM"
  mkdir -m 700 "$runtime"
  chown "$user_id" "$runtime"
}

# start_sway EXTRA-CONFIG: a fresh headless sway with a 640x480 output of one
# wallpaper colour and a pointer device; sets the environment for the
# clients.
start_sway() {
  new_runtime
  blank_cursor_theme "$runtime/icons/blank/cursors"
  cat >"$runtime/config" <<EOF
output HEADLESS-1 resolution ${W}x${H} position 0 0 bg $WALLPAPER solid_color
default_border none
xwayland disable
seat * xcursor_theme blank 24
$1
EOF
  chmod 644 "$runtime/config"
  env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 XCURSOR_PATH="$runtime/icons" XCURSOR_THEME=blank \
    "${as_user_command[@]}" sway -c "$runtime/config" >"$runtime/sway.log" 2>&1 &
  sway_pid=$!
  pids+=("$sway_pid")
  wait_for 10 test -S "$runtime/wayland-1" || { echo "sway did not start: $(tail -5 "$runtime/sway.log")"; exit 1; }
  wait_for 10 compgen -G "$runtime/sway-ipc.*.sock" >/dev/null || { echo "sway has no IPC socket"; exit 1; }
  export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1
  SWAYSOCK="$(compgen -G "$runtime/sway-ipc.*.sock")"
  export SWAYSOCK
  as_user "$pointer_device" >"$runtime/pointer.txt" 2>&1 &
  pointer_pid=$!
  pids+=("$pointer_pid")
  wait_for 5 grep -q ready "$runtime/pointer.txt" || { echo "no pointer device: $(cat "$runtime/pointer.txt")"; exit 1; }
  # The wallpaper is drawn by a program of its own, a moment after start.
  wait_for 10 wallpaper_shown || { echo "the wallpaper did not show"; exit 1; }
}

# A cursor theme whose every cursor is one clear pixel. A headless compositor
# draws the cursor into the picture, where it would show in screenshots and
# in the desktop read under the box.
blank_cursor_theme() {
  mkdir -p "$1"
  python3 - "$1" <<'PY'
import os, struct, sys
image = struct.pack('<9I', 36, 0xFFFD0002, 24, 1, 1, 1, 0, 0, 0) + struct.pack('<I', 0)
data = b'Xcur' + struct.pack('<3I', 16, 0x10000, 1) + struct.pack('<3I', 0xFFFD0002, 24, 16 + 12) + image
for name in ('default', 'left_ptr', 'arrow', 'text', 'xterm', 'pointer', 'hand2'):
    with open(os.path.join(sys.argv[1], name), 'wb') as f:
        f.write(data)
PY
  chmod -R a+rX "$(dirname "$(dirname "$1")")"
}

wallpaper_shown() {
  shot "$scratch/probe.png" && [[ "$(convert "$scratch/probe.png" -format '#%[hex:p{1,1}]' info:)" == "$WALLPAPER"* ]]
}

# The processes whose environment names the runtime folder: the compositor
# and what it started (its wallpaper and bar programs, which it detaches).
processes_of() {
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    grep -qzx "XDG_RUNTIME_DIR=$1" /proc/"$pid"/environ 2>/dev/null && echo "$pid"
  done
}

# Stops the pointer device and the compositor; the programs the compositor
# started end with its connection, and are stopped by pid if they do not.
stop_sway() {
  local helpers
  helpers="$(processes_of "$runtime" | grep -vx "$sway_pid")"
  kill "$pointer_pid" "$sway_pid" 2>/dev/null
  wait "$pointer_pid" "$sway_pid" 2>/dev/null
  sway_pid=""
  for pid in $helpers; do
    wait_for 3 bash -c "! kill -0 $pid 2>/dev/null" || kill "$pid" 2>/dev/null
  done
}

# Headless sway has crashed by itself under load (free() or munmap_chunk()
# of an invalid pointer in its log). Every case checks that it still runs,
# so that such a run names the compositor instead of failing case after
# case for a box that cannot come.
sway_crashed() { [[ -n "${sway_pid:-}" ]] && ! kill -0 "$sway_pid" 2>/dev/null; }
case_checks() {
  if sway_crashed; then
    fail "the compositor crashed (sway ended by itself; the end of its log: $(tail -2 "$runtime/sway.log" | tr '\n' ' '))"
  fi
}

pointer() { as_user swaymsg -q seat seat0 cursor set "$1" "$2"; }
button() { as_user swaymsg -q seat seat0 cursor "$1" "$2"; }
shot() { as_user grim -t png "$runtime/shot.png" 2>/dev/null && cp "$runtime/shot.png" "$1"; }

same_image() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == 0 ]]; }

# show_at X Y FILE DESKTOP: puts the pointer there until a screenshot (FILE)
# differs from DESKTOP. The pointer is set again on every try: a compositor
# tells a client of the pointer only when it moves, so a pointer that came
# before the program's surfaces would go unseen.
show_at() {
  for _ in $(seq 50); do
    pointer "$1" "$2"
    sleep 0.1
    shot "$3" && ! same_image "$3" "$4" && return 0
  done
  return 1
}

# bands_follow_pointer HOURS_X OTHER_X Y: with the box shown, the pointer
# on the uptime-in-hours band (at HOURS_X, Y), then on another band, then
# back: the box must change, then be as it was.
bands_follow_pointer() {
  pointer "$1" "$3"
  sleep 0.3
  shot "$scratch/hours.png"
  pointer "$2" "$3"
  wait_shot "$scratch/other.png" differs_from "$scratch/hours.png" "$scratch/other.png" ||
    fail "the band did not change with the pointer"
  pointer "$1" "$3"
  # Should the hours tick over meanwhile, the box is still the one band of
  # those under the pointer that holds still.
  wait_shot "$scratch/hours2.png" equals "$scratch/hours.png" "$scratch/hours2.png" ||
    { sleep 0.5; shot "$scratch/hours3.png"; same_image "$scratch/hours2.png" "$scratch/hours3.png" &&
      ! same_image "$scratch/hours2.png" "$scratch/other.png"; } ||
    fail "back on the hours band, the box is not as before"
}

# For a message about a missing box.
display_state() { sway_crashed && echo -n ", sway crashed"; }

# x11_reference PREFS OUT.png: the screen of an Xvfb of its own (WxH, the
# wallpaper colour; tests/common/xvfb.sh, which the script sources) with a
# vantelo of those settings showing its box, the pointer on the
# uptime-in-hours band of a corner-3 box (HOURS_X, H - 5): the same box
# drawn where the desktop is read exactly, for the Wayland looks to be
# compared with.
x11_reference() {  # x11_reference PREFS OUT.png
  local outer_display="${DISPLAY-}"
  start_xvfb "${W}x${H}x24"
  convert -size "${W}x${H}" "xc:$WALLPAPER" "$scratch/wall.png"
  display -window root "$scratch/wall.png"
  local dir="$scratch/x11.$RANDOM"
  mkdir -p "$dir"
  cp "$font" "$dir/font.dat"
  printf '%s' "$1" >"$dir/prefs.txt"
  (cd "$dir" && exec env VANTELO_BACKEND=x11 "$vantelo" 2>/dev/null) &
  local v=$!
  pids+=("$v")
  sleep 0.5
  xdotool mousemove "$HOURS_X" $((H - 5))
  # Until the box is up, then once more for a whole pass drawn.
  for _ in $(seq 50); do
    import -window root "$2"
    same_image "$2" "$scratch/wall.png" || break
    sleep 0.1
  done
  sleep 0.3
  import -window root "$2"
  kill "$v" 2>/dev/null
  wait "$v" 2>/dev/null
  stop_xvfb
  if [[ -n "$outer_display" ]]; then DISPLAY="$outer_display"; else unset DISPLAY; fi
}
