#!/usr/bin/env bash
# Installs what is missing, checks the code's layout (scripts/format.sh),
# builds everything and runs every test: the unit tests, the VST3 hosting
# check, and bounded fuzz runs (scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/format.sh"
bash "$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
bash "$root/scripts/fuzz.sh"
# The threaded tests again, built with ThreadSanitizer (scripts/tsan.sh).
bash "$root/scripts/tsan.sh"
# The whole suite again, built with AddressSanitizer and UBSan (scripts/asan.sh).
bash "$root/scripts/asan.sh"
