#!/usr/bin/env bash
# The build's sample data step and the install write over a data folder only while it
# is missing or the generator's own: a register marked by hand survives both, a
# stamped, unchanged folder is replaced. First the ownership rule on small folders,
# then the real generator step (what a rebuild runs) on a data root of its own, then
# a real install of the build into a temporary prefix, twice.
# Usage: keeps_user_data_test.sh <sample_data tool> <tools/sample_data folder> <build folder>
set -euo pipefail
generator=$1
scripts=$2
build=$3
tmp=$(mktemp -d)
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$tmp/manifest"
cleanup() {
  if [ -f "$tmp/manifest" ]; then cp "$tmp/manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "keeps user data: $*" >&2
  exit 1
}

# --- The rule: which folders are free to write.
cat >"$tmp/free.cmake" <<CMAKE
include("$scripts/stamp.cmake")
if(STAMP)
  qv_data_stamp("\${FOLDER}")
endif()
qv_data_folder_free("\${FOLDER}" free)
message("\${free}")
CMAKE
free() { cmake -DFOLDER="$1" -P "$tmp/free.cmake" 2>&1; }
stamped() {  # a small stamped folder with a file in a subfolder
  mkdir -p "$1/meshes"
  echo '{"models": []}' >"$1/model_register.json"
  echo 'v 0 0 0' >"$1/meshes/a.obj"
  cmake -DFOLDER="$1" -DSTAMP=ON -P "$tmp/free.cmake" >/dev/null 2>&1
}
rules="$tmp/rules"
mkdir -p "$rules"
stamped "$rules/unchanged"
stamped "$rules/edited" && echo '{"models": [], "marked": 1}' >"$rules/edited/model_register.json"
stamped "$rules/added" && echo x >"$rules/added/meshes/b.obj"
stamped "$rules/removed" && rm "$rules/removed/meshes/a.obj"
stamped "$rules/renamed" && mv "$rules/renamed/meshes/a.obj" "$rules/renamed/meshes/c.obj"
stamped "$rules/stamp_spoilt" && echo 'sha256 0' >"$rules/stamp_spoilt/sample_data.stamp"
stamped "$rules/link_inside" && ln -s "$rules/unchanged" "$rules/link_inside/meshes/other"
mkdir -p "$rules/no_stamp" && echo '{"models": []}' >"$rules/no_stamp/model_register.json"
ln -s "$rules/unchanged" "$rules/link"
stamped "$rules/file_link" && ln -s "$rules/unchanged/model_register.json" "$rules/file_link/other.json"
echo text >"$rules/file"
while read -r name expected; do
  [ "$(free "$rules/$name")" = "$expected" ] || fail "$name: free should be $expected"
done <<CASES
missing TRUE
unchanged TRUE
edited FALSE
added FALSE
removed FALSE
renamed FALSE
stamp_spoilt FALSE
link_inside FALSE
file_link FALSE
no_stamp FALSE
link FALSE
file FALSE
CASES

# --- The build's step, as a rebuild runs it.
base="$tmp/bin"
work="$base/ch12_model_work"
step() { cmake -DGENERATOR="$generator" -DBASE="$base" -P "$scripts/write_data_set.cmake" 2>&1; }
note="Sample data: $work is not the generator's"
out=$(step)
[ -f "$work/sample_data.stamp" ] && [ -f "$work/model_register.json" ] && [ -f "$base/app_icon.png" ] ||
  fail "a new data root did not get the sample data: $out"
[ "$(free "$work")" = TRUE ] || fail "the written folder is not free to write again"
# The stamp's text outside its digest line is no part of the data: a changed line there
# shows whether the folder was written again.
sed -i 1s/.*/old/ "$work/sample_data.stamp"
out=$(step)
[ "$(head -n 1 "$work/sample_data.stamp")" != old ] || fail "a rebuild left the old sample data"
grep -q "is not the generator's" <<<"$out" && fail "a note for the generator's own folder: $out"
echo '{"marked": "by hand", "models": []}' >"$work/model_register.json"
rm "$base/app_icon.png"
out=$(step)
[ "$(grep -c "$note" <<<"$out")" = 1 ] || fail "no one-line note for the user's folder: $out"
grep -q '"marked": "by hand"' "$work/model_register.json" || fail "the build replaced the user's register"
[ -f "$base/app_icon.png" ] || fail "the icon is not written beside the user's folder"
[ ! -e "$base/.sample_data.new" ] || fail "the staging folder stayed"

# --- The install, twice: the stamped folder is replaced, a marked one stays.
prefix="$tmp/prefix"
installed="$prefix/lib/quorvane/ch12_model_work"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(free "$installed")" = TRUE ] || fail "the installed sample data is not the generator's"
sed -i 1s/.*/old/ "$installed/sample_data.stamp"
out=$(cmake --install "$build" --prefix "$prefix")
[ "$(head -n 1 "$installed/sample_data.stamp")" != old ] || fail "a re-install left the old sample data"
grep -q "is not the generator's" <<<"$out" && fail "a note for the generator's own folder: $out"
echo '{"marked": "by hand", "models": []}' >"$installed/model_register.json"
out=$(cmake --install "$build" --prefix "$prefix")
[ "$(grep -c "Sample data: $installed is not the generator's" <<<"$out")" = 1 ] ||
  fail "no one-line note for the user's installed folder: $out"
grep -q '"marked": "by hand"' "$installed/model_register.json" ||
  fail "a re-install replaced the user's register"
echo "keeps user data: PASS"
