#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/, then for each target:
#  - runs every large hostile document (generated here) and every seed of
#    fuzz/corpus/<target> once, whole; an input that takes over 10 s (a reader
#    gone slow on large documents) fails the run;
#  - fuzzes from the seed corpus for a bounded time with inputs of up to
#    64 KiB, so that mutation runs many times a second, and prints the
#    executions per second.
# A crash fails the run.
#   LW_FUZZ_SECONDS (default 60) bounds each fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${LW_FUZZ_SECONDS:-60}

source "$root/scripts/ccache-launcher.sh"

cmake --preset fuzz "${launcher[@]}"
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_state fuzz_patch_file write_hostile_documents

# Small enough for mutation to be quick, large enough for a whole template.
max_len=$((64 * 1024))

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
for target in state patch_file; do
  fuzzer="$root/build-fuzz/fuzz/fuzz_$target"
  work=$(mktemp -d)
  mkdir "$work/documents" "$work/corpus"
  "$root/build-fuzz/bench/write_hostile_documents" "$work/documents" "$target"

  echo "== fuzz_$target: every large document and seed once"
  (cd "$work" && "$fuzzer" -timeout=10 -rss_limit_mb=4096 "$work"/documents/* "$root/fuzz/corpus/$target"/*) \
    >"$work/documents.log" 2>&1 || {
    tail -50 "$work/documents.log"
    echo "fuzz_$target failed on a document (reproducer in $work)"
    exit 1
  }
  grep '^Executed' "$work/documents.log"

  echo "== fuzz_$target for ${seconds} s from the seed corpus"
  (cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" \
    -print_final_stats=1 "$work/corpus" "$root/fuzz/corpus/$target") >"$work/fuzz.log" 2>&1 || {
    tail -50 "$work/fuzz.log"
    echo "fuzz_$target found a fault (reproducer in $work)"
    exit 1
  }
  awk '/^stat::number_of_executed_units/ { runs = $2 } /^stat::average_exec_per_sec/ { rate = $2 }
       END { printf "fuzz_%s: %d executions, %d per second\n", target, runs, rate }' target="$target" "$work/fuzz.log"
  rm -rf "$work"
done
