# Helpers for running vantelo under GNOME Shell, sourced by the GNOME test
# and benchmark after setting font, vantelo, extension (the extension's
# folder, platform/gnome/extension), W, H and WALLPAPER. It brings
# tests/wayland/session.sh (the case frame, box_case and the screenshot
# checks, as_user, processes_of) and replaces its compositor commands:
#   pointer X Y, button press|release button1|button3|button2
#                     through a Clutter virtual pointer made in the Shell
#                     (org.gnome.Shell.Eval, which --unsafe-mode opens)
#   shot FILE         the screen through org.gnome.Shell.Screenshot
#   shell_eval JS     JavaScript run in the Shell; its answer on stdout
#
# The Shell runs headless with a virtual monitor, as an unprivileged user
# (nobody, under root) with its own home and runtime folder. It wants a
# system bus, and an empty /run/systemd/seats makes it look for logind: so
# it runs in a mount namespace of its own (unshare -m) where /run/systemd
# and /run/dbus are fresh and empty, with a system bus of its own there;
# dbus-run-session gives it a session bus of its own, whose address the
# clients are given.
compositor_tools="gnome-shell dbus-run-session dbus-daemon gdbus unshare"
source "$(dirname "${BASH_SOURCE[0]}")/../wayland/session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../common/xvfb.sh"
[[ "$(id -u)" == 0 ]] || { echo "FAIL: the GNOME test runs GNOME Shell in a mount namespace of its own: run it as root"; exit 1; }
UUID=vantelo@vantelo.org

# install_extension PROGRAM...: our extension into the Shell user's
# extension folder, with the programs under test allowed to use it; a Shell
# that runs is told of it as it would find it at its start, not enabled.
install_extension() {
  local to="$runtime/.local/share/gnome-shell/extensions/$UUID"
  mkdir -p "$to"
  cp "$extension"/metadata.json "$extension"/host.js "$extension"/extension.js "$to/"
  printf '%s\n' "$@" >"$to/allowed-programs"
  chown -R "$user_id" "$runtime/.local"
  [[ -z "${shell_pid:-}" ]] || shell_eval "
    const Main = imports.ui.main;
    const extension = Main.extensionManager.createExtensionObject('$UUID',
      imports.gi.Gio.File.new_for_path('$to'), imports.misc.extensionUtils.ExtensionType.PER_USER);
    Main.extensionManager.loadExtension(extension);
    Main.extensionManager.lookup('$UUID').state" >/dev/null
}

