#!/usr/bin/env bash
# Sets up the machine, builds the program with its sample data and manual (no
# tests, no benchmarks) and starts it on the sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run build
cmake --preset default -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/bin/quorvane "$@"
