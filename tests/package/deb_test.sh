#!/usr/bin/env bash
# Checks the Debian package that scripts/package made:
#   deb_test.sh VANTELO_VERSION_ARCH.deb
# - its control data: version, computed dependencies, conffiles;
# - lintian: no error and no warning (overridden tags are not shown);
# - the files, extracted with dpkg-deb -x: exactly those expected, with
#   their modes; the manual pages format without warnings; the copyright
#   file carries LICENSE's text and the fonts' licence; the autostart
#   entry passes desktop-file-validate and starts vantelo --settings-folder;
#   the application entry for KWin passes it and names /usr/bin/vantelo;
#   the GNOME Shell extension's metadata names its folder;
# - the extracted vantelo: --version tells the package's version; with
#   --settings-folder and XDG_CONFIG_HOME in a scratch folder, on Xvfb, the
#   box shows in corner 3 drawn with the installed font (found through the
#   extracted tree: the box is as high as with that font copied into the
#   settings folder), the settings folder is made and no prefs.txt appears,
#   and nothing in the extracted tree changes; a font.dat made in the
#   settings folder with the extracted vantelo-fontconv takes its place;
#   with "Scale (percent, or auto): 200" the installed font-200.dat draws a
#   box about twice as high; a settings folder that cannot be
#   made ends the program with exit code 4.
# Everything started here is stopped on exit.
set -uo pipefail
deb="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$(dirname "$0")/../common/script.sh"
source "$(dirname "$0")/../common/box_case.sh"
source "$(dirname "$0")/../common/xvfb.sh"
need_tools dpkg-deb lintian desktop-file-validate file man Xvfb xdotool import convert compare

