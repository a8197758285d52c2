#!/usr/bin/env bash
# Renders every comparison case with this tree and with another commit, then
# compares the two sample by sample (see render.cpp).
#
#   bench/compare-builds.sh [REF] [TOLERANCE]
#
# REF defaults to main, TOLERANCE to 0 (bit-identical). The other commit's
# engine is built with this tree's bench/, so both play the same notes.
# Work files go to $LW_COMPARE_DIR (default /tmp/lw-compare); the builds use
# $LW_COMPARE_JOBS parallel jobs (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ref=${1:-main}
tolerance=${2:-0}
work=${LW_COMPARE_DIR:-/tmp/lw-compare}
jobs=${LW_COMPARE_JOBS:-4}
commit=$(git -C "$root" rev-parse --verify "$ref^{commit}")
mkdir -p "$work"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

build_render() { # source dir, build dir
  CCACHE_BASEDIR="$1" cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BUILD_PLUGIN=OFF -DLW_BUILD_TESTS=OFF \
    "${launcher[@]}" >"$2.log" 2>&1 || { cat "$2.log"; exit 1; }
  CCACHE_BASEDIR="$1" cmake --build "$2" --parallel "$jobs" --target render bench >>"$2.log" 2>&1 || { cat "$2.log"; exit 1; }
}

# The other commit's sources, unpacked once per commit, with this tree's bench/
# and the test kit it builds from (the hostile documents).
base="$work/src-$commit"
if [ ! -d "$base" ]; then
  mkdir -p "$base.tmp"
  git -C "$root" archive "$commit" | tar -x -C "$base.tmp"
  mv "$base.tmp" "$base"
fi
for shared in bench tests/kit; do
  rm -rf "${base:?}/$shared"
  mkdir -p "$(dirname "$base/$shared")"
  cp -r "$root/$shared" "$base/$shared"
done

build_render "$base" "$work/build-$commit"
build_render "$root" "$work/build-this"

rm -rf "$work/before" "$work/after"
mkdir -p "$work/before" "$work/after"
"$work/build-$commit/bench/render" write "$work/before" &
before=$!
"$work/build-this/bench/render" write "$work/after"
wait "$before"
"$work/build-this/bench/render" compare "$work/before" "$work/after" "$tolerance"
