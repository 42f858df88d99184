#!/usr/bin/env bash
# Runs one test program under its own X server. -displayfd lets Xvfb pick a free
# display, so tests can run side by side without racing for a number. Screen 1 is
# a small one, for the window tests of a 1024x700 screen.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -screen 1 1024x700x24 -dpi 96 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 20 display <"$fifo"
export DISPLAY=":$display"
"$@"
