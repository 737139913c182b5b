#!/usr/bin/env bash
# Runs the X11 wait test (wait_test.cpp) on an Xvfb of its own:
#   wait_test.sh X11_WAIT_TEST
# The server is stopped on exit, by its pid.
set -uo pipefail
program="$(realpath "$1")"
source "$(dirname "$0")/../common/script.sh"
source "$(dirname "$0")/../common/xvfb.sh"
start_xvfb 640x480x24
"$program"
