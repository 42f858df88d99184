#!/usr/bin/env bash
# Installs the Debian packages the program needs, from one list grouped by need:
#   bash scripts/setup.sh             every group (what the test command uses)
#   bash scripts/setup.sh run build   only these groups (what the start command uses)
# Idempotent: packages already present are left alone; apt-get update runs only
# when something is missing. Works as root or through sudo.
set -euo pipefail

# To run the program: Tk, the fonts of the window and the charts (Tk opens no font
# without one), and xdg-open for the manual and the book's web page.
RUN=(
  libtk8.6 fonts-dejavu-core xdg-utils
)
# To build it: compiler and tools, the libraries' development files, and groff,
# which turns the user manual into PDF.
BUILD=(
  g++ cmake ninja-build pkg-config
  tcl-dev tk-dev libx11-dev libxext-dev
  nlohmann-json3-dev libfmt-dev libcairo2-dev libfreetype-dev libpng-dev
  libjpeg-dev libpixman-1-dev libtinyobjloader-dev libssl-dev zlib1g-dev
  groff
)
# To test it: the test and benchmark libraries, a private X server with tools to
# drive and photograph it, and the desktop entry's checker.
TEST=(
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick
  desktop-file-utils
  # fuzz targets: clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
)

groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
  groups=(run build test)
fi
PACKAGES=()
for group in "${groups[@]}"; do
  case "$group" in
    run) PACKAGES+=("${RUN[@]}") ;;
    build) PACKAGES+=("${BUILD[@]}") ;;
    test) PACKAGES+=("${TEST[@]}") ;;
    *)
      echo "setup: unknown group '$group' (run, build or test)" >&2
      exit 2
      ;;
  esac
done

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
