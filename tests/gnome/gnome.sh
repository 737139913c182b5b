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
W=640
H=480
WALLPAPER='#336699'
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/../wayland/cases.sh"
# The top bar keeps the screen's top.
TOP=32

start_shell "$vantelo"
shot "$scratch/desktop.png"

# The extension is installed but not enabled: vantelo enables it, says so
# once, and the box comes.
enabled_check() {
  corner3_case
  said="$(grep -c 'enabled the GNOME Shell extension' "$work/stderr.txt")"
  ((said == 1)) || fail "enabling the extension said $said times: $(cat "$work/stderr.txt")"
}
box_case "the extension disabled: vantelo enables it; corner 3, band by pointer, gone byte for byte" \
  "$PREFS_ALL$PREFS_BOXED" $((W - 1)) $((H - 1)) "$scratch/desktop.png" enabled_check

stop_shell
cases_passed
