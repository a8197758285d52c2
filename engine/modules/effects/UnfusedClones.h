#pragma once

// LW_VECTOR_CLONES for loops whose samples must not depend on the CPU: every
// product is rounded before it is added (no fused multiply-add), so the AVX2
// build gives the plain build's samples to the last bit, and sums whose
// products come in mirrored order (the two sides of a mono signal) stay equal.

#include "engine/FastMath.h"

#if defined(__GNUC__) && ! defined(__clang__)
#define LW_UNFUSED_CLONES LW_VECTOR_CLONES __attribute__((optimize("fp-contract=off")))
#else
#define LW_UNFUSED_CLONES LW_VECTOR_CLONES
#endif
