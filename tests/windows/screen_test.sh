#!/usr/bin/env bash
# vantelo.exe (made by scripts/build-windows) under Wine on virtual X
# servers (Xvfb), in the Wine prefix scripts/test-windows made:
#   screen_test.sh BUILD_FOLDER
#   - at 24 bits, with the box in its window and with the DirectDraw way
#     (VANTELO_BACKEND=directdraw): with the pointer moved into corner 3
#     the box shows pixels of the text colour and its reading keeps
#     changing, and with the pointer moved away the screen is back byte for
#     byte;
#   - over a test window (tests/windows/test_window.cpp, built beside the
#     unit tests): the window repainted in another colour while the box
#     shows is all that colour once the box has gone (no stale pixels put
#     back); a click on the box reaches that window, which keeps the
#     activation and the focus;
#   - vantelo.exe killed (SIGKILL to its Wine process) while the box shows
#     leaves no pixel of it;
#   - vantelo.exe --version prints its version; with --settings-folder it
#     makes %APPDATA%\Vantelo when missing, and works there: the box in
#     the colour of the prefs.txt there, which it completes, and none
#     written in the folder it was started in;
#   - a second vantelo.exe in the same folder shows the "already running"
#     message and, once it is closed, ends with exit code 6, while the
#     first still shows its box;
#   - with Wine's screen at 192 dpi (the LogPixels value, as Windows' 200 %
#     display scaling): the box, in the boxed look, is 300 pixels wide in
#     corner 3, drawn with font-200.dat, and the screen is back byte for
#     byte after it;
#   - on a 16-bit screen: once the pointer reaches the corner the error
#     message box shows, and closing it (Return) ends the program with exit
#     code 1.
# Wine cannot pass the state of keys and mouse buttons through to
# GetAsyncKeyState here (the X server delivers them to no Wine window), so
# the close box and the PHT export key are not driven; the popup tests on
# the simulated platform cover them. Wine learns the pointer's place only
# from the X server's motion events, so a pointer that rests where it was
# when the program started is not seen there: the pointer comes after Wine
# has started, and is nudged inside the corner now and then, as a device
# moves it (move_pointer), which the hidden program's raw input sees.
# Everything started here is stopped on exit.
set -uo pipefail
build="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/wine/prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
source "$root/tests/common/script.sh"
source "$root/tests/common/xvfb.sh"
source "$root/tests/common/pictures.sh"
need_tools wine wineserver Xvfb xdotool import convert
cleanup() {
  wineserver -k 2>/dev/null
  stop_started
}
trap cleanup EXIT

# The test window's rectangle, under corner 3 of the 800 x 600 screen, and
# the box's place there in the start settings.
window_rect=(500 450 800 600)
box_area=(650 560 150 40)

# start_exe NAME DEPTH [PREFS]: vantelo.exe with its fonts (and PREFS as its
# prefs.txt; without one, the start settings: corner 3, text 80FFC0 in
# Lighten) in a fresh folder, on a new 800 x 600 Xvfb of DEPTH bits, the
# pointer in the middle; NAME names its log. With `beneath` set, the test
# window is started first and shows under the corner. VANTELO_BACKEND, when
# set, goes to the program, and so do the words of exe_args.
start_exe() {
  start_xvfb "800x600x$2" -br
  run="$scratch/run.$1"
  mkdir -p "$run"
  cp "$build"/vantelo.exe "$build"/font.dat "$build"/font-*.dat "$run/"
  [[ -z "${3:-}" ]] || printf '%s' "$3" >"$run/prefs.txt"
  [[ -z "${beneath:-}" ]] || start_window
  xdotool mousemove 400 300
  screen_shot "$scratch/before.ppm"
  (cd "$run" && exec wine vantelo.exe ${exe_args:-} >"$scratch/vantelo-$1.log" 2>&1) &
  program=$!
  pids+=("$program")
  sleep 5
}
stop_exe() {
  kill "$program" 2>/dev/null
  wineserver -k 2>/dev/null
  wait "$program" 2>/dev/null
  stop_xvfb
}
start_window() {
  window_log="$run/window.log"
  (cd "$run" && exec wine "$build/tests/test_window.exe" "${window_rect[@]}" >"$window_log" 2>&1) &
  pids+=("$!")
  wait_for 30 grep -qs '^ready' "$window_log" || fail "the test window did not start: $(cat "$window_log")"
  note "test window: $(head -n 1 "$window_log")"
}
# The pointer into the corner every eighth try.
nudge() { ((${1} % 8 == 1)) && move_pointer 799 599; }

