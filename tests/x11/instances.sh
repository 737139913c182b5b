#!/usr/bin/env bash
# One vantelo per folder, and the font it falls back on, on Xvfb:
#   instances.sh VANTELO FONT INSTALLED_FONT
# FONT is the built font.dat (beside VANTELO in a build folder);
# INSTALLED_FONT the place the build installs the default font to.
# - a second start in the folder of a running vantelo says that one is
#   already running and exits with 6, while the first goes on: one box
#   window, shown and taken away as before;
# - with --settings-folder the lock is the settings folder's;
# - a start in another folder runs beside it;
# - after the first is killed with SIGKILL, a new start in its folder runs
#   (the lock went with the process);
# - without font.dat in the working folder the font beside the program is
#   drawn with; with no font anywhere, a message and exit code 7.
# Everything started here is stopped on exit, by its pid.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
installed_font="$3"
away_x=300 away_y=200
source "$(dirname "$0")/session.sh"
start_x 640x480x24
D="$scratch/desktop.ppm"
desktop_at_start "$D"
corner_x=$((W - 1)) corner_y=$((H - 1))
PREFS=$'Text colour (RRGGBB): 00FF00\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X\n'

# The box windows on screen.
box_windows() { xdotool search --onlyvisible --class Vantelo 2>/dev/null | wc -l; }

# The environment's additions for the starts below.
start_env=()

# start_in FOLDER [OPTION...]: vantelo started in FOLDER, in the
# background, its standard error in FOLDER/stderr.txt; sets vantelo_pid.
start_in() {
  local folder="$1"
  shift
  (cd "$folder" && exec env ${start_env[@]+"${start_env[@]}"} "$vantelo" "$@" 2>"$folder/stderr.txt") &
  vantelo_pid=$!
  pids+=("$vantelo_pid")
}

# second_start FOLDER [OPTION...]: vantelo started once more in FOLDER, in
# the foreground; sets second_code and second_said.
second_start() {
  local folder="$1"
  shift
  (cd "$folder" && exec timeout 20 env ${start_env[@]+"${start_env[@]}"} "$vantelo" "$@" 2>"$scratch/second.txt")
  second_code=$?
  second_said="$(cat "$scratch/second.txt")"
}

# The box comes at the corner and goes when the pointer leaves, shown by
# exactly one window.
box_comes_and_goes() {
  if show_at "$corner_x" "$corner_y" "$scratch/shown.ppm" "$D"; then
    (($(colour_count "$scratch/shown.ppm" $((W - 150)) 0 150 "$H" '#00FF00' 2) >= 20)) ||
      fail "$1: no text in the box"
    local count
    count="$(box_windows)"
    ((count == 1)) || fail "$1: $count box windows shown"
    gone_after_leaving "$D"
  else
    fail "$1: no box ($(vantelo_state))"
  fi
}

begin_case "a second start in the same folder"
run_vantelo "$PREFS"
first_pid="$vantelo_pid" first_work="$work"
box_comes_and_goes "the first"
pointer "$corner_x" "$corner_y"
second_start "$first_work"
if [[ "$second_code" == 6 ]] && grep -q "already running" <<<"$second_said"; then
  note "the second said: $second_said"
else
  fail "the second ended with '$second_code', saying '$second_said'"
fi
kill -0 "$first_pid" 2>/dev/null || fail "the first ended"
pointer "$away_x" "$away_y"
box_comes_and_goes "the first, after the second start"
end_case

begin_case "another folder runs beside it"
run_vantelo "$PREFS"
other_pid="$vantelo_pid"
sleep 1
if kill -0 "$other_pid" 2>/dev/null; then
  note "runs beside the first"
else
  wait "$other_pid"
  fail "the start in another folder ended with $? ($(tail -2 "$work/stderr.txt"))"
fi
stop_vantelo
vantelo_pid="$first_pid" work="$first_work"
end_case

begin_case "after the first is killed, a new start in its folder runs"
kill -KILL "$first_pid"
wait "$first_pid" 2>/dev/null
start_in "$first_work"
box_comes_and_goes "the new start"
stop_vantelo
end_case

begin_case "with --settings-folder: one per settings folder, and the installed font"
config="$scratch/config"
mkdir -p "$config/vantelo"
printf '%s' "$PREFS" >"$config/vantelo/prefs.txt"
work="$scratch/elsewhere"
mkdir -p "$work"
start_env=(XDG_CONFIG_HOME="$config")
start_in "$work" --settings-folder
box_comes_and_goes "the first with --settings-folder, no font.dat in the folder"
[[ ! -e "$config/vantelo/font.dat" ]] || fail "a font.dat was put into the settings folder"
mkdir -p "$scratch/another"
second_start "$scratch/another" --settings-folder
start_env=()
[[ "$second_code" == 6 ]] || fail "a second --settings-folder start ended with '$second_code', saying '$second_said'"
kill -0 "$vantelo_pid" 2>/dev/null || fail "the first ended"
stop_vantelo
end_case

begin_case "no font.dat in the working folder: the font beside the program"
work="$scratch/fontless"
mkdir -p "$work"
printf '%s' "$PREFS" >"$work/prefs.txt"
start_in "$work"
box_comes_and_goes "a start without font.dat"
stop_vantelo
end_case

begin_case "no font anywhere: a message and exit code 7"
if [[ -e "$installed_font" ]]; then
  note "skipped: this machine has the default font installed at $installed_font"
else
  mkdir -p "$scratch/bare/bin" "$scratch/bare/work"
  cp "$vantelo" "$scratch/bare/bin/vantelo"
  (cd "$scratch/bare/work" && exec timeout 20 "$scratch/bare/bin/vantelo" 2>"$scratch/bare/said.txt")
  code=$?
  if [[ "$code" == 7 ]] && grep -q "no font" "$scratch/bare/said.txt"; then
    note "said: $(cat "$scratch/bare/said.txt")"
  else
    fail "ended with '$code', saying '$(cat "$scratch/bare/said.txt")'"
  fi
  (($(box_windows) == 0)) || fail "a box window is shown"
fi
end_case

cases_passed
