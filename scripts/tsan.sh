#!/usr/bin/env bash
# Builds the tests that run threads against each other with ThreadSanitizer
# (gcc) in build-tsan/ and runs them; any race report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/ccache-launcher.sh"

cmake --preset tsan "${launcher[@]}"
cmake --build build-tsan --parallel "$(nproc)" --target concurrency_tests

echo "== concurrency_tests under ThreadSanitizer"
# TSan exits with 66 after any report; halt_on_error stops at the first.
DISPLAY= TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$root/build-tsan/tests/concurrency_tests"
