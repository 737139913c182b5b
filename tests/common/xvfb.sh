# An X server for a test script, and the pointer moved on it as a user would.
# Source it from a bash script that has
#   scratch  a folder of its own for the server's files
#   pids     an array of the processes to stop on exit (the server is added)
#
# start_xvfb WxHxDEPTH [XVFB-OPTION...]: a fresh Xvfb on a display number the
#   server picks; sets DISPLAY, xvfb_pid, W and H. Ends the script when the
#   server does not start within 10 s.
# stop_xvfb: stops that server, by its pid.
# move_pointer X Y: the pointer to X Y as a device moves it. A hidden vantelo
#   that waits on XInput raw motion sleeps until a device moves the pointer;
#   a warp, which is what "xdotool mousemove X Y" does, makes no such event
#   and is noticed only at its next due wake (the server's idle counter,
#   the other wait, counts warps too). So the warp goes one pixel short and
#   a relative step through XTest covers the last pixel.

start_xvfb() {
  local screen="$1"; shift
  local fd_file="$scratch/display.$RANDOM"
  Xvfb -displayfd 3 -screen 0 "$screen" "$@" -nolisten tcp -noreset 3>"$fd_file" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  local n=""
  for _ in $(seq 100); do
    n="$(cat "$fd_file" 2>/dev/null)"
    [[ -n "$n" ]] && break
    sleep 0.1
  done
  [[ -n "$n" ]] || { echo "Xvfb did not start: $(cat "$scratch/xvfb.log")"; exit 1; }
  export DISPLAY=":$n"
  W="${screen%%x*}"
  local rest="${screen#*x}"
  H="${rest%%x*}"
}

stop_xvfb() { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }

move_pointer() {
  local x="$1" y="$2" step=1
  ((x == 0)) && step=-1
  command xdotool mousemove $((x - step)) "$y" mousemove_relative -- "$step" 0
}