screen_shot() { import -window root -depth 8 "$1"; }
restored() { screen_shot "$scratch/after.ppm" && cmp -s "$scratch/before.ppm" "$scratch/after.ppm"; }
# After the pointer leaves, the screen as before, byte for byte.
back_after_leaving() {
  move_pointer 400 300
  if wait_for 10 restored; then note "screen restored byte for byte"; else fail "the screen was not restored byte for byte"; fi
}
# Pixels of the text colour in the box's place; over the test window, whose
# colour the Lighten look mixes into the text, every pixel there not of the
# window's colour.
text_count() {
  if [[ -n "${window_colour:-}" ]]; then
    echo $((box_area[2] * box_area[3] - $(colour_count "$1" "${box_area[@]}" "$window_colour")))
  else
    colour_count "$1" "${box_area[@]}" '#80FFC0'
  fi
}
# Waits up to 30 s, nudging the pointer into the corner, for the box in the
# text colour; 0 when it shows (shown.ppm), else 1. The program must run.
wait_for_box() {
  text_pixels=0
  for i in $(seq 60); do
    kill -0 "$program" 2>/dev/null || { cat "$scratch"/vantelo-*.log; fail "vantelo.exe ended"; return 1; }
    nudge "$i"
    sleep 0.5
    screen_shot "$scratch/shown.ppm"
    text_pixels="$(text_count "$scratch/shown.ppm")"
    ((text_pixels > 20)) && return 0
  done
  fail "no popup with the text colour in corner 3"
  return 1
}

for way in window directdraw; do
  begin_case "24 bits, $way: the box in corner 3, its reading changing, the screen restored"
  [[ "$way" == directdraw ]] && export VANTELO_BACKEND=directdraw
  start_exe "24-$way" 24
  if wait_for_box; then
    note "text-colour pixels in the box: $text_pixels"
    # The reading is redrawn on every pass: with the pointer at rest the
    # milliseconds still move on screen.
    sleep 1
    screen_shot "$scratch/later.ppm"
    cmp -s "$scratch/shown.ppm" "$scratch/later.ppm" && fail "the reading does not change while the pointer rests"
    back_after_leaving
  fi
  stop_exe
  unset VANTELO_BACKEND
  end_case
done

begin_case "over a test window: repainted beneath the box, no stale pixel after; a click goes through, the focus stays"
beneath=1 start_exe beneath 24
window_colour='#3050A0'
if wait_for_box; then
  touch "$run/next-colour"
  wait_for 10 grep -q '^colour 1' "$window_log" || fail "the test window did not repaint"
  window_colour='#A05030'
  sleep 0.5
  # A click on the box, away from its close strip.
  xdotool mousemove 700 590
  sleep 0.5
  screen_shot "$scratch/clicked.ppm"
  (($(text_count "$scratch/clicked.ppm") > 20)) || fail "the box went when the pointer moved across it"
  xdotool click 1
  wait_for 5 grep -q '^click' "$window_log" || fail "the click on the box did not reach the test window"
  # Wine's console ends lines in CR LF.
  grep '^click' "$window_log" | tr -d '\r' | grep -qx 'click 700 590 1' || fail "the click: $(grep '^click' "$window_log")"
  grep -q '^deactivated' "$window_log" && fail "the test window lost the activation"
  note "the test window says: $(tr -d '\r' <"$window_log" | tr '\n' ';')"
  # The box goes; the window's new colour everywhere it lies.
  move_pointer 400 300
  stale_pixels() {
    screen_shot "$scratch/after.ppm"
    stale=$((300 * 150 - $(colour_count "$scratch/after.ppm" 500 450 300 150 '#A05030')))
    ((stale == 0))
  }
  if wait_for 10 stale_pixels; then note "0 stale pixels"; else fail "$stale pixels not in the test window's new colour after the box went"; fi
