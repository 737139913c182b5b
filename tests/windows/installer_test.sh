#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a Wine prefix of its own made
# afresh (build/wine/setup-prefix):
#   installer_test.sh VANTELO-SETUP.EXE VERSION FONT.DAT
# - vantelo-setup.exe /S installs vantelo.exe and font.dat (the same bytes
#   as FONT.DAT), and the scaled fonts font-NNN.dat (the same bytes as those
#   beside FONT.DAT), into %LOCALAPPDATA%\Vantelo, with its uninstaller
#   and copyright.txt (the licences, packaging/copyright);
# - vantelo.exe and the installer carry VERSION in their version records;
# - the Start-menu entry and the Startup shortcut (.lnk) run vantelo.exe
#   there with --settings-folder, the install folder as their working
#   folder;
# - a prefs.txt left in the install folder by an earlier version is moved to
#   the settings folder, %APPDATA%\Vantelo, made for it; on a later install
#   one there is never replaced (the one in the install folder stays);
# - the uninstall entry (the current user's Uninstall key, which Apps &
#   features lists) names the version and the uninstaller;
# - vantelo.exe, started the way the shortcut starts it, shows the box in
#   corner 3 on a 24-bit Xvfb, drawn with the installed font (taller than
#   the blank font's box) and the prefs.txt of the settings folder (which it
#   completes with the defaults);
# - the uninstaller with /S removes everything but prefs.txt in the
#   settings folder (the install folder goes); with /S /REMOVESETTINGS
#   (after a second install) it removes that too.
# The Xvfb and the Wine processes of the scratch prefix are stopped on exit.
set -uo pipefail
setup="$(realpath "$1")"
version="$2"
font="$(realpath "$3")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$root/build/wine/setup-test"
export WINEPREFIX="$root/build/wine/setup-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
source "$root/tests/common/script.sh"
source "$root/tests/common/xvfb.sh"
source "$root/tests/common/pictures.sh"
need_tools wine wineboot wineserver winepath Xvfb xdotool import convert compare strings python3

cleanup() {
  wineserver -k 2>/dev/null
  stop_started
}
trap cleanup EXIT

die() { fail "$@"; exit 1; }

rm -rf "$WINEPREFIX" "$work"
mkdir -p "$WINEPREFIX" "$work"
wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; die "wineboot"; }
wineserver -w

# A Windows folder of the prefix, as a path here.
unix_path() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_variable() { wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }
local_appdata="$(windows_variable LOCALAPPDATA)"
install_windows="$local_appdata\\Vantelo"
install="$(unix_path "$install_windows")"
app_data="$(windows_variable APPDATA)"
programs="$(unix_path "$app_data\\Microsoft\\Windows\\Start Menu\\Programs")"
settings_windows="$app_data\\Vantelo"
settings="$(unix_path "$settings_windows")"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantelo'

run_setup() {
  wine "$setup" /S > "$work/setup.log" 2>&1
  local status=$?
  wineserver -w
  return "$status"
}

# --- install ----------------------------------------------------------------------------
# An earlier version's settings, kept in the install folder.
mkdir -p "$install"
printf 'Text colour (RRGGBB): 123456\r\n' >"$install/prefs.txt"
cp "$install/prefs.txt" "$work/prefs.old"
run_setup || die "vantelo-setup.exe /S failed: $(cat "$work/setup.log")"
for file in vantelo.exe font.dat copyright.txt uninstall.exe; do
  [[ -f "$install/$file" ]] || fail "$install_windows\\$file is missing"
done
cmp -s "$font" "$install/font.dat" || fail "the installed font.dat is not the built one"
for percent in 125 150 175 200 250 300; do
  cmp -s "$(dirname "$font")/font-$percent.dat" "$install/font-$percent.dat" \
    || fail "the installed font-$percent.dat is missing or not the built one"
done
cmp -s "$(dirname "$setup")/vantelo.exe" "$install/vantelo.exe" || fail "the installed vantelo.exe is not the built one"
cmp -s "$root/packaging/copyright" "$install/copyright.txt" \
  || fail "the installed copyright.txt (the licences) is not packaging/copyright"
