#!/usr/bin/env bash
# Checks that every C++ file is laid out as .clang-format says: lists each
# difference and fails if there is any. With --fix, formats them in place.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

shopt -s globstar nullglob
files=({engine,plugin,ui,bench,tests,fuzz}/**/*.{h,cpp})

if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
