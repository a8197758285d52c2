#!/usr/bin/env bash
# Builds the test suites with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc) in build-asan/ and runs them all; any report fails the run, except the
# ones in JUCE's own code listed in scripts/ubsan-suppressions.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/ccache-launcher.sh"

cmake --preset asan "${launcher[@]}"
cmake --build build-asan --parallel "$(nproc)" --target \
  engine_tests robustness_tests plugin_tests ui_tests vst3_host_check xvfb_tests screenshot_check jack_peak

# UBSan reports are recoverable, so that suppressions apply; halt_on_error
# still ends the run at the first one that is not suppressed.
export ASAN_OPTIONS="halt_on_error=1 detect_stack_use_after_return=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$root/scripts/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"
tests="$root/build-asan/tests"
run() {
  echo "== $* under AddressSanitizer and UBSan"
  "$@"
}
DISPLAY= run "$tests/engine_tests" --gtest_brief=1
DISPLAY= run "$tests/robustness_tests" --gtest_brief=1
DISPLAY= run "$tests/plugin/plugin_tests" --gtest_brief=1
DISPLAY= run "$tests/ui/ui_tests" --gtest_brief=1
DISPLAY= run "$tests/plugin/vst3_host_check" \
  "$root/build-asan/plugin/Litzenwirr_artefacts/Release/VST3/Litzenwirr.vst3"
xvfb="$root/tests/xvfb"
run bash "$xvfb/with_xvfb.sh" "$tests/xvfb/xvfb_tests" --gtest_brief=1
# libX11 keeps memory to the end that LeakSanitizer takes for leaks.
ASAN_OPTIONS="$ASAN_OPTIONS detect_leaks=0" run bash "$xvfb/with_xvfb.sh" bash "$xvfb/standalone_check.sh" \
  "$root/build-asan/plugin/Litzenwirr_artefacts/Release/Standalone/Litzenwirr" \
  "$tests/xvfb/screenshot_check" "$tests/xvfb/jack_peak" "$root/build-asan/ui-pictures"
