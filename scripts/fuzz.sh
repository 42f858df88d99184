#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a fixed time on a copy
# of its seed corpus (the repository is never written). Fails on any crash,
# sanitizer report, leak or time-out. FUZZ_SECONDS sets the time per target.
# One input may take up to 30 s: decoding the largest picture the readers
# accept takes seconds under the sanitizers on a busy machine.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)

cmake --preset fuzz -DQV_WERROR=ON >/dev/null
cmake --build --preset fuzz -j "$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  echo "== fuzz $target (${seconds} s)"
  mkdir -p "$work/$target/corpus" "$work/$target/found"
  cp -R "$seeds". "$work/$target/corpus/"
  if ! (cd "$work/$target/found" &&
        "$OLDPWD/build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=30 \
          -rss_limit_mb=2048 -print_final_stats=1 "$work/$target/corpus" \
          >"$work/$target/log" 2>&1); then
    status=1
    tail -n 60 "$work/$target/log"
    echo "fuzz $target: FAILED (inputs kept in build/fuzz/found/$target)"
    mkdir -p build/fuzz/found
    rm -rf "build/fuzz/found/$target"
    cp -R "$work/$target/found" "build/fuzz/found/$target"
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/$target/log" | tr '\n' ' '
    echo
  fi
done
exit $status
