# The cases every compositor's end-to-end test runs (end_to_end.sh on sway,
# kwin.sh on KWin, tests/gnome/gnome.sh on GNOME Shell): settings, checks
# for box_case over the desktop shot $scratch/desktop.png, and whole cases.
# Sourced after session.sh, with W and H set.

# The uptime-in-hours band of a corner-3 box of 150 pixels with both
# optional readings on: six bands of 25 columns from the right edge, the
# second. Its text changes once in 36 seconds, the same in every process.
HOURS_X=$((W - 1 - 37))
PREFS_ALL='Tev date: on
PHT: on
'
# Boxed: the whole box differs from the desktop, so its rectangle shows.
PREFS_BOXED='Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): X
'
# look_prefs LOOK: the settings of a corner-3 box in that look (L, D, S, B
# or X) with both optional readings on.
look_prefs() { printf '%sBlend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): %s\n' "$PREFS_ALL" "$1"; }

corner3_case() {
  read_area "$scratch/desktop.png" "$shown"
  ((aw == 150 && ax + aw == W && ay + ah == H && ah < 40)) || fail "box not in the bottom right corner: $area"
  bands_follow_pointer "$HOURS_X" $((W - 1 - 62)) $((H - 5))
}

corner7_case() {
  read_area "$scratch/desktop.png" "$shown"
  ((ax == 0 && ay == 0 && aw == 150 && ah < 40)) || fail "box not in the top left corner: $area"
}

killed_case() {
  stop_vantelo -KILL
  wait_shot "$scratch/killed.png" equals "$scratch/desktop.png" "$scratch/killed.png" ||
    fail "the box stayed after SIGKILL: $(changed_area "$scratch/desktop.png" "$scratch/killed.png")"
}

# Stopped by SIGTERM with the pointer over its box (a vantelo started with
# WAYLAND_DEBUG=1), vantelo takes every surface it made away before it
# closes its connection (its protocol log shows each destroyed), and still
# ends by the signal; nothing of the box stays.
sigterm_case() {
  local code made taken
  kill "$vantelo_pid"
  wait "$vantelo_pid"
  code=$?
  ((code == 128 + 15)) || fail "exit status $code, not that of SIGTERM"
  made="$(grep -c 'get_layer_surface(' "$work/stderr.txt")"
  taken="$(grep -cE 'zwlr_layer_surface_v1@[0-9]+\.destroy\(\)' "$work/stderr.txt")"
  ((made >= 3 && taken == made)) || fail "$taken of the $made layer surfaces taken away before the end"
  wait_shot "$scratch/ended.png" equals "$scratch/desktop.png" "$scratch/ended.png" ||
    fail "the box stayed after SIGTERM: $(changed_area "$scratch/desktop.png" "$scratch/ended.png")"
}

# A bar or panel 30 pixels high in the colour 202020 keeps the screen's
# bottom: bottom_desktop waits for it (10 s at most, a note when it does not
# come) and shoots the desktop into $scratch/bottom_desktop.png; over it the
# box stands just above the bar.
bottom_shown() {
  shot "$scratch/bottom.png" &&
    [[ "$(convert "$scratch/bottom.png" -format "%[hex:p{$((W - 2)),$((H - 2))}]" info:)" == 202020* ]]
}
bottom_desktop() {
  wait_for 10 bottom_shown || note "the bar at the bottom did not show"
  shot "$scratch/bottom_desktop.png"
}
above_bottom_case() {
  read_area "$scratch/bottom_desktop.png" "$shown"
  ((ay + ah == H - 30 && ax + aw == W && aw == 150)) || fail "box not just above the bar: $area"
}

# A box shown with the settings $prefs: on the uptime-in-hours band its
# pixels must be byte for byte those of the same box drawn on an X server
# over the same colour (x11_reference), where the desktop is read exactly.
# The reference is taken before the shot and after it, since the hours may
# tick over in between.
as_on_x11_case() {
  local crop="150x40+$((W - 150))+$((H - 40))" when
  x11_reference "$prefs" "$scratch/x11_before.png"
  pointer "$HOURS_X" $((H - 5))
  sleep 0.3
  shot "$shown"
  x11_reference "$prefs" "$scratch/x11_after.png"
  convert "$shown" -crop "$crop" +repage "$scratch/wl_crop.png"
  same_image "$scratch/wl_crop.png" <(convert -size 150x40 "xc:$WALLPAPER" png:-) && fail "no box drawn"
  for when in before after; do
    convert "$scratch/x11_$when.png" -crop "$crop" +repage "$scratch/x11_crop.png"
    same_image "$scratch/x11_crop.png" "$scratch/wl_crop.png" && return
  done
  fail "differs from X11: $(compare -metric AE "$scratch/x11_crop.png" "$scratch/wl_crop.png" null: 2>&1) pixels"
}

# Where the desktop cannot be read, a Lighten box (settings $PREFS_ALL) is
# drawn over black and black is see-through: its full-colour text pixels
# come out in the text colour, and the box's background leaves the desktop
# as it was.
see_through_case() {
  pointer "$HOURS_X" $((H - 5))
  sleep 0.3
  shot "$shown"
  read_area "$scratch/desktop.png" "$shown"
  ((ax >= W - 150 && ay >= H - 40 && aw < 150)) || fail "changes outside the text: $area"
  text_pixels="$(colour_count "$shown" $((W - 150)) $((H - 40)) 150 40 '#80FFC0')"
  ((text_pixels > 20)) || fail "only $text_pixels pixels of the text colour"
}

# The close strip: a click on the box's rightmost columns hides it, and it
# stays away though the pointer comes back to the corner.
close_strip_case() {
  begin_case "close strip: a click hides the box and it stays away"
  run_vantelo ''
  if show_at $((W - 1)) $((H - 1)) "$scratch/shown.png" "$scratch/desktop.png"; then
    pointer $((W - 4)) $((H - 8))
    sleep 0.2
    button press button1
    button release button1
    wait_shot "$scratch/closed.png" equals "$scratch/desktop.png" "$scratch/closed.png" ||
      fail "box still shown after the click"
    pointer $((W - 1)) $((H - 1))
    sleep 0.5
    shot "$scratch/still.png"
    same_image "$scratch/still.png" "$scratch/desktop.png" || fail "box back within the 300 seconds"
  else
    fail "no box ($(vantelo_state))"
  fi
  stop_vantelo
  end_case
}
