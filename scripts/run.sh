#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it on the sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/bin/quorvane "$@"
