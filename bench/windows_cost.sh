#!/usr/bin/env bash
# What vantelo.exe costs under Wine on an X server (Xvfb, 1280x800, 24 bits):
#   windows_cost.sh BUILD_FOLDER BOX_LATENCY [SECONDS] [LABEL=ENV...]
# BUILD_FOLDER holds vantelo.exe and its fonts (scripts/build-windows);
# BOX_LATENCY is bench/x11/box_latency from a native build. Each LABEL=ENV
# runs the program once more with the environment setting ENV (e.g.
# directdraw=VANTELO_BACKEND=directdraw; "this=" runs it as it is), one
# after the other on the same server; without any, "window=" and
# "directdraw=VANTELO_BACKEND=directdraw". A further build to compare with
# goes in as LABEL=@FOLDER (its vantelo.exe run as it is).
# For each: wake-ups a second (context switches) and CPU time over SECONDS
# (default 30) with the box hidden and the pointer still (starting halfway
# between two settings checks, which come every 10 s), with the box hidden
# and the pointer moving elsewhere 100 times a second (XTest device motion),
# and with the box shown; counted for the program's own thread (the first
# of its Linux process) and for the whole Linux process, Wine's threads
# included, from /proc/PID/task/*/{status,schedstat}; resident memory
# (VmRSS, VmHWM); and the time from the pointer entering the corner to the
# box on screen (box_latency, 40 entries). The Wine server, a process of its
# own that every Wine call may wake, is measured beside it.
# With WINE_DESKTOP=1 the program runs in a Wine virtual desktop as large as
# the screen (explorer /desktop): there every pixel is a window of Wine's, as
# every pixel is Windows' own on Windows, and Wine sends raw input for the
# pointer anywhere on it; on the bare X root it sends none.
# Uses the Wine prefix of scripts/test-windows. Stops everything it started.
set -euo pipefail
build="$(realpath "$1")"
latency="$(realpath "$2")"
seconds="${3:-30}"
runs=("${@:4}")
((${#runs[@]})) || runs=("window=" "directdraw=VANTELO_BACKEND=directdraw")
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/wine/prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
source "$root/tests/common/script.sh"
source "$root/tests/common/xvfb.sh"
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_started
}
trap cleanup EXIT
start_xvfb 1280x800x24
convert -size "${W}x${H}" gradient:gray20-gray70 "$scratch/desktop.png"
display -window root "$scratch/desktop.png" 2>/dev/null || true
xdotool mousemove $((W / 2)) $((H / 2))
# The Wine server of this prefix (others may run beside it).
our_wineserver() {
  local candidate
  for candidate in $(pgrep -f wineserver); do
    tr '\0' '\n' <"/proc/$candidate/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$candidate" && return
  done
}
# The Wine server and its helpers, up before anything is measured.
wine cmd /c exit >/dev/null 2>&1 || true
server_pid="$(our_wineserver)"

# Counters of one thread folder (/proc/PID/task/TID) or of the process.
switches_of() { awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' "$@" 2>/dev/null || echo 0; }
cpu_of() { awk '{ n += $1 } END { printf "%.0f\n", n }' "$@" 2>/dev/null || echo 0; }
snapshot() {
  main_switches="$(switches_of "/proc/$vpid/task/$vpid/status")"
  main_cpu="$(cpu_of "/proc/$vpid/task/$vpid/schedstat")"
  all_switches="$(switches_of /proc/"$vpid"/task/*/status)"
  all_cpu="$(cpu_of /proc/"$vpid"/task/*/schedstat)"
  server_switches="$( [[ -n "$server_pid" ]] && switches_of "/proc/$server_pid/status" || echo 0)"
  threads="$(ls /proc/"$vpid"/task | wc -l)"
  clock="$(date +%s%N)"
}
measure() {
  snapshot
  local m0="$main_switches" c0="$main_cpu" a0="$all_switches" ac0="$all_cpu" s0="$server_switches" t0="$clock"
  sleep "$seconds"
  snapshot
  awk -v w=$((clock - t0)) -v m=$((main_switches - m0)) -v c=$((main_cpu - c0)) -v a=$((all_switches - a0)) \
    -v ac=$((all_cpu - ac0)) -v s=$((server_switches - s0)) -v t="$threads" \
    'BEGIN { printf "thread %.2f wake-ups/s %.4f%%; process (%d threads) %.2f wake-ups/s %.4f%%; wineserver %.2f wake-ups/s",
             m / (w / 1e9), 100 * c / w, t, a / (w / 1e9), 100 * ac / w, s / (w / 1e9) }'
}
move_elsewhere() {
  local steps=$(((seconds + 2) * 100)) args=()
  for ((i = 0; i < steps; i++)); do
    if ((i % 2)); then args+=(mousemove_relative -- -5 0 sleep 0.01); else args+=(mousemove_relative -- 5 0 sleep 0.01); fi
  done
  xdotool "${args[@]}" &
  mover=$!
  pids+=("$mover")
}

run_one() {
  local label="$1" setting="$2" folder="$build" started
  if [[ "$setting" == @* ]]; then
    folder="$(realpath "${setting#@}")"
    setting=""
  fi
  local run="$scratch/run.$label"
  mkdir -p "$run"
  cp "$folder"/vantelo.exe "$build"/font.dat "$run/"
  xdotool mousemove $((W / 2 - 1)) $((H / 2)) mousemove_relative -- 1 0
  started="$(date +%s%N)"
  local desktop=()
  [[ -z "${WINE_DESKTOP:-}" ]] || desktop=(explorer "/desktop=bench,${W}x${H}")
  (cd "$run" && exec env $setting VANTELO_BENCH_RUN="$run" wine "${desktop[@]}" vantelo.exe >"$run/log" 2>&1) &
  launcher=$!
  pids+=("$launcher")
  # The program's own Linux process: in a virtual desktop a child of
  # explorer's, found by the mark in its environment.
  vpid=""
  for _ in $(seq 100); do
    for candidate in $(pgrep -x vantelo.exe); do
      tr '\0' '\n' <"/proc/$candidate/environ" 2>/dev/null | grep -qx "VANTELO_BENCH_RUN=$run" && vpid="$candidate"
    done
    [[ -n "$vpid" ]] && break
    sleep 0.1
  done
  [[ -n "$vpid" ]] || { echo "$label: vantelo.exe did not start"; return; }
  sleep "$(awk -v s="$started" -v n="$(date +%s%N)" 'BEGIN { w = 5 - (n - s) / 1e9; print (w > 0 ? w : 0) }')"
  echo "$label hidden, still:           $(measure)"
  move_elsewhere
  sleep 1
  echo "$label hidden, moving elsewhere: $(measure)"
  kill "$mover" 2>/dev/null || true
  wait "$mover" 2>/dev/null || true
  xdotool mousemove $((W - 61)) $((H - 10)) mousemove_relative -- 1 0
  sleep 1
  echo "$label shown, still:            $(measure)"
  echo "$label memory:                  $(grep VmRSS "/proc/$vpid/status" | tr -s ' \t' ' '), peak $(grep VmHWM "/proc/$vpid/status" | awk '{print $2, $3}')"
  # The box of the start settings at 1280 x 800: 150 x 21 in corner 3.
  echo "$label latency:                 $("$latency" 150 21 40)"
  kill "$vpid" "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  sleep 1
  wine cmd /c exit >/dev/null 2>&1 || true
  server_pid="$(our_wineserver)"
}

for entry in "${runs[@]}"; do run_one "${entry%%=*}" "${entry#*=}"; done
