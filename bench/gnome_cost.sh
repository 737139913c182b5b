#!/usr/bin/env bash
# What vantelo and its Shell extension cost under GNOME Shell 43 (headless,
# 1280x800, tests/gnome/session.sh):
#   gnome_cost.sh VANTELO FONT.DAT EXTENSION-FOLDER [SECONDS]
# The program: CPU time from /proc over SECONDS (default 60) and its
# wake-ups (context switches, voluntary and not) while the box is hidden
# with the pointer still elsewhere, hidden with the pointer moving
# elsewhere, then shown with the pointer still; resident memory (VmRSS,
# VmHWM). The Shell: its CPU time over SECONDS with the pointer still and
# moving elsewhere, first without the extension (not enabled, no vantelo),
# then with it and vantelo running. The appear latency: from the
# extension's report of the pointer in the watched place to the program's
# Show call, and to the Shell's answer to it, read from dbus-monitor over
# 20 arrivals. Stops everything it started.
set -uo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
extension="$(realpath "$3")"
seconds="${4:-60}"
W=1280
H=800
WALLPAPER='#336699'
source "$(dirname "$0")/../tests/gnome/session.sh"

cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/status"; }
# measure PID: its wake-ups and CPU over SECONDS.
measure() {
  local before after start end wake_before wake_after
  before="$(cpu_ns "$1")"; wake_before="$(switches "$1")"; start="$(date +%s%N)"
  sleep "$seconds"
  after="$(cpu_ns "$1")"; wake_after="$(switches "$1")"; end="$(date +%s%N)"
  awk -v t=$((after - before)) -v w=$((end - start)) -v n=$((wake_after - wake_before)) \
    'BEGIN { printf "%.2f wake-ups/s, %.4f%% of one core (%.4f s CPU over %.1f s)", n / (w / 1e9), 100 * t / w, t / 1e9, w / 1e9 }'
}
# The pointer moving elsewhere, as fast as the Shell's Eval moves it; the
# mover stops itself at the stop file, so no command is cut off.
mover() { while [[ ! -e "$scratch/stop" ]]; do pointer 300 300; pointer 310 305; done; }
measure_moving() {
  rm -f "$scratch/stop"
  mover &
  mover_pid=$!
  pids+=("$mover_pid")
  measure "$1"
  touch "$scratch/stop"
  wait "$mover_pid" 2>/dev/null
}
shell_process() {
  local pid
  for pid in $(processes_of "$runtime"); do [[ "$(cat "/proc/$pid/comm")" == gnome-shell ]] && echo "$pid"; done
}

start_shell "$vantelo"
shell="$(shell_process)"
pointer $((W / 2)) $((H / 2))
sleep 2
echo "Shell, no extension, still:        $(measure "$shell")"
echo "Shell, no extension, moving:       $(measure_moving "$shell")"

shot "$scratch/desktop.png"
run_vantelo ''
sleep 3
vpid="$vantelo_pid"
echo "Shell, extension + vantelo, still: $(measure "$shell")"
echo "Shell, extension + vantelo, moving: $(measure_moving "$shell")"
echo "vantelo hidden, still:             $(measure "$vpid")"
echo "vantelo hidden, moving elsewhere:  $(measure_moving "$vpid")"
show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png" || echo "the box did not show"
sleep 1
echo "vantelo shown, still:              $(measure "$vpid")"
echo "vantelo memory:                    $(grep -E 'VmRSS' "/proc/$vpid/status" | tr -s ' \t' ' '), peak $(grep -E 'VmHWM' "/proc/$vpid/status" | awk '{print $2, $3}')"
pointer $((W / 2)) $((H / 2))
sleep 1

# Appear latency from the bus: the report that the pointer came into the
# watched place (while no box shows), the program's Show call, the Shell's
# answer to that call.
as_user dbus-monitor --session --profile >"$scratch/monitor.txt" 2>&1 &
monitor_pid=$!
pids+=("$monitor_pid")
sleep 1
for _ in $(seq 20); do
  pointer $((W - 1)) $((H - 1))
  sleep 0.5
  pointer $((W / 2)) $((H / 2))
  sleep 0.5
done
kill "$monitor_pid"
wait "$monitor_pid" 2>/dev/null
echo "latency:                           $(awk '
  $1 == "sig" && $NF == "Pointer" { if (!shown && !armed) { t0 = $2; armed = 1 } }
  $1 == "mc" && $NF == "Hide" { shown = 0 }
  $1 == "mc" && $NF == "Show" && armed { if (!shown) { call[n] = $2 - t0; serial[$4 ":" $3] = n; start[n] = t0; n++ } shown = 1; armed = 0 }
  $1 == "mr" && (($5 ":" $6) in serial) { k = serial[$5 ":" $6]; answer[k] = $2 - start[k]; delete serial[$5 ":" $6] }
  function sorted(a, k,   i, j, x) { for (i = 0; i < k; i++) for (j = i + 1; j < k; j++) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x } }
  END {
    if (!n) { print "no arrivals seen"; exit }
    sorted(call, n); sorted(answer, n)
    printf "%d arrivals: report to Show call median %.1f ms, max %.1f ms; to the Shell'"'"'s answer median %.1f ms, max %.1f ms\n",
      n, 1000 * call[int(n / 2)], 1000 * call[n - 1], 1000 * answer[int(n / 2)], 1000 * answer[n - 1]
  }' "$scratch/monitor.txt")"
stop_vantelo
stop_shell