ok "installed into $install_windows: $(cd "$install" && ls | tr '\n' ' ')"
[[ ! -e "$install/prefs.txt" ]] && cmp -s "$work/prefs.old" "$settings/prefs.txt" \
  && ok "the earlier version's prefs.txt moved to $settings_windows" \
  || fail "the earlier version's prefs.txt was not moved from the install folder to $settings_windows"
# The version records of the program and the installer (UTF-16 strings).
version_record() { strings -el "$1" | grep -A1 -x "$2" | sed -n 2p; }
for exe in "$install/vantelo.exe" "$setup"; do
  [[ "$(version_record "$exe" ProductVersion)" == "$version" ]] \
    || fail "$(basename "$exe") carries version '$(version_record "$exe" ProductVersion)', not $version"
done
ok "vantelo.exe and $(basename "$setup") carry version $version"

startup_lnk="$(find "$programs" -maxdepth 2 -ipath '*/startup/vantelo.lnk' | head -n 1)"
menu_lnk="$programs/Vantelo.lnk"
for lnk in "$startup_lnk" "$menu_lnk"; do
  [[ -f "$lnk" ]] || { fail "shortcut missing: ${lnk:-Startup\\Vantelo.lnk}"; continue; }
  fields="$(python3 "$root/tests/windows/lnk_fields.py" "$lnk")" || { fail "$lnk does not read as a shortcut"; continue; }
  target="$(sed -n 's/^target: //p' <<< "$fields")"
  working="$(sed -n 's/^working_dir: //p' <<< "$fields")"
  arguments="$(sed -n 's/^arguments: //p' <<< "$fields")"
  [[ "$arguments" == "--settings-folder" ]] || fail "$(basename "$(dirname "$lnk")")/Vantelo.lnk passes '$arguments'"
  [[ "${target,,}" == "${install_windows,,}\\vantelo.exe" ]] || fail "$(basename "$(dirname "$lnk")")/Vantelo.lnk runs '$target'"
  [[ "${working,,}" == "${install_windows,,}" ]] || fail "$(basename "$(dirname "$lnk")")/Vantelo.lnk starts in '$working'"
done
ok "Startup and Start-menu shortcuts run $install_windows\\vantelo.exe --settings-folder, starting in $install_windows"

reg_value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
[[ "$(reg_value DisplayName)" == Vantelo ]] || fail "uninstall entry: DisplayName '$(reg_value DisplayName)'"
[[ "$(reg_value DisplayVersion)" == "$version" ]] || fail "uninstall entry: DisplayVersion '$(reg_value DisplayVersion)', not $version"
[[ "$(reg_value UninstallString)" == "\"$install_windows\\uninstall.exe\"" ]] \
  || fail "uninstall entry: UninstallString $(reg_value UninstallString)"
[[ "$(reg_value QuietUninstallString)" == "\"$install_windows\\uninstall.exe\" /S" ]] \
  || fail "uninstall entry: QuietUninstallString $(reg_value QuietUninstallString)"
ok "uninstall entry: Vantelo $(reg_value DisplayVersion), $(reg_value UninstallString)"

# --- the installed program on a virtual screen -----------------------------------------
# Wine runs the Startup folder's entries whenever a session of the prefix
# begins: that would start a second vantelo.exe in the same folder beside the
# test's own, and only one runs per settings folder. The Startup entry was
# checked above; it is put aside for this start and back before uninstalling.
wineserver -w
mv "$startup_lnk" "$work/startup.lnk"
start_xvfb 800x600x24 -br

