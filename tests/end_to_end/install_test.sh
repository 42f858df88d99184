#!/usr/bin/env bash
# The install tree on its own: installs the build into a temporary prefix, checks
# its layout and desktop entry, moves the build folder away and runs the installed
# program's self-test (smoke_test.sh) from another working folder. The build
# folder is put back however the test ends.
# Usage: install_test.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
away="$build.away-$$"
prefix=$(mktemp -d)
work=$(mktemp -d)
cleanup() {
  if [ -d "$away" ] && [ ! -e "$build" ]; then mv "$away" "$build"; fi
  rm -rf "$prefix" "$work"
}
trap cleanup EXIT

fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
app="$prefix/lib/quorvane"
for file in quorvane ch12_model_work/model_register.json app_icon.png User_Manual.pdf; do
  [ -e "$app/$file" ] || fail "$app/$file is missing"
done
[ -L "$prefix/bin/quorvane" ] || fail "$prefix/bin/quorvane is not a link"
[ "$(readlink -f "$prefix/bin/quorvane")" = "$(readlink -f "$app/quorvane")" ] ||
  fail "$prefix/bin/quorvane does not lead to $app/quorvane"
[ -f "$prefix/share/icons/hicolor/256x256/apps/quorvane.png" ] || fail "the icon is missing"
desktop-file-validate "$prefix/share/applications/quorvane.desktop" ||
  fail "the desktop entry does not validate"
grep -qx "Exec=\"$prefix/bin/quorvane\"" "$prefix/share/applications/quorvane.desktop" ||
  fail "the desktop entry does not start $prefix/bin/quorvane"

mv "$build" "$away"
cd "$work"
bash "$here/smoke_test.sh" "$prefix/bin/quorvane" "$here/../with_xvfb.sh" ||
  fail "the installed program's self-test failed"
echo "install test: PASS"
