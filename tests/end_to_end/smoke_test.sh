#!/usr/bin/env bash
# The self-test of the built program under its own X server, with a fresh home
# folder: passes when the program prints "GUI smoke PASS" and exits with status 0
# within 60 seconds.
# Usage: smoke_test.sh <quorvane executable> <with_xvfb.sh>
set -uo pipefail
program=$1
with_xvfb=$2
home=$(mktemp -d)
out=$(mktemp)
trap 'rm -rf "$home" "$out"' EXIT

HOME="$home" timeout --kill-after=5 60 "$with_xvfb" "$program" --smoke-test >"$out"
status=$?
cat "$out"
if [ "$status" -ne 0 ]; then
  echo "smoke test: exit status $status (124: no exit within 60 s)" >&2
  exit 1
fi
if ! grep -qx "GUI smoke PASS" "$out"; then
  echo "smoke test: no pass line on standard output" >&2
  exit 1
fi
if [ ! -f "$home/.quorvane/preferences.json" ]; then
  echo "smoke test: the window closed without saving its preferences" >&2
  exit 1
fi
