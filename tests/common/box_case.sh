# The frame of an end-to-end case, the same on every display system: a
# vantelo of its own, the pointer brings the box, the case's check, the
# pointer leaves, the screen must be as before, the program is stopped.
# Source it after script.sh. The script sets
#   vantelo, font    the program and its font.dat; with scaled_fonts set the
#                    font-NNN.dat beside font.dat are copied too
#   away_x, away_y   a place for the pointer away from every box
#   as_user_command  (optional) an array: the command that runs vantelo as
#                    another user, whose id (user_id) then owns its folder
# and defines the display system's hooks:
#   shot FILE        the screen into FILE
#   pointer X Y      the pointer to X Y, as a user moves it
#   same_image A B   two shots alike, pixel for pixel
#   show_at X Y SHOWN DESKTOP
#                    the pointer to X Y until the box shows, its shot then
#                    in SHOWN; fails when it does not come
#   desktop_at_start DESKTOP (optional)
#                    run as each case begins: where the desktop changes
#                    from case to case, the shot of it before vantelo starts
#   display_state    (optional) added to the message about a missing box:
#                    whether the server or compositor still runs, say
#
# run_vantelo PREFS [ENV...]: vantelo in a fresh folder ($work) holding the
#   font and, when PREFS is not empty, prefs.txt; ENV (NAME=VALUE) added to
#   its environment. Sets vantelo_pid; stop_vantelo [SIGNAL] stops it.
# wait_vantelo_exit SECONDS: waits that long at most for vantelo to end, and
#   sets code to its exit status (empty while it runs).
# box_case NAME PREFS X Y DESKTOP CHECK [ENV...]: a case: the pointer at X Y
#   must bring the box, whose shot is then in $shown for the function CHECK
#   to judge; then the pointer leaves and the screen must be DESKTOP again.
#   Set before the call (box_before=F box_after=G box_case ...), F runs before
#   vantelo starts and G after the screen was compared.
# gone_after_leaving DESKTOP: the pointer away, and the screen must be
#   DESKTOP again.
# wait_shot FILE CONDITION...: shots into FILE until the condition holds.
# It brings tests/common/pictures.sh.
source "$(dirname "${BASH_SOURCE[0]}")/pictures.sh"

run_vantelo() {
  work="$scratch/work.$RANDOM"
  mkdir -p "$work"
  cp "$font" "$work/font.dat"
  [[ -n "${scaled_fonts:-}" ]] && cp "$(dirname "$font")"/font-*.dat "$work/"
  [[ -n "$1" ]] && printf '%s' "$1" >"$work/prefs.txt"
  [[ -n "${user_id:-}" ]] && chown -R "$user_id" "$work"
  shift
  (cd "$work" && exec env "$@" ${as_user_command[@]+"${as_user_command[@]}"} "$vantelo" 2>"$work/stderr.txt") &
  vantelo_pid=$!
  pids+=("$vantelo_pid")
}

stop_vantelo() { kill ${1:-} "$vantelo_pid" 2>/dev/null; wait "$vantelo_pid" 2>/dev/null; }

vantelo_ended() { ! kill -0 "$vantelo_pid" 2>/dev/null; }
wait_vantelo_exit() {
  code=""
  wait_for "$1" vantelo_ended || return 1
  wait "$vantelo_pid"
  code=$?
}

# Whether vantelo still runs, and the end of what it said: for a missing box.
vantelo_state() {
  kill -0 "$vantelo_pid" 2>/dev/null && echo -n "vantelo running" || echo -n "vantelo ended"
  if declare -F display_state >/dev/null; then display_state; fi
  echo "; stderr: $(tail -3 "$work/stderr.txt")"
}

wait_shot() {
  local file="$1"
  shift
  for _ in $(seq 50); do
    shot "$file" && "$@" && return 0
    sleep 0.1
  done
  return 1
}
equals() { same_image "$2" "$1"; }
differs_from() { ! same_image "$2" "$1"; }

gone_after_leaving() {
  local gone="$scratch/gone.${1##*.}"
  pointer "$away_x" "$away_y"
  wait_shot "$gone" equals "$1" "$gone" ||
    fail "screen not as before after the pointer left: $(changed_area "$1" "$gone")"
}

box_case() {
  local name="$1" prefs="$2" x="$3" y="$4" desktop="$5" check="$6"
  shift 6
  begin_case "$name"
  if declare -F desktop_at_start >/dev/null; then desktop_at_start "$desktop"; fi
  [[ -z "${box_before:-}" ]] || "$box_before"
  run_vantelo "$prefs" "$@"
  shown="$scratch/shown.${desktop##*.}"
  if show_at "$x" "$y" "$shown" "$desktop"; then
    "$check"
    gone_after_leaving "$desktop"
    [[ -z "${box_after:-}" ]] || "$box_after"
  else
    fail "no box with the pointer at $x $y ($(vantelo_state))"
  fi
  stop_vantelo
  end_case
}
