#!/usr/bin/env bash
# Builds the tests that run threads against each other with ThreadSanitizer
# (gcc) in build-tsan/ and runs them; any race report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/ccache-launcher.sh"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="-fsanitize=thread -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" "${launcher[@]}"
cmake --build build-tsan --parallel "$(nproc)" --target concurrency_tests

echo "== concurrency_tests under ThreadSanitizer"
# TSan exits with 66 after any report; halt_on_error stops at the first.
DISPLAY= TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$root/build-tsan/tests/concurrency_tests"