fi
stop_exe
unset window_colour
end_case

begin_case "killed while shown (SIGKILL): no pixel of the box stays"
start_exe kill 24
if wait_for_box; then
  kill -9 "$program"
  wait "$program" 2>/dev/null
  box_gone() {
    screen_shot "$scratch/after.ppm"
    left_pixels="$(convert "$scratch/before.ppm" "$scratch/after.ppm" -compose difference -composite -threshold 0 \
      -format '%[fx:round(mean*w*h)]' info:)"
    ((left_pixels == 0))
  }
  if wait_for 10 box_gone; then note "0 box pixels after the kill"; else fail "$left_pixels box pixels left on the screen after the kill"; fi
fi
stop_exe
end_case

begin_case "--version prints; --settings-folder makes %APPDATA%\\Vantelo and works there"
version="$(timeout 20 wine "$build/vantelo.exe" --version 2>&1 | tr -d '\r' | head -n 1)"
[[ "$version" =~ ^vantelo\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
note "--version: $version"
settings="$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')\\Vantelo" 2>/dev/null)"
if [[ -z "$settings" || "$settings" != */Vantelo ]]; then
  fail "no path for %APPDATA%\\Vantelo: '$settings'"
else
  rm -rf "$settings"
  timeout 20 wine "$build/vantelo.exe" --settings-folder --box 0,0,800,600 >"$scratch/box.txt" 2>&1
  grep -q '^box ' "$scratch/box.txt" || fail "--settings-folder --box printed: $(cat "$scratch/box.txt")"
  [[ -d "$settings" ]] && note "$settings made" || fail "$settings was not made"
  mkdir -p "$settings"
  printf 'Text colour (RRGGBB): 00FF00\r\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): S\r\n' >"$settings/prefs.txt"
  # The Wine session those commands began is tied to no screen: end it, so
  # that the program's begins on the case's own.
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  exe_args=--settings-folder start_exe settings 24
  text_pixels=0
  for i in $(seq 60); do
    kill -0 "$program" 2>/dev/null || { fail "vantelo.exe ended: $(cat "$scratch/vantelo-settings.log")"; break; }
    nudge "$i"
    sleep 0.5
    screen_shot "$scratch/shown.ppm"
    text_pixels="$(colour_count "$scratch/shown.ppm" "${box_area[@]}" '#00FF00' 2)"
    ((text_pixels > 20)) && break
  done
  ((text_pixels > 20)) && note "green text pixels: $text_pixels" || fail "no box in the settings folder's colour"
  grep -qs '^Corner number' "$settings/prefs.txt" || fail "the settings folder's prefs.txt was not completed"
  [[ ! -e "$run/prefs.txt" ]] || fail "prefs.txt written in the folder it was started in"
  stop_exe
  rm -rf "$settings"
fi
end_case

begin_case "a second vantelo.exe in the same folder: its message, exit code 6; the first still shows the box"
start_exe first 24
if wait_for_box; then
  (cd "$run" && exec wine vantelo.exe >"$scratch/vantelo-second.log" 2>&1) &
  second=$!
  pids+=("$second")
  message=""
  wait_for 30 bash -c "xdotool search --name '^Error\$' >/dev/null 2>&1" && message="$(xdotool search --name '^Error$' | head -n 1)"
  if [[ -z "$message" ]]; then
    fail "the second start showed no message"
  else
    screen_shot "$scratch/both.ppm"
    (($(text_count "$scratch/both.ppm") > 20)) || fail "the first program's box went while the second started"
    note "message: $(xdotool getwindowname "$message")"
    xdotool windowfocus --sync "$message" 2>/dev/null || xdotool windowfocus "$message"
    xdotool key Return
    if wait_for 10 bash -c "! kill -0 $second 2>/dev/null"; then
      wait "$second"
      status=$?
      [[ "$status" == 6 ]] || fail "the second start ended with exit code $status, not 6"
    else
      fail "the second start still runs after its message was closed"
    fi
    kill -0 "$program" 2>/dev/null || fail "the first program ended"
  fi
fi
stop_exe
end_case

begin_case "192 dpi: a box 300 pixels wide drawn with font-200.dat, the screen restored"
# Wine takes the screen's DPI from LogPixels; set for this case, removed after.
if wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >"$scratch/reg.log" 2>&1; then
  wineserver -k 2>/dev/null
  start_exe 192 24 $'Text colour (RRGGBB): 00FF00\r\nBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X\r\n'
  area=""
  for i in $(seq 60); do
    kill -0 "$program" 2>/dev/null || { cat "$scratch/vantelo-192.log"; fail "vantelo.exe ended"; break; }
    nudge "$i"
    sleep 0.5
    screen_shot "$scratch/shown.ppm"
    # The changed pixels' bounding box: the whole box, filled black.
    area="$(changed_area "$scratch/before.ppm" "$scratch/shown.ppm")"
    [[ "$area" == 0x0+* ]] || break
  done
  note "the box at 192 dpi: $area"
  if [[ "$area" =~ ^300x([0-9]+)\+500\+[0-9]+$ ]]; then
    ((BASH_REMATCH[1] > 21 * 3 / 2)) || fail "the box is ${BASH_REMATCH[1]} pixels high: not drawn with font-200.dat"
    text_pixels="$(colour_count "$scratch/shown.ppm" 500 540 300 60 '#00FF00' 2)"
    ((text_pixels > 40)) || fail "no green text in the box ($text_pixels pixels)"
    note "green text pixels in the box: $text_pixels"
    back_after_leaving
  else
    fail "the box is $area, not 300 pixels wide in corner 3"
  fi
  stop_exe
  wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >"$scratch/reg.log" 2>&1
  wineserver -k 2>/dev/null
else
  fail "LogPixels could not be set: $(cat "$scratch/reg.log")"
fi
end_case

begin_case "16 bits: the message box once the pointer reaches the corner, exit code 1 after Return"
start_exe 16 16
# The program runs unseen until the pointer reaches the corner.
if kill -0 "$program" 2>/dev/null; then
  box=""
  for i in $(seq 100); do
    ((i % 12 == 1)) && xdotool mousemove 798 598 mousemove 799 599
    box="$(xdotool search --name '^Error$' 2>/dev/null | head -n 1)"
    [[ -n "$box" ]] && break
    sleep 0.3
  done
  if [[ -z "$box" ]]; then
    fail "no error message box on the 16-bit screen"
  elif ! kill -0 "$program" 2>/dev/null; then
    fail "vantelo.exe ended before the message box was closed"
  else
    note "message box shown: $(xdotool getwindowname "$box")"
    xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
    xdotool key Return
    if wait_for 10 bash -c "! kill -0 $program 2>/dev/null"; then
      wait "$program"
      status=$?
      [[ "$status" == 1 ]] || fail "exit code $status after the message box, not 1"
    else
      fail "vantelo.exe still runs after Return on the message box"
    fi
  fi
else
  cat "$scratch/vantelo-16.log"
  fail "vantelo.exe ended before the pointer came"
fi
stop_exe
end_case

cases_passed
