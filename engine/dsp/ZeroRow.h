#pragma once

// Whether a row holds only zeros; NaN counts as sound. When to use: deciding
// that a block is silence, so a module may skip work whose result is zero.

#include "engine/dsp/FastMath.h"

namespace lw
{
// Without an early exit, so the look vectorises: silence is the case that
// matters, and it reads every sample anyway.
LW_INLINE bool isZeroRow(const float* row, int numSamples)
{
    int sound = 0;
    for (int s = 0; s < numSamples; ++s)
        sound |= static_cast<int>(row[s] != 0.0f);
    return sound == 0;
}
} // namespace lw
