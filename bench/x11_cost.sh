#!/usr/bin/env bash
# What vantelo costs on an X server (Xvfb, 1280x800, 24 bits):
#   x11_cost.sh VANTELO FONT.DAT BOX_LATENCY IDLE_FLOOR [SECONDS]
# CPU time of the process from /proc over SECONDS (default 30) while the box
# is hidden, then while it is shown with the pointer still; resident memory
# (VmRSS, VmHWM); the time from the pointer entering the corner to the box on
# screen (bench/x11/box_latency); and, to read the hidden figure against, what
# a process that only sleeps 100 ms at a time costs, with and without a
# pointer query each time (bench/x11/idle_floor). Stops everything it started.
set -euo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
latency="$(realpath "$3")"
floor="$(realpath "$4")"
seconds="${5:-30}"
# Inside a Wayland session vantelo would choose the compositor.
unset WAYLAND_DISPLAY
scratch="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

W=1280 H=800
Xvfb -displayfd 3 -screen 0 "${W}x${H}x24" -nolisten tcp -noreset 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$scratch/display")"
convert -size "${W}x${H}" gradient:gray20-gray70 "$scratch/desktop.png"
display -window root "$scratch/desktop.png" 2>/dev/null || true
xdotool mousemove $((W / 2)) $((H / 2))

cp "$font" "$scratch/font.dat"
(cd "$scratch" && exec "$vantelo") &
vpid=$!
pids+=("$vpid")
# CPU time in nanoseconds: the first field of schedstat (utime and stime in
# /proc/PID/stat count whole clock ticks, too coarse for an idle process).
cpu_ns() { awk '{print $1}' "/proc/$vpid/schedstat"; }
measure() {
  local before after start end
  before="$(cpu_ns)"; start="$(date +%s%N)"
  sleep "$seconds"
  after="$(cpu_ns)"; end="$(date +%s%N)"
  awk -v t=$((after - before)) -v w=$((end - start)) \
    'BEGIN { printf "%.3f%% of one core (%.3f s CPU over %.1f s)", 100 * t / w, t / 1e9, w / 1e9 }'
}

sleep 2
echo "hidden:          $(measure)"
xdotool mousemove $((W - 60)) $((H - 10))
sleep 1
echo "shown, still:    $(measure)"
echo "memory:          $(grep -E 'VmRSS' "/proc/$vpid/status" | tr -s ' \t' ' '), peak $(grep -E 'VmHWM' "/proc/$vpid/status" | awk '{print $2, $3}')"
font_height="$(python3 "$(dirname "$0")/../scripts/font-height" "$font")"
echo "latency:         $("$latency" 150 $((font_height + 6)) 40)"
stop_vantelo_first() { kill "$vpid" 2>/dev/null || true; wait "$vpid" 2>/dev/null || true; }
stop_vantelo_first
echo "idle floor:      $("$floor" 10)"