# launch_shell [PROGRAM...]: starts the Shell (see start_shell) and waits
# for its display and session bus.
launch_shell() {
  new_runtime
  shell_pid=""
  (($#)) && install_extension "$@"
  # The Shell's screencast service (gjs with GStreamer, started on the
  # Shell's session bus at its start) is never used here: a service file of
  # the user's own, which the session bus prefers, makes it fail at once
  # (the bus finds the user's folder by XDG_DATA_HOME, or else by the home
  # in the password database, which is not this one).
  mkdir -p "$runtime/.local/share/dbus-1/services"
  printf '[D-BUS Service]\nName=org.gnome.Shell.Screencast\nExec=/bin/false\n' \
    >"$runtime/.local/share/dbus-1/services/org.gnome.Shell.Screencast.service"
  chown -R "$user_id" "$runtime/.local"
  (cd "$runtime" && exec unshare -m bash -c '
    mount -t tmpfs tmpfs /run/systemd && mount -t tmpfs tmpfs /run/dbus || exit 1
    dbus-daemon --system --fork --print-pid=3 3>"$0/system-bus.pid" || exit 1
    exec env -i PATH="$PATH" HOME="$0" XDG_DATA_HOME="$0/.local/share" XDG_RUNTIME_DIR="$0" "${@:3}" dbus-run-session -- \
      sh -c "echo \"\$DBUS_SESSION_BUS_ADDRESS\" >bus-address; exec gnome-shell --headless --wayland --no-x11 \
        --virtual-monitor $1x$2 --unsafe-mode"' "$runtime" "$W" "$H" "${as_user_command[@]}" \
      >"$runtime/shell.log" 2>&1) &
  shell_pid=$!
  pids+=("$shell_pid")
  wait_for 10 test -s "$runtime/system-bus.pid" && pids+=("$(cat "$runtime/system-bus.pid")")
  wait_for 30 test -S "$runtime/wayland-0" -a -s "$runtime/bus-address" ||
    { echo "GNOME Shell did not start: $(tail -5 "$runtime/shell.log")"; exit 1; }
  export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-0 XDG_CURRENT_DESKTOP=GNOME
  DBUS_SESSION_BUS_ADDRESS="$(cat "$runtime/bus-address")"
  export DBUS_SESSION_BUS_ADDRESS
}

# start_shell [PROGRAM...]: a fresh GNOME Shell with a WxH virtual monitor,
# the extension installed (not enabled) for PROGRAM... (none: not
# installed), a plain wallpaper, no animations nor hot corner, the overview and the clock
# hidden (and the notification banners: the first, that the screen cannot
# be locked, would go a few seconds later), a virtual pointer and keyboard; sets the environment for the clients.
start_shell() {
  local tries
  for tries in 1 2; do
    launch_shell "$@"
    # Started in 2 to 3 s most times; under load it has stalled for some 50
    # s halfway through, and once (in a run of the whole suite) did not
    # finish at all in two minutes. That is the Shell's own start, before anything of ours
    # runs in it: a stalled start is given up after a minute and a fresh
    # Shell started once more, and the second start is waited for longer.
    wait_for $((tries * 60)) shell_started && break
    echo "GNOME Shell did not finish starting (try $tries): $(tail -5 "$runtime/shell.log")"
    stop_shell
    ((tries < 2)) || exit 1
  done
  shell_eval "
    const {Gio, Clutter} = imports.gi;
    const Main = imports.ui.main;
    const background = new Gio.Settings({schema_id: 'org.gnome.desktop.background'});
    background.set_string('picture-uri', '');
    background.set_string('picture-uri-dark', '');
    background.set_string('picture-options', 'none');
    background.set_string('color-shading-type', 'solid');
    background.set_string('primary-color', '$WALLPAPER');
    const desktop = new Gio.Settings({schema_id: 'org.gnome.desktop.interface'});
    desktop.set_boolean('enable-animations', false);
    desktop.set_boolean('enable-hot-corners', false);
    new Gio.Settings({schema_id: 'org.gnome.desktop.notifications'}).set_boolean('show-banners', false);
    Main.messageTray.bannerBlocked = true;
    Main.messageTray.hide();
    Main.overview.hide();
    Main.panel.statusArea.dateMenu.container.hide();
    const seat = Clutter.get_default_backend().get_default_seat();
    global.vanteloTestPointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    // A keyboard, so that windows are given the keyboard focus.
    global.vanteloTestKeyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    'ready'" >/dev/null || { echo "could not set up the Shell: $(tail -3 "$runtime/shell.log")"; exit 1; }
  # Away from the top bar, whose buttons light up under the pointer.
  pointer "$away_x" "$away_y"
  wait_for 20 wallpaper_shown || { echo "the wallpaper did not show: $(tail -3 "$runtime/shell.log")"; exit 1; }
}

shell_started() { [[ "$(shell_eval 'imports.ui.main.layoutManager._startingUp')" == false ]]; }

# shell_eval JS: its answer (JSON), or fails with the error.
shell_eval() {
  local answer
  answer="$(as_user gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval "$1" \
    2>&1)" || return 1
  [[ "$answer" == "(true, "* ]] || { echo "$answer" >&2; return 1; }
  answer="${answer#(true, \'}"
  echo "${answer%\')}"
}

# shell_call OBJECT METHOD ARGS...: a method of the Shell (interface named
# with the method) through gdbus, as the Shell's user.
shell_call() {
  local object="$1" method="$2"
  shift 2
  as_user gdbus call --session -d org.gnome.Shell -o "$object" -m "$method" "$@"
}

pointer() {
  shell_eval "global.vanteloTestPointer.notify_absolute_motion(imports.gi.GLib.get_monotonic_time(), $1, $2); 1" \
    >/dev/null
}
# button press|release button1|button2|button3: left, middle, right
# (Clutter's numbers). A press is held a tenth of a second, as a hand's: the
# extension learns of a press without a move by looking at the buttons.
button() {
  local state=PRESSED
  [[ "$1" == release ]] && state=RELEASED
  shell_eval "global.vanteloTestPointer.notify_button(imports.gi.GLib.get_monotonic_time(), ${2#button},
    imports.gi.Clutter.ButtonState.$state); 1" >/dev/null
  [[ "$1" == release ]] || sleep 0.1
}
shot() {
  rm -f "$runtime/shot.png"
  shell_call /org/gnome/Shell/Screenshot org.gnome.Shell.Screenshot.Screenshot false false "$runtime/shot.png" \
    >/dev/null 2>&1 && convert "$runtime/shot.png" -alpha off "$1"
}

shell_ended() { [[ -n "${shell_pid:-}" ]] && ! kill -0 "$shell_pid" 2>/dev/null; }
case_checks() {
  if shell_ended; then
    fail "GNOME Shell ended (the end of its log: $(tail -2 "$runtime/shell.log" | tr '\n' ' '))"
  fi
}
display_state() { shell_ended && echo -n ", GNOME Shell ended"; }

# Stops what runs in the Shell's session and the Shell (found by its
# runtime folder), each by its pid, then the system bus.
stop_shell() {
  local pid
  for pid in $(processes_of "$runtime"); do kill "$pid" 2>/dev/null; done
  wait "$shell_pid" 2>/dev/null
  [[ -s "$runtime/system-bus.pid" ]] && kill "$(cat "$runtime/system-bus.pid")" 2>/dev/null
  shell_pid=""
}

# The top bar covers the top left corner: the wallpaper is looked for at the
# bottom.
wallpaper_shown() {
  shot "$scratch/probe.png" &&
    [[ "$(convert "$scratch/probe.png" -format "#%[hex:p{1,$((H - 2))}]" info:)" == "$WALLPAPER"* ]]
}
