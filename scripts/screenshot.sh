#!/usr/bin/env bash
# Photographs the window as the program draws it, on a private X server, for the
# README:
#   bash scripts/screenshot.sh [output.png]        (default: docs/screenshot.png)
# Needs the default build (bash scripts/run.sh, or the README's build by hand) and
# the test group's X server and tools (bash scripts/setup.sh test). The program
# runs with a home folder of its own, so your preferences are neither read nor
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
program=build/default/bin/quorvane
if [ ! -x "$program" ]; then
  echo "screenshot: build the program first ($program is missing)" >&2
  exit 1
fi
for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshot: $tool is missing: bash scripts/setup.sh test" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The screen is the window's stored size: with no window manager the window fills it.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x850x24 -dpi 96 -nolisten tcp 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <"$work/display"
export DISPLAY=":$display"

mkdir -p "$work/home/.quorvane"
printf '{\n  "theme": "Light",\n  "font": 11,\n  "units": "Both",\n  "geometry": "1280x850+0+0"\n}' \
  >"$work/home/.quorvane/preferences.json"
HOME="$work/home" "$program" >"$work/log" 2>&1 &
app=$!
xdotool search --sync --onlyvisible --name "Quorvane" >/dev/null
# Time for the first recalculation and the view's picture.
sleep 3
if ! kill -0 "$app" 2>/dev/null; then
  echo "screenshot: the program ended early:" >&2
  cat "$work/log" >&2
  exit 1
fi
import -window root "$work/shot.png"
mkdir -p "$(dirname "$out")"
# A palette of 256 colours keeps the picture small; the window has few colours anyway.
convert "$work/shot.png" -strip +dither -colors 256 "PNG8:$out"
echo "screenshot: $out ($(stat -c %s "$out") bytes)"
