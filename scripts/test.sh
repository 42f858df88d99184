#!/usr/bin/env bash
# Sets up the machine, builds both presets and runs every test, then runs each
# fuzz target for a short fixed time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
status=0
for preset in default asan; do
  echo "== preset $preset"
  cmake --preset "$preset" -DQV_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if ! ctest --preset "$preset" -j "$jobs"; then
    status=1
  fi
done
echo "== fuzz targets"
if ! bash scripts/fuzz.sh; then
  status=1
fi
exit $status
