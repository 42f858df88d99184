#!/usr/bin/env bash
# The built program, ended from outside: SIGTERM, SIGINT and SIGHUP close it as
# its close button does (exit status 0, preferences saved), and under a file-size
# limit of zero the save fails as an ordinary write failure: the program still
# ends with status 0, the old preferences stay and no temporary file is left.
# Usage: stop_signal_test.sh <quorvane executable>, with DISPLAY set.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "stop signal test: $*" >&2
  failures=$((failures + 1))
}

# Starts the program with home folder $1 under a file-size limit of $2 blocks,
# waits for its window, sends it signal $3 and returns its exit status.
run() {
  local home=$1 limit=$2 signal=$3 pid
  # Job control: a background job of a script would otherwise ignore SIGINT.
  set -m
  (ulimit -f "$limit" && HOME="$home" exec "$program") </dev/null >/dev/null 2>>"$work/stderr" &
  pid=$!
  set +m
  if ! timeout 30 xdotool search --sync --onlyvisible --name '^Quorvane \| Vettrel$' >/dev/null; then
    kill -KILL "$pid"
    wait "$pid"
    return 200
  fi
  kill -s "$signal" "$pid"
  wait "$pid"
}

for signal in TERM INT HUP; do
  home="$work/$signal"
  mkdir -p "$home"
  run "$home" unlimited "$signal"
  status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status"
  grep -q '"theme"' "$home/.quorvane/preferences.json" 2>/dev/null ||
    fail "SIG$signal: the preferences were not saved"
done

home="$work/limited"
mkdir -p "$home/.quorvane"
printf '{"theme": "Dark"}' >"$home/.quorvane/preferences.json"
run "$home" 0 TERM
status=$?
[ "$status" -eq 0 ] || fail "under a file-size limit: exit status $status"
[ "$(cat "$home/.quorvane/preferences.json")" = '{"theme": "Dark"}' ] ||
  fail "under a file-size limit: the old preferences were changed"
left=$(find "$home/.quorvane" -name '.*' -type f)
[ -z "$left" ] || fail "under a file-size limit: left behind: $left"

if [ "$failures" -ne 0 ]; then
  cat "$work/stderr" >&2
  exit 1
fi
echo "stop signal test: passed"
