# Helpers for running vantelo on an X server (Xvfb), sourced by the X11
# end-to-end tests. It brings the shared test frame (tests/common/script.sh,
# tests/common/xvfb.sh, and tests/common/box_case.sh with its hooks for X:
# screenshots with ImageMagick, the pointer moved as a device moves it).
# The caller sets vantelo, font, away_x and away_y.
source "$(dirname "${BASH_SOURCE[0]}")/../common/script.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../common/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../common/box_case.sh"
need_tools Xvfb xdotool import convert compare display
# Inside a Wayland session vantelo would choose the compositor.
unset WAYLAND_DISPLAY

# start_x WxHxDEPTH: a fresh Xvfb with a grey gradient on the root window
# (so that a restore is seen to be exact); sets DISPLAY, W, H.
start_x() {
  start_xvfb "$1"
  convert -size "${W}x${H}" gradient:gray20-gray70 "$scratch/gradient.png"
  display -window root "$scratch/gradient.png" 2>/dev/null || true
}

shot() { import -window root "$1"; }
pointer() { move_pointer "$1" "$2"; }
same_image() { cmp -s "$1" "$2"; }
# The screen changes from case to case (windows, work areas, depths): each
# case's desktop is shot as it begins, the pointer away.
desktop_at_start() { pointer "$away_x" "$away_y"; shot "$1"; }

# box_shown_at SHOWN DESKTOP X Y W H COLOUR [FUZZ]: a shot (into SHOWN) shows
# the box inside X Y W H: text-colour pixels in it, nothing changed outside
# it. The blends' arithmetic turns a 0 channel into 1 or so, hence a small
# tolerance on the colour (FUZZ%, 2 unless given).
box_shown_at() {
  local shown="$1" desktop="$2" x="$3" y="$4" w="$5" h="$6" colour="$7" fuzz="${8:-2}"
  shot "$shown" || return 1
  (($(colour_count "$shown" "$x" "$y" "$w" "$h" "$colour" "$fuzz") >= 20)) || return 1
  read_area "$desktop" "$shown"
  ((ax >= x && ay >= y && ax + aw <= x + w && ay + ah <= y + h))
}

# show_at X Y SHOWN DESKTOP: the pointer to X Y once, then shots until the
# box shows, for show_seconds (5 unless set): with expect set ("X Y W H
# COLOUR [FUZZ]"), as box_shown_at sees it there; else as a change from
# DESKTOP.
box_up() {
  if [[ -n "${expect:-}" ]]; then
    # shellcheck disable=SC2086
    box_shown_at "$1" "$2" $expect
  else
    shot "$1" && ! same_image "$1" "$2"
  fi
}
show_at() {
  pointer "$1" "$2"
  wait_for "${show_seconds:-5}" box_up "$3" "$4"
}
