# The frame every test script shares. Source it first; it sets
#   scratch  a fresh folder of the script's own, removed on exit (kept, and
#            named, when KEEP_SCRATCH is set: for a look at a failure)
#   pids     the processes the script starts; each is stopped on exit, by its
#            pid, the last started first (clients before their server)
# and gives
#   stop_started       what runs on exit; a script with more to close calls it
#                      from a trap of its own
#   wait_for SECONDS COMMAND...  polls every tenth of a second until the
#                      command succeeds, for SECONDS at most on the clock
#                      (however long each try takes), instead of sleeping a
#                      fixed time
#   need_tools TOOL... ends the script, failed, naming the first tool that is
#                      not installed (each comes with scripts/packages)
#   ok MESSAGE..., fail MESSAGE...
#                      for a script of checks, not cases: a check passed,
#                      a check failed (counted in failures)
#   begin_case NAME, fail MESSAGE..., note MESSAGE..., end_case, cases_passed
#                      for a script of named cases: a case fails on any
#                      fail between its begin and its end (a fail outside
#                      every case fails the script), and the script
#                      ends with cases_passed, which says how many passed
#                      and fails when one did not. Before a case is counted,
#                      end_case runs the script's case_checks when it has
#                      one (a check that the server or compositor under test
#                      still runs, say). A case_label set by the script goes
#                      before every case name it prints.
scratch="$(mktemp -d)"
pids=()

stop_started() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [[ -n "${KEEP_SCRATCH:-}" ]]; then echo "scratch kept: $scratch"; else rm -rf "$scratch"; fi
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

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages)"; exit 1; }
  done
}

failures=0
cases=0
passed=0
case_name=""
begin_case() { case_name="$1"; case_ok=1; cases=$((cases + 1)); case_started=$SECONDS; }
fail() {
  if [[ -n "$case_name" ]]; then
    echo "FAIL [${case_label:+$case_label: }$case_name]: $*"
    case_ok=0
  else
    echo "FAIL: $*"
    failures=$((failures + 1))
  fi
}
ok() { echo "ok   $*"; }
note() { echo "     $*"; }
end_case() {
  if declare -F case_checks >/dev/null; then case_checks; fi
  if ((case_ok)); then
    echo "ok   [${case_label:+$case_label: }$case_name] ($((SECONDS - case_started)) s)"
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
  fi
  case_name=""
}
cases_passed() {
  echo "$passed of $cases cases passed"
  ((failures == 0))
}
