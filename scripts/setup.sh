#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the program need.
# Idempotent: packages already present are left alone; apt-get update runs only
# when something is missing. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config
  # window toolkit
  tcl-dev tk-dev
  # libraries
  nlohmann-json3-dev libfmt-dev libcairo2-dev libfreetype-dev libpng-dev
  libjpeg-dev libpixman-1-dev libtinyobjloader-dev libssl-dev zlib1g-dev
  # tests and benchmarks
  libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick
  fonts-dejavu-core
  # fuzz targets: clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # the user manual is turned into PDF at build time
  groff
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
