#!/usr/bin/env bash
# What vantelo costs on an X server (Xvfb, 1280x800, 24 bits):
#   x11_cost.sh VANTELO FONT.DAT BOX_LATENCY IDLE_FLOOR [SECONDS] [PREVIOUS_VANTELO...]
# For each build (this one, and each PREVIOUS_VANTELO given, or those in
# VANTELO_PREVIOUS separated by colons, measured in the same run on the same
# server): wake-ups a second (context switches, from /proc/PID/status) and
# CPU time (from /proc/PID/schedstat; the X server's beside it) over SECONDS (default 30) with the box
# hidden and the pointer still (the window starts halfway between two
# settings checks, which come every 10 s from the start, so it holds
# SECONDS / 10 of them when SECONDS is a multiple of 10), with the box hidden
# and the pointer moving elsewhere 100 times a second (XTest device motion),
# and with the box shown (the pointer still over the uptime in hours, which
# changes every 36 s, then over the tick count); resident memory (VmRSS, VmHWM); the time from the
# pointer entering the corner to the box on screen (bench/x11/box_latency,
# 40 entries after a still spell, and 40 each thrown in at 1, 3 and 6 pixels
# a millisecond). Then, to read the hidden figures against, what a process that
# only sleeps 100 ms at a time costs, with and without a pointer query each
# time (bench/x11/idle_floor). Stops everything it started.
set -euo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
latency="$(realpath "$3")"
floor="$(realpath "$4")"
seconds="${5:-30}"
# The previous builds: the sixth argument on, or VANTELO_PREVIOUS.
previous=()
if (($# > 5)); then
  for build in "${@:6}"; do previous+=("$(realpath "$build")"); done
elif [[ -n "${VANTELO_PREVIOUS:-}" ]]; then
  IFS=: read -r -a given <<<"$VANTELO_PREVIOUS"
  for build in "${given[@]}"; do previous+=("$(realpath "$build")"); done
fi
# Inside a Wayland session vantelo would choose the compositor.
unset WAYLAND_DISPLAY
source "$(dirname "$0")/../tests/common/script.sh"
source "$(dirname "$0")/../tests/common/xvfb.sh"
start_xvfb 1280x800x24
convert -size "${W}x${H}" gradient:gray20-gray70 "$scratch/desktop.png"
display -window root "$scratch/desktop.png" 2>/dev/null || true
xdotool mousemove $((W / 2)) $((H / 2))

cp "$font" "$scratch/font.dat"
# CPU time in nanoseconds: the first field of schedstat (utime and stime in
# /proc/PID/stat count whole clock ticks, too coarse for an idle process);
# the X server's too, which does the waiting and draws the box.
cpu_ns() { awk '{print $1}' "/proc/$vpid/schedstat"; }
server_ns() { awk '{print $1}' "/proc/$xvfb_pid/schedstat"; }
# Context switches: all, and the voluntary ones (the process slept).
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$vpid/status"; }
voluntary() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$vpid/status"; }
measure() {
  local before after start end wakes_before wakes_after slept_before slept_after server_before server_after
  before="$(cpu_ns)"; wakes_before="$(switches)"; slept_before="$(voluntary)"; start="$(date +%s%N)"
  server_before="$(server_ns)"
  sleep "$seconds"
  after="$(cpu_ns)"; wakes_after="$(switches)"; slept_after="$(voluntary)"; end="$(date +%s%N)"
  server_after="$(server_ns)"
  awk -v t=$((after - before)) -v w=$((end - start)) -v n=$((wakes_after - wakes_before)) \
    -v v=$((slept_after - slept_before)) -v s=$((server_after - server_before)) \
    'BEGIN { printf "%.2f wake-ups/s, %.4f%% of one core (%.4f s CPU over %.1f s; %d switches, %d voluntary); X server %.4f%%", n / (w / 1e9), 100 * t / w, t / 1e9, w / 1e9, n, v, 100 * s / w }'
}
# Device motion 100 times a second, back and forth across the screen's
# middle, far from the corner, for as long as the measurement lasts.
move_elsewhere() {
  local steps=$(((seconds + 2) * 100)) args=()
  for ((i = 0; i < steps; i++)); do
    if ((i % 2)); then args+=(mousemove_relative -- -5 0 sleep 0.01); else args+=(mousemove_relative -- 5 0 sleep 0.01); fi
  done
  xdotool "${args[@]}" &
  mover=$!
  pids+=("$mover")
}

run_build() {
  local build="$1" label="$2" started
  xdotool mousemove $((W / 2 - 1)) $((H / 2)) mousemove_relative -- 1 0
  started="$(date +%s%N)"
  (cd "$scratch" && exec "$build") &
  vpid=$!
  pids+=("$vpid")
  # Halfway between the first two settings checks (the first is at start-up).
  sleep "$(awk -v s="$started" -v n="$(date +%s%N)" 'BEGIN { w = 5 - (n - s) / 1e9; print (w > 0 ? w : 0) }')"
  local checks=""
  ((seconds % 10 == 0)) && checks=" [$((seconds / 10)) settings checks]"
  echo "$label hidden, still:          $(measure)$checks"
  move_elsewhere
  sleep 1
  echo "$label hidden, moving elsewhere: $(measure)"
  kill "$mover" 2>/dev/null || true; wait "$mover" 2>/dev/null || true
  xdotool mousemove $((W - 61)) $((H - 10)) mousemove_relative -- 1 0
  sleep 1
  echo "$label shown, uptime in hours: $(measure)"
  # Further in, over the tick count, which changes every millisecond.
  xdotool mousemove $((W - 91)) $((H - 10))
  sleep 1
  echo "$label shown, tick count:     $(measure)"
  echo "$label memory:                 $(grep -E 'VmRSS' "/proc/$vpid/status" | tr -s ' \t' ' '), peak $(grep -E 'VmHWM' "/proc/$vpid/status" | awk '{print $2, $3}')"
  read -r _ left top right bottom < <(cd "$scratch" && "$build" --box "0,0,$W,$H")
  "$latency" $((right - left)) $((bottom - top)) 40 1 3 6 | sed "s/^/$label latency, /"
  kill "$vpid" 2>/dev/null || true; wait "$vpid" 2>/dev/null || true
}

echo "this build:  $vantelo"
n=0
for build in "${previous[@]}"; do echo "previous $((++n)):  $build"; done
run_build "$vantelo" "this build:"
n=0
for build in "${previous[@]}"; do run_build "$build" "previous $((++n)):"; done
echo "idle floor:      $("$floor" 10)"
