#pragma once

// The compiler-specific attributes of the engine, in one place. The engine
// builds with GCC or Clang only (on Windows: clang-cl): its row vectors are
// their vector types.

#if ! defined(__GNUC__) && ! defined(__clang__)
#error "The engine needs GCC or Clang (clang-cl on Windows)."
#endif

// Helpers of the per-sample loops are always inlined: a call would stop the
// loop from being vectorised.
#define LW_INLINE inline __attribute__((always_inline))
#define LW_LAMBDA_INLINE __attribute__((always_inline))

// Out of line and out of the way: rarely taken paths (a row across the end of
// its buffer, a line too short for rows) kept from swelling the code of the
// loops around them, which is fetched afresh every sub-block.
#define LW_RARE __attribute__((noinline, cold))

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
// Per-sample loops are built twice, for plain x86-64 and for CPUs with AVX2
// and FMA; the loader picks one. Not under ThreadSanitizer: the loader's
// picking code is instrumented and runs before the sanitizer is set up.
// Only non-virtual members and free functions carry it: GCC cannot clone a
// virtual function, so a module's virtual `process` calls a cloned `render`.
// The loader's resolver picks a clone once per function symbol, not on each
// call, and the always-inlined helpers are built into each clone.
#define LW_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LW_VECTOR_CLONES
#endif

// LW_VECTOR_CLONES for loops whose samples must not depend on the CPU: under
// GCC, which builds the clones, every product is rounded before it is added
// (no fused multiply-add), so the AVX2 build gives the plain build's samples
// to the last bit, and sums whose products come in mirrored order (the two
// sides of a mono signal) stay equal.
#if defined(__GNUC__) && ! defined(__clang__)
#define LW_UNFUSED_CLONES LW_VECTOR_CLONES __attribute__((optimize("fp-contract=off")))
#else
#define LW_UNFUSED_CLONES LW_VECTOR_CLONES
#endif

// A lone voice's four ladder states must stay in separate registers: packed
// into one vector by GCC's basic-block vectoriser, every step of its chain
// waits on shuffles.
#if defined(__GNUC__) && ! defined(__clang__)
#define LW_KEEP_STATES_APART __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define LW_KEEP_STATES_APART
#endif
