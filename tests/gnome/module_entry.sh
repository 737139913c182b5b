#!/usr/bin/env bash
# The extension's entry for GNOME Shell 45 and later, checked by gjs alone
# with stubs for the Shell (module_entry.js), on a session bus of its own.
#   module_entry.sh EXTENSION-FOLDER
set -euo pipefail
extension="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in gjs dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages)"; exit 1; }
done
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/stubs"
cp "$extension/host.js" "$folder/"
# The Shell's modules and libraries, pointed at the stubs.
sed -e "s|'resource:///org/gnome/shell/ui/main.js'|'./stubs/main.js'|" \
  -e "s|'resource:///org/gnome/shell/extensions/extension.js'|'./stubs/extension.js'|" \
  -e "s#'gi://\(St\|Clutter\|Meta\|Shell\|Cogl\)'#'./stubs/\1.js'#" \
  "$extension/extension-45.js" >"$folder/extension.js"
cat >"$folder/stubs/extension.js" <<'JS'
export class Extension {
  constructor(metadata) {
    this.metadata = metadata;
    this.uuid = metadata.uuid;
    this.path = metadata.path;
  }
}
JS
cat >"$folder/stubs/main.js" <<'JS'
const signals = {connect: () => 1, disconnect: () => {}};
export const layoutManager = {...signals, primaryIndex: 0, getWorkAreaForMonitor: () => ({x: 0, y: 0, width: 1, height: 1})};
JS
for library in St Clutter Meta Shell Cogl; do
  cat >"$folder/stubs/$library.js" <<'JS'
const signals = {connect: () => 1, disconnect: () => {}};
export default {
  ThemeContext: {get_for_stage: () => ({...signals, scale_factor: 1})},
  CursorTracker: {get_for_display: () => signals},
};
JS
done
# The Shell's global object, which host.js reads.
sed -i "1i globalThis.global = {display: {connect: () => 1, disconnect: () => {}}, stage: {}};" "$folder/extension.js"
dbus-run-session -- gjs -m "$here/module_entry.js" "$folder"