# --- control data -----------------------------------------------------------------------
version="$(dpkg-deb -f "$deb" Version)"
[[ "$(basename "$deb")" == "vantelo_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ]] \
  || fail "file name $(basename "$deb") does not match version $version"
depends="$(dpkg-deb -f "$deb" Depends)"
# dpkg-shlibdeps' result: the libraries the programs link, with versions.
names=" $(sed -E 's/ \([^)]*\)//g; s/,/ /g' <<< "$depends") "
for lib in libc6 libx11-6 libxrandr2 libxcb-sync1 libwayland-client0 libfreetype6 libstdc++6; do
  [[ "$names" == *" $lib "* ]] || fail "Depends lacks $lib: $depends"
done
[[ -n "$(dpkg-deb -f "$deb" Description)" ]] || fail "no description"
dpkg-deb -e "$deb" "$scratch/control"
[[ "$(cat "$scratch/control/conffiles")" == "/etc/xdg/autostart/vantelo.desktop" ]] \
  || fail "conffiles: $(cat "$scratch/control/conffiles")"
ok "control: version $version, Depends: $depends"

# --- lintian ----------------------------------------------------------------------------
lintian_out="$(lintian --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges')"
if grep -qE '^[EW]: ' <<< "$lintian_out"; then
  fail "lintian:"
  echo "$lintian_out"
else
  ok "lintian: no errors, no warnings"
fi

# --- the files --------------------------------------------------------------------------
tree="$scratch/tree"
dpkg-deb -x "$deb" "$tree"
expected="$scratch/expected" actual="$scratch/actual"
cat > "$expected" <<LIST
644 etc/xdg/autostart/vantelo.desktop
755 usr/bin/vantelo
755 usr/bin/vantelo-fontconv
755 usr/bin/vantelo-fontsheet
644 usr/share/applications/vantelo.desktop
644 usr/share/doc/vantelo/changelog.gz
644 usr/share/doc/vantelo/copyright
644 usr/share/gnome-shell/extensions/vantelo@vantelo.org/extension.js
644 usr/share/gnome-shell/extensions/vantelo@vantelo.org/host.js
644 usr/share/gnome-shell/extensions/vantelo@vantelo.org/metadata.json
644 usr/share/man/man1/vantelo-fontconv.1.gz
644 usr/share/man/man1/vantelo-fontsheet.1.gz
644 usr/share/man/man1/vantelo.1.gz
644 usr/share/man/man5/vantelo.5.gz
644 usr/share/vantelo/font-125.dat
644 usr/share/vantelo/font-150.dat
644 usr/share/vantelo/font-175.dat
644 usr/share/vantelo/font-200.dat
644 usr/share/vantelo/font-250.dat
644 usr/share/vantelo/font-300.dat
644 usr/share/vantelo/font.dat
LIST
(cd "$tree" && find . -type f -printf '%m %P\n' | LC_ALL=C sort -k 2) > "$actual"
if diff -u "$expected" "$actual" > "$scratch/files.diff"; then
  ok "files: $(wc -l < "$actual") in place with their modes"
else
  fail "files differ from the expected list:"
  cat "$scratch/files.diff"
fi
# The GNOME Shell extension: the Shell finds it by its folder, which must be
# its metadata's uuid, and loads it only on the versions listed there.
metadata="$tree/usr/share/gnome-shell/extensions/vantelo@vantelo.org/metadata.json"
if /usr/bin/python3 -c 'import json, sys
m = json.load(open(sys.argv[1]))
sys.exit(0 if m["uuid"] == "vantelo@vantelo.org" and "43" in m["shell-version"] else 1)' "$metadata"; then
  ok "the GNOME Shell extension's metadata names its folder and GNOME Shell 43"
else
  fail "the GNOME Shell extension's metadata: $(cat "$metadata")"
fi
other="$(cd "$tree" && find . ! -type f ! -type d)"
[[ -z "$other" ]] || fail "not files or folders: $other"
for program in vantelo vantelo-fontconv vantelo-fontsheet; do
  file -b "$tree/usr/bin/$program" | grep -q 'ELF.*, stripped' || fail "$program is not a stripped ELF program"
done

pages=("$tree"/usr/share/man/man1/*.1.gz "$tree"/usr/share/man/man5/*.5.gz)
if bash "$root/packaging/check-manual-pages" "${pages[@]}" > "$scratch/man.log" 2>&1; then
  ok "manual pages: $(tail -n 1 "$scratch/man.log")"
else
  fail "manual pages:"; cat "$scratch/man.log"
fi
for page in man1/vantelo.1 man5/vantelo.5; do
  zcat "$tree/usr/share/man/$page.gz" | head -n 1 | grep -qF "\"Vantelo $version\"" \
    || fail "$(basename "$page") does not carry version $version"
done
zcat "$tree/usr/share/doc/vantelo/changelog.gz" | head -n 1 | grep -qF "vantelo ($version)" \
  || fail "the changelog's newest entry is not $version"

# The copyright file: the program under the licence of LICENSE, word for
# word, and the fonts under their own.
copyright="$tree/usr/share/doc/vantelo/copyright"
packaged_licence="$(awk '/^License: Expat$/ { text = ""; grab = 1; next }
  grab && /^ / { line = substr($0, 2); if (line == ".") line = ""; text = text line "\n"; next }
  { grab = 0 } END { printf "%s", text }' "$copyright")"
[[ -n "$packaged_licence" && "$packaged_licence" == "$(tail -n +5 "$root/LICENSE")" ]] \
  || fail "the copyright file's Expat text is not LICENSE's"
grep -qx 'Copyright: 2026 The Vantelo developers' "$copyright" || fail "the copyright file names no copyright holder"
grep -qx 'Files: usr/share/vantelo/\*.dat' "$copyright" && grep -qx 'License: bitstream-vera' "$copyright" \
  || fail "the copyright file does not give the fonts their licence"

entry="$tree/etc/xdg/autostart/vantelo.desktop"
if desktop-file-validate "$entry" > "$scratch/desktop.log" 2>&1; then
  ok "autostart entry passes desktop-file-validate"
else
  fail "desktop-file-validate:"; cat "$scratch/desktop.log"
fi
grep -qx 'Exec=vantelo --settings-folder' "$entry" || fail "the autostart entry does not run vantelo --settings-folder"
# KDE Plasma's compositor lends its screenshot service by an application
# entry naming the program by its absolute path.
entry="$tree/usr/share/applications/vantelo.desktop"
if desktop-file-validate "$entry" > "$scratch/desktop.log" 2>&1; then
  ok "application entry passes desktop-file-validate"
else
  fail "desktop-file-validate:"; cat "$scratch/desktop.log"
fi
grep -qx 'Exec=/usr/bin/vantelo' "$entry" && grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$entry" \
  || fail "the application entry does not name /usr/bin/vantelo with KWin's screenshot service"

# --- the extracted program --------------------------------------------------------------
vantelo="$tree/usr/bin/vantelo"
first_line="$("$vantelo" --version | head -n 1)"
[[ "$first_line" == "vantelo $version" ]] && ok "--version: $first_line" || fail "--version says '$first_line', the package $version"
"$vantelo" --help | grep -q -- '--settings-folder' || fail "--help does not name --settings-folder"

# A settings folder that cannot be made: a file where the folder should be.
touch "$scratch/blocked"
XDG_CONFIG_HOME="$scratch/blocked" "$vantelo" --settings-folder > /dev/null 2> "$scratch/blocked.err"
status=$?
[[ "$status" == 4 ]] && ok "unusable settings folder: exit code 4 ($(cat "$scratch/blocked.err"))" \
  || fail "unusable settings folder: exit code $status, not 4"

# A listing of the tree with every file's checksum, to show nothing was written there.
tree_listing() { (cd "$tree" && find . -printf '%M %s %P\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort); }
tree_listing > "$scratch/tree.before"

W=640 H=480
# start_x: a fresh Xvfb, black, on a display number the server picks.
start_x() { start_xvfb "${W}x${H}x24" -br; }

# The box in corner 3 with the pointer on its close strip (the bottom-right
# pixel): text-colour pixels show, and the close box's frame marks the box's
# top row, so its height is the screen's height less the top of what changed.
# measure_box [WIDTH]: the box WIDTH pixels wide at most (default 150).
# Sets box_height; 1 when no box came within 10 seconds.
measure_box() {
  box_height=""
  import -window root "$scratch/before.ppm"
  move_pointer $((W - 1)) $((H - 1))
  local end=$((SECONDS + 10)) n=0
  while ((SECONDS <= end)); do
    sleep 0.2
    import -window root "$scratch/shown.ppm"
    n="$(colour_count "$scratch/shown.ppm" 0 0 "$W" "$H" '#80FFC0')"
    ((n >= 20)) || continue
    read_area "$scratch/before.ppm" "$scratch/shown.ppm"
    # All of it in the bottom-right corner, in a box WIDTH (default 150) wide.
    ((ax >= W - ${1:-150} && ax + aw == W && ay + ah <= H)) || continue
    box_height=$((H - ay))
    return 0
  done
  return 1
}

# run_settings_folder NAME: starts the extracted vantelo --settings-folder on a
# fresh Xvfb with XDG_CONFIG_HOME at $config and HOME at a scratch folder.
run_settings_folder() {
  start_x
  move_pointer $((W / 2)) $((H / 2))
  (cd "$scratch" && HOME="$scratch/home" XDG_CONFIG_HOME="$config" exec "$vantelo" --settings-folder 2>"$scratch/$1.err") &
  vantelo_pid=$!
  pids+=("$vantelo_pid")
}

mkdir -p "$scratch/home"
config="$scratch/config"
# Without any font.dat the program draws with a blank font of 1-pixel glyphs:
# a box this high.
BLANK_FONT_BOX=7

run_settings_folder installed
installed_height=""
if measure_box; then
  installed_height="$box_height"
  ((box_height > BLANK_FONT_BOX)) && ok "--settings-folder: the box in corner 3, $box_height pixels high" \
    || fail "--settings-folder: the box is $box_height pixels high: no font was read"
else
  fail "--settings-folder: no box in corner 3"; cat "$scratch/installed.err"
fi
# It has read its settings at least once (the first pass does) by now.
sleep 1
kill -0 "$vantelo_pid" 2>/dev/null || fail "vantelo ended"
[[ -d "$config/vantelo" ]] || fail "the settings folder $config/vantelo was not made"
[[ "$(stat -c %a "$config/vantelo" 2>/dev/null)" == 700 ]] || fail "the settings folder is not 700"
left="$(find "$config" "$scratch/home" -mindepth 1 ! -path "$config/vantelo")"
[[ -z "$left" ]] || fail "files appeared: $left"
[[ ! -e "$config/vantelo/prefs.txt" ]] && ok "no prefs.txt created; the settings folder is empty" \
  || fail "prefs.txt was created"
stop_vantelo
stop_xvfb
tree_listing > "$scratch/tree.after"
cmp -s "$scratch/tree.before" "$scratch/tree.after" && ok "nothing in the installed tree changed" \
  || { fail "the installed tree changed:"; diff "$scratch/tree.before" "$scratch/tree.after"; }

# The same font put into the settings folder gives the same box: the box
# above was drawn with the installed font.
cp "$tree/usr/share/vantelo/font.dat" "$config/vantelo/font.dat"
run_settings_folder copied
if measure_box && [[ "$box_height" == "$installed_height" ]]; then
  ok "the box is as high as with the installed font.dat copied into the settings folder: drawn with the installed font"
else
  fail "with the installed font.dat in the settings folder the box is ${box_height:-not shown} high, without it ${installed_height:-not shown}"
fi
stop_vantelo
stop_xvfb
rm "$config/vantelo/font.dat"

# The user's own font in the settings folder wins over the installed one.
"$tree/usr/bin/vantelo-fontconv" /usr/share/fonts/X11/misc/6x13.pcf.gz 13 "$config/vantelo/font.dat" \
  2> "$scratch/fontconv.err" || { fail "the extracted vantelo-fontconv failed"; cat "$scratch/fontconv.err"; }
# 6x13 makes glyphs 13 pixels high, the installed font (DejaVu Sans at 12
# pixels, ascender to descender) 15: a box 19 pixels high, not 21.
run_settings_folder own
if measure_box && ((box_height > BLANK_FONT_BOX && box_height != installed_height)); then
  ok "a font.dat of the user's own in the settings folder is used: the box is $box_height pixels high"
else
  fail "with its own font.dat the box is ${box_height:-not shown} high, as with the installed font (${installed_height:-not shown})"
fi
stop_vantelo
stop_xvfb
rm "$config/vantelo/font.dat"

# At 200 % the installed font-200.dat, found beside the installed font.dat,
# draws a box twice as large.
printf 'Scale (percent, or auto): 200\n' > "$config/vantelo/prefs.txt"
run_settings_folder scaled
if measure_box 300 && ((box_height > installed_height * 3 / 2)); then
  ok "Scale 200: the box is drawn with the installed font-200.dat, $box_height pixels high"
else
  fail "with Scale 200 the box is ${box_height:-not shown} high, at 100 % ${installed_height:-not shown}"
fi
stop_vantelo
stop_xvfb

if ((failures)); then
  echo "$failures package checks failed"
  exit 1
fi
echo "package checks passed"