# The user's settings in the settings folder: green text, solid.
printf 'Text colour (RRGGBB): 00FF00\r\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): S\r\n' > "$settings/prefs.txt"
xdotool mousemove 400 300
import -window root "$work/before.ppm"
# As the shortcut starts it: the program, in the working folder the .lnk names.
(cd "$(unix_path "$working")" && exec wine "$install_windows\\vantelo.exe" "$arguments" > "$work/vantelo.log" 2>&1) &
program=$!
sleep 5
box_height=""
for i in $(seq 60); do
  kill -0 "$program" 2>/dev/null || { cat "$work/vantelo.log"; fail "the installed vantelo.exe ended"; break; }
  # Wine learns the pointer's place from motion events: nudge it inside
  # the close strip (the box's rightmost columns), where the close box's
  # frame marks the box's top row.
  ((i % 8 == 1)) && xdotool mousemove 798 598 mousemove 799 599
  sleep 0.5
  import -window root "$work/shown.ppm"
  green="$(colour_count "$work/shown.ppm" 650 540 150 60 '#00FF00' 2)"
  ((green > 20)) || continue
  read_area "$work/before.ppm" "$work/shown.ppm"
  ((ax >= 650)) && box_height=$((600 - ay)) && break
done
# Without a font.dat in its working folder the program draws with a blank
# font of 1-pixel glyphs, in a box 7 pixels high.
if [[ -n "$box_height" ]] && ((box_height > 7)); then
  ok "the installed vantelo.exe shows the box in corner 3 in the prefs.txt's colour, $box_height pixels high (the installed font.dat)"
else
  fail "the installed vantelo.exe: box ${box_height:-not shown} pixels high in #00FF00; more than 7 with the installed font.dat"
fi
grep -q '^Corner number' "$settings/prefs.txt" \
  && ok "prefs.txt in the settings folder was read and completed with the defaults" \
  || fail "prefs.txt in the settings folder was not completed: the program did not work there"
kill "$program" 2>/dev/null
wineserver -k 2>/dev/null
wait "$program" 2>/dev/null
cp "$settings/prefs.txt" "$work/prefs.kept"
mv "$work/startup.lnk" "$startup_lnk"

# --- uninstall --------------------------------------------------------------------------
check_removed() {
  local lnk
  for lnk in "$startup_lnk" "$menu_lnk"; do [[ ! -e "$lnk" ]] || fail "$1: $lnk is still there"; done
  wine reg query "$key" > /dev/null 2>&1 && fail "$1: the uninstall entry is still there"
}
wine "$install/uninstall.exe" /S > "$work/uninstall.log" 2>&1 || fail "uninstall.exe /S failed"
# The uninstaller runs on from a copy of itself: wait for the prefix's processes.
wineserver -w
left="$(cd "$settings" 2>/dev/null && ls -A | tr '\n' ' ')"
[[ "$left" == "prefs.txt " ]] && cmp -s "$settings/prefs.txt" "$work/prefs.kept" && [[ ! -e "$install" ]] \
  && ok "uninstall /S removed everything but prefs.txt in $settings_windows (kept as it was)" \
  || fail "uninstall /S left '$left' in $settings_windows and '$(ls -A "$install" 2>/dev/null | tr '\n' ' ')' in $install_windows"
check_removed "uninstall /S"

# Settings in both places: the settings folder's are never replaced.
mkdir -p "$install"
cp "$work/prefs.old" "$install/prefs.txt"
run_setup || die "the second install failed"
cmp -s "$settings/prefs.txt" "$work/prefs.kept" && cmp -s "$install/prefs.txt" "$work/prefs.old" \
  && ok "a second install left the settings folder's prefs.txt and the install folder's as they were" \
  || fail "a second install replaced or moved a prefs.txt although the settings folder had one"
wine "$install/uninstall.exe" /S /REMOVESETTINGS > "$work/uninstall.log" 2>&1 || fail "uninstall.exe /S /REMOVESETTINGS failed"
wineserver -w
[[ ! -e "$install" && ! -e "$settings" ]] && ok "uninstall /S /REMOVESETTINGS removed prefs.txt and both folders too" \
  || fail "uninstall /S /REMOVESETTINGS left $(ls -A "$install" "$settings" 2>/dev/null | tr '\n' ' ')"
check_removed "uninstall /S /REMOVESETTINGS"

if ((failures)); then
  echo "$failures installer checks failed"
  exit 1
fi
echo "installer checks passed"
