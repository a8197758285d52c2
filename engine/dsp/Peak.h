#pragma once

// The largest magnitude in a row. When to use: meters and peak readings.

#include "engine/Signal.h"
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

// peakOf of a sub-block's row of running maxima (none negative). A whole row is
// folded to one vector first: a serial chain of 32 maxima costs more than the
// work that fills the row, and maxima are exact in any order.
LW_INLINE float rowPeak(const float* peaks, int numSamples)
{
    if (numSamples < subBlockSize)
        return peakOf(peaks, numSamples);
    alignas(32) float folded[8];
    for (int s = 0; s < 8; ++s)
        folded[s] = std::max(std::max(peaks[s], peaks[s + 8]), std::max(peaks[s + 16], peaks[s + 24]));
    return peakOf(folded, 8);
}
} // namespace lw
