#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a
# bounded time on the committed seed corpus plus large hostile documents
# generated into the run's corpus; a crash, or an input that takes over 10 s
# (a reader gone slow on large documents), fails the run.
#   LW_FUZZ_SECONDS (default 60) bounds each run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${LW_FUZZ_SECONDS:-60}

source "$root/scripts/ccache-launcher.sh"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -g" \
  -DCMAKE_SHARED_LINKER_FLAGS="-shared-libsan" \
  -DCMAKE_MODULE_LINKER_FLAGS="-shared-libsan" \
  -DLW_BUILD_FUZZERS=ON -DLW_BUILD_TESTS=OFF "${launcher[@]}"
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_state fuzz_patch_file write_hostile_documents

# Room for the largest document the readers take (4 MiB) and the state
# target's leading framing byte.
max_len=$((4 * 1024 * 1024 + 1))

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
for target in state patch_file; do
  work=$(mktemp -d)
  "$root/build-fuzz/bench/write_hostile_documents" "$work" "$target"
  echo "== fuzz_$target for ${seconds} s"
  (cd "$work" && "$root/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=4096 -max_len="$max_len" -print_final_stats=1 \
      "$work" "$root/fuzz/corpus/$target") || { echo "fuzz_$target found a fault (reproducer in $work)"; exit 1; }
  rm -rf "$work"
done
