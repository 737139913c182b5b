# The frame every test script shares. Source it first; it sets
#   scratch  a fresh folder of the script's own, removed on exit
#   pids     the processes the script starts; each is stopped on exit, by its
#            pid, the last started first (clients before their server)
# and gives
#   stop_started       what runs on exit; a script with more to close calls it
#                      from a trap of its own
#   wait_for SECONDS COMMAND...  polls until the command succeeds, at most
#                      SECONDS, instead of sleeping a fixed time.
scratch="$(mktemp -d)"
pids=()

stop_started() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap stop_started EXIT
trap 'exit 130' INT TERM

wait_for() {
  local limit="$1"; shift
  local end=$((SECONDS + limit))
  while ((SECONDS <= end)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
