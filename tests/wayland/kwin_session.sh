# Helpers for running vantelo on KDE's compositor, KWin, sourced by the KWin
# test and benchmark after setting font, vantelo, kwin_pointer, W, H and
# WALLPAPER. It brings tests/wayland/session.sh (the case frame, box_case
# and the screenshot checks, x11_reference with tests/common/xvfb.sh) and
# replaces its compositor commands:
#   pointer X Y, button press|release button1|button2
#                     through tests/wayland/kwin_pointer (KWin's fake input)
#   shot FILE         the screen through KWin's screenshot service
#                     (tests/wayland/kwin_shot.py)
#
# KWin runs virtual (no display hardware, Mesa's software renderer) as an
# unprivileged user (nobody, under root) with its own home and runtime
# folder, from a copy of the program: Debian's kwin_wayland carries the
# file capability cap_sys_resource, which a process may not take up here,
# and a copy carries none. dbus-run-session gives it a session bus of its
# own, whose address the clients are given.
compositor_tools="kwin_wayland dbus-run-session swaybg"
screenshot_programs=()
package_entry="$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../packaging/vantelo-screenshots.desktop.in")"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../common/xvfb.sh"
# The system's Python, which python3-dbus serves (not whichever python3 is
# first on the PATH).
/usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "FAIL: python3-dbus is not installed (scripts/packages)"; exit 1; }
kwin_shot="$(realpath "$(dirname "${BASH_SOURCE[0]}")/kwin_shot.py")"

# start_kwin [ENV...]: a fresh KWin with a WxH output, the wallpaper drawn
# by swaybg, and the pointer device; sets the environment for the clients.
# ENV goes into KWin's environment (on top of the permission check for the
# fake input, which is off). The programs named in screenshot_programs (by
# absolute path) get desktop entries that let them use the screenshot
# service; KWin refuses it to every other program.
start_kwin() {
  new_runtime
  cp "$(command -v kwin_wayland)" "$runtime/kwin_wayland"
  mkdir -p "$runtime/.config"
  # No animations: a surface shows and goes at once, as on sway.
  printf '[KDE]\nAnimationDurationFactor=0\n' >"$runtime/.config/kdeglobals"
  # KWin's screenshot service answers the programs whose desktop entry (an
  # application's, found by the program's absolute path in Exec) lists it.
  # The screenshot tool runs on a copy of Python of its own, given such an
  # entry (Debian's entry for Python itself lists nothing and would be found
  # first). KWin reads the entries when first asked, so they are all
  # written before it starts.
  cp "$(readlink -f /usr/bin/python3)" "$runtime/shot-python"
  desktop_entry test-screenshots "$runtime/shot-python"
  local program
  for program in "${screenshot_programs[@]}"; do desktop_entry "$(basename "$program")" "$program"; done
  chown -R "$user_id" "$runtime"
  (cd "$runtime" && exec env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$@" "${as_user_command[@]}" dbus-run-session -- \
    sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >bus-address; exec ./kwin_wayland --virtual --no-lockscreen \
      --width "$0" --height "$1" --socket wayland-1' "$W" "$H" >"$runtime/kwin.log" 2>&1) &
  kwin_pid=$!
  pids+=("$kwin_pid")
  wait_for 20 test -S "$runtime/wayland-1" -a -s "$runtime/bus-address" ||
    { echo "KWin did not start: $(tail -5 "$runtime/kwin.log")"; exit 1; }
  export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1
  DBUS_SESSION_BUS_ADDRESS="$(cat "$runtime/bus-address")"
  export DBUS_SESSION_BUS_ADDRESS
  coproc KWIN_POINTER { as_user "$kwin_pointer" 2>&1; }
  pids+=("$KWIN_POINTER_PID")
  # Copies of the coprocess's pipes, which (unlike its own) a background
  # subshell keeps.
  exec {pointer_in}>&"${KWIN_POINTER[1]}" {pointer_out}<&"${KWIN_POINTER[0]}"
  local said=""
  read -r -t 10 -u "$pointer_out" said
  [[ "$said" == ready ]] || { echo "no pointer device: $said"; exit 1; }
  as_user swaybg -c "$WALLPAPER" >"$runtime/swaybg.log" 2>&1 &
  pids+=($!)
  # The screenshot service comes with KWin's effects, a moment after the
  # socket.
  wait_for 20 wallpaper_shown || { echo "the wallpaper did not show: $(tail -3 "$runtime/kwin.log")"; exit 1; }
}

# desktop_entry NAME PROGRAM: an application entry in the KWin session's
# home naming the program by its absolute path: the package's entry for
# KWin (packaging/vantelo-screenshots.desktop.in), which lists KWin's
# screenshot service, with PROGRAM in its Exec.
desktop_entry() {
  mkdir -p "$runtime/.local/share/applications"
  sed -e "s|^Exec=.*|Exec=$2|" -e "s|^Name=.*|Name=$1|" "$package_entry" \
    >"$runtime/.local/share/applications/$1.desktop"
}

# One command to the pointer device, and its answer once KWin has it.
pointer_command() {
  local said=""
  echo "$*" >&"$pointer_in" && read -r -t 5 -u "$pointer_out" said && [[ "$said" == done ]]
}
pointer() { pointer_command move "$1" "$2"; }
# button press|release button1|button2: evdev's left and middle buttons.
button() {
  local code=272
  [[ "$2" == button2 ]] && code=274
  pointer_command "$1" "$code"
}
shot() { as_user "$runtime/shot-python" "$kwin_shot" "$runtime/shot.ppm" 2>>"$runtime/shot.log" && convert "$runtime/shot.ppm" "$1"; }

# KWin ended by itself: every case names it rather than failing for a box
# that cannot come.
kwin_crashed() { [[ -n "${kwin_pid:-}" ]] && ! kill -0 "$kwin_pid" 2>/dev/null; }
case_checks() {
  if kwin_crashed; then
    fail "the compositor ended (KWin; the end of its log: $(tail -2 "$runtime/kwin.log" | tr '\n' ' '))"
  fi
}
display_state() { kwin_crashed && echo -n ", KWin ended"; }

# Stops what runs in KWin's session and KWin (found by its runtime folder),
# each by its pid.
stop_kwin() {
  local pid
  exec {pointer_in}>&- {pointer_out}<&-
  for pid in $(processes_of "$runtime"); do kill "$pid" 2>/dev/null; done
  wait "$kwin_pid" 2>/dev/null
  kwin_pid=""
}
