#!/usr/bin/env bash
# What vantelo costs on an X server (Xvfb, 1280x800, 24 bits):
#   x11_cost.sh VANTELO FONT.DAT BOX_LATENCY IDLE_FLOOR [SECONDS]
# CPU time of the process from /proc over SECONDS (default 30) while the box
# is hidden, then while it is shown with the pointer still; resident memory
# (VmRSS, VmHWM); the time from the pointer entering the corner to the box on
# screen (bench/x11/box_latency); and, to read the hidden figure against, what
# a process that only sleeps 100 ms at a time costs, with and without a
# pointer query each time (bench/x11/idle_floor). Stops everything it started.
#
# With VANTELO_PREVIOUS set to another build's vantelo, that build is
# measured in the same run, on the same server, one process at a time: the
# CPU figures in three rounds of SECONDS / 3 each, the builds taking turns
# within each round so that both meet the same load, each build's figure the
# median of its rounds (all three shown); memory and latency one after the
# other.
set -euo pipefail
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
latency="$(realpath "$3")"
floor="$(realpath "$4")"
seconds="${5:-30}"
previous="${VANTELO_PREVIOUS:+$(realpath "$VANTELO_PREVIOUS")}"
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

builds=(now)
binary_now="$vantelo"
if [[ -n "$previous" ]]; then
  builds+=(previous)
  binary_previous="$previous"
fi

# start BUILD: runs that build's vantelo in the scratch folder; sets vpid.
start() {
  local binary="binary_$1"
  (cd "$scratch" && exec "${!binary}") &
  vpid=$!
  pids+=("$vpid")
  sleep 2
}
stop() { kill "$vpid" 2>/dev/null || true; wait "$vpid" 2>/dev/null || true; }

# CPU time in nanoseconds: the first field of schedstat (utime and stime in
# /proc/PID/stat count whole clock ticks, too coarse for an idle process).
cpu_ns() { awk '{print $1}' "/proc/$vpid/schedstat"; }
# The share of one core the process takes over the seconds given.
cpu_share() {
  local before after start end
  before="$(cpu_ns)"; start="$(date +%s%N)"
  sleep "$1"
  after="$(cpu_ns)"; end="$(date +%s%N)"
  awk -v t=$((after - before)) -v w=$((end - start)) 'BEGIN { printf "%.3f", 100 * t / w }'
}
label() { printf '%-9s' "$1:"; }
rounds=3
round_seconds="$(awk -v s="$seconds" -v r=$rounds 'BEGIN { print s / r }')"
# cpu_rounds STATE: each build's share in each round, then the medians.
cpu_rounds() {
  local state="$1" build r
  declare -A shares=()
  for ((r = 0; r < rounds; r++)); do
    for build in "${builds[@]}"; do
      start "$build"
      if [[ "$state" == shown ]]; then
        xdotool mousemove $((W - 60)) $((H - 10))
        sleep 1
      fi
      shares[$build]+="$(cpu_share "$round_seconds") "
      if [[ "$state" == shown ]]; then
        if ((r == rounds - 1)); then
          echo "memory        $(label "$build") $(grep -E 'VmRSS' "/proc/$vpid/status" | tr -s ' \t' ' '), peak $(grep -E 'VmHWM' "/proc/$vpid/status" | awk '{print $2, $3}')"
        fi
        xdotool mousemove $((W / 2)) $((H / 2))
        sleep 0.5  # the box goes before the process does
      fi
      stop
    done
  done
  for build in "${builds[@]}"; do
    echo "$state$(printf '%*s' $((14 - ${#state})) '')$(label "$build") $(echo "${shares[$build]}" | tr ' ' '\n' | grep . | sort -n |
      awk '{ v[NR] = $1 } END { printf "%.3f%% of one core (median; rounds of %s s: ", v[int((NR + 1) / 2)], "'"$round_seconds"'";
             for (i = 1; i <= NR; i++) printf "%s%s", v[i], i < NR ? ", " : ")" }')"
  done
}

cpu_rounds hidden
cpu_rounds shown
# The box's size, from this build's own placement (both builds read the same
# font and no prefs.txt).
read -r _ left top right bottom < <(cd "$scratch" && "$vantelo" --box "0,0,$W,$H")
for build in "${builds[@]}"; do
  start "$build"
  echo "latency       $(label "$build") $("$latency" $((right - left)) $((bottom - top)) 40)"
  stop
done
echo "idle floor:   $("$floor" 10)"
