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

# Each build takes its own tree as ccache's base directory.
source "$root/scripts/ccache-launcher.sh"

build_render() { # source dir, build dir, extra configure options...
  local source=$1 build=$2
  shift 2
  CCACHE_BASEDIR="$source" cmake -S "$source" -B "$build" --preset engine "${launcher[@]}" "$@" \
    >"$build.log" 2>&1 || { cat "$build.log"; exit 1; }
  CCACHE_BASEDIR="$source" cmake --build "$build" --parallel "$jobs" --target render bench >>"$build.log" 2>&1 || {
    cat "$build.log"
    exit 1
  }
}

# The other commit's sources, unpacked once per commit, with this tree's bench/,
# the test kit it builds from (the hostile documents) and the build presets.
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
cp "$root/CMakePresets.json" "$base/"

build_render "$base" "$work/build-$commit" -DCMAKE_PROJECT_INCLUDE="$base/bench/older-tree-targets.cmake"
build_render "$root" "$work/build-this"

rm -rf "$work/before" "$work/after"
mkdir -p "$work/before" "$work/after"
"$work/build-$commit/bench/render" write "$work/before" &
before=$!
"$work/build-this/bench/render" write "$work/after"
wait "$before"
"$work/build-this/bench/render" compare "$work/before" "$work/after" "$tolerance"
