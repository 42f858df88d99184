#!/usr/bin/env bash
# Sets up the machine, builds both presets and runs every test (the default
# build's install tree as well), then runs each fuzz target for a short fixed
# time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
status=0
for preset in default asan; do
  echo "== preset $preset"
  cmake --preset "$preset" -DQV_WERROR=ON -DBUILD_TESTING=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if ! ctest --preset "$preset" -j "$jobs"; then
    status=1
  fi
  # The installed program, away from its build folder (the default build only).
  if [ "$preset" = default ] && ! bash tests/end_to_end/install_test.sh "build/$preset"; then
    status=1
  fi
done
echo "== fuzz targets"
if ! bash scripts/fuzz.sh; then
  status=1
fi
exit $status
