#!/usr/bin/env bash
# The libraries usable alone: a program built on core, prefs, raster and
# font alone (tests/libraries/alone.cpp) is linked with no display library
# (neither ours nor the system's), needs none when it runs, and runs.
#   no_display.sh PROGRAM LINK_LINE_FILE
# LINK_LINE_FILE holds the command that linked the program ("-" where the
# build system keeps none: then only what the program needs is checked).
set -uo pipefail
program="$(realpath "$1")"
link_line_file="$2"
source "$(dirname "$0")/../common/script.sh"
need_tools readelf
display_pattern='(vantelo_display|X11|Xrandr|Xext|Xi\b|xcb|wayland)'

if [[ "$link_line_file" != "-" ]]; then
  if [[ ! -s "$link_line_file" ]]; then
    fail "no link line in $link_line_file"
  elif grep -qE "$display_pattern" "$link_line_file"; then
    fail "linked with display libraries:" $(grep -oE "[^ ]*$display_pattern[^ ]*" "$link_line_file")
  else
    ok "link line without display libraries: $(cat "$link_line_file")"
  fi
fi

needed="$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
[[ -n "$needed" ]] || fail "readelf names no library the program needs"
display_libraries="$(grep -E "$display_pattern" <<<"$needed")"
if [[ -n "$display_libraries" ]]; then
  fail "the program needs display libraries:" $display_libraries
else
  ok "needs only:" $needed
fi
if output="$(cd "$scratch" && "$program" 2>&1)"; then
  ok "$output"
else
  fail "the program failed: $output"
fi
((failures == 0))
