#pragma once

// The largest magnitude in a row. When to use: meters and peak readings.

#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace lw
{
LW_INLINE float peakOf(const float* samples, int numSamples)
{
    float peak = 0.0f;
    for (int s = 0; s < numSamples; ++s)
        peak = std::max(peak, std::abs(samples[s]));
    return peak;
}
} // namespace lw
