#!/usr/bin/env bash
# What vantelo costs on a Wayland compositor (headless sway, or KDE's KWin
# run virtual, 1280x800):
#   wayland_cost.sh VANTELO FONT.DAT POINTER_DEVICE [SECONDS]
#   wayland_cost.sh --kwin VANTELO FONT.DAT KWIN_POINTER [SECONDS]
# CPU time of the process from /proc over SECONDS (default 30) and its
# wake-ups (context switches, voluntary and not) while the box is hidden with the
# pointer still elsewhere, hidden with the pointer moving elsewhere, then
# while it is shown with the pointer still;
# resident memory (VmRSS, VmHWM); and the appear latency: from the pointer's
# arrival over the watching strip (the compositor's enter event) to the
# box's first buffer committed, read from the protocol log of a second run
# (WAYLAND_DEBUG), over 20 arrivals. On KWin vantelo has a desktop entry
# that lets it read the desktop under the box through KWin's screenshot
# service, so the appearance includes that read. Stops everything it
# started.
set -uo pipefail
compositor=sway
if [[ "${1:-}" == --kwin ]]; then
  compositor=kwin
  shift
fi
vantelo="$(realpath "$1")"
font="$(realpath "$2")"
pointer_device="$(realpath "$3")"
kwin_pointer="$pointer_device"
seconds="${4:-30}"
W=1280
H=800
WALLPAPER='#336699'
if [[ "$compositor" == kwin ]]; then
  source "$(dirname "$0")/../tests/wayland/kwin_session.sh"
  screenshot_programs=("$vantelo")
  start_kwin
else
  source "$(dirname "$0")/../tests/wayland/session.sh"
  start_sway ""
fi
shot "$scratch/desktop.png"
pointer $((W / 2)) $((H / 2))
run_vantelo ''
sleep 2
vpid="$vantelo_pid"
cpu_ns() { awk '{print $1}' "/proc/$vpid/schedstat"; }
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$vpid/status"; }
measure() {
  local before after start end wake_before wake_after
  before="$(cpu_ns)"; wake_before="$(switches)"; start="$(date +%s%N)"
  sleep "$seconds"
  after="$(cpu_ns)"; wake_after="$(switches)"; end="$(date +%s%N)"
  awk -v t=$((after - before)) -v w=$((end - start)) -v n=$((wake_after - wake_before)) \
    'BEGIN { printf "%.2f wake-ups/s, %.4f%% of one core (%.4f s CPU over %.1f s)", n / (w / 1e9), 100 * t / w, t / 1e9, w / 1e9 }'
}
echo "hidden:          $(measure)"
# The pointer moving elsewhere, as fast as the compositor's command moves it: a Wayland
# program hears of the pointer only over its own surfaces.
# The mover stops itself at the stop file, so no command is cut off.
mover() { while [[ ! -e "$scratch/stop" ]]; do pointer 300 300; pointer 310 305; done; }
mover &
mover_pid=$!
pids+=("$mover_pid")
echo "hidden, moving:  $(measure)"
touch "$scratch/stop"
wait "$mover_pid" 2>/dev/null
show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png" || echo "the box did not show"
sleep 1
echo "shown, still:    $(measure)"
echo "memory:          $(grep -E 'VmRSS' "/proc/$vpid/status" | tr -s ' \t' ' '), peak $(grep -E 'VmHWM' "/proc/$vpid/status" | awk '{print $2, $3}')"
stop_vantelo

# Appear latency from the protocol log: each enter on a surface while no box
# exists, to the first attach after the box's layer surface is made.
run_vantelo '' WAYLAND_DEBUG=1
sleep 2
for _ in $(seq 20); do
  pointer $((W / 2)) $((H / 2))
  sleep 0.4
  pointer $((W - 1)) $((H - 1))
  sleep 0.4
done
stop_vantelo
echo "latency:         $(awk '
  /wl_pointer@[0-9]+\.enter\(/ { if (!box) { t0 = substr($1, 2) + 0; armed = 1 } }
  /get_layer_surface\(.*"vantelo"\)/ { box = 1; made = 1 }
  /zwlr_layer_surface_v1@[0-9]+\.destroy\(\)/ { }
  /wl_surface@[0-9]+\.destroy\(\)/ { box = 0 }
  /wl_surface@[0-9]+\.attach\(wl_buffer/ { if (armed && made) { d[n++] = substr($1, 2) - t0; armed = 0; made = 0 } }
  END {
    if (!n) { print "no arrivals seen"; exit }
    for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (d[j] < d[i]) { x = d[i]; d[i] = d[j]; d[j] = x }
    printf "%d arrivals: median %.1f ms, max %.1f ms (enter to first box buffer)\n", n, d[int(n / 2)], d[n - 1]
  }' "$work/stderr.txt")"
if [[ "$compositor" == kwin ]]; then stop_kwin; else stop_sway; fi
