#pragma once

// The largest magnitude in a row. When to use: meters and peak readings.

#include "engine/Signal.h"
#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace lw
{
// The largest of eight lanes, as a tree rather than a serial chain.
LW_INLINE float peakOfLanes(const float* lanes)
{
    const float a = std::max(std::max(lanes[0], lanes[4]), std::max(lanes[2], lanes[6]));
    const float b = std::max(std::max(lanes[1], lanes[5]), std::max(lanes[3], lanes[7]));
    return std::max(a, b);
}

// Eight lanes of maxima side by side instead of one serial chain: maxima are
// exact in any order, and a NaN sample is passed over in either form.
LW_INLINE float peakOf(const float* samples, int numSamples)
{
    alignas(32) float lanes[8] = {};
    const int whole = numSamples & ~7;
    for (int s = 0; s < whole; s += 8)
        for (int j = 0; j < 8; ++j)
            lanes[j] = std::max(lanes[j], std::abs(samples[s + j]));
    for (int s = whole; s < numSamples; ++s)
        lanes[0] = std::max(lanes[0], std::abs(samples[s]));
    return peakOfLanes(lanes);
}

// peakOf of a sub-block's row (no NaN in its first numSamples), such as a
// row of running maxima, folded to one vector with the samples past
// numSamples left out. The four loads of a lane in one statement keep the
// fold a vector loop.
LW_INLINE float rowPeak(const float* row, int numSamples)
{
    alignas(32) float folded[8];
    for (int s = 0; s < 8; ++s)
    {
        const float a = s < numSamples ? std::abs(row[s]) : 0.0f;
        const float b = s + 8 < numSamples ? std::abs(row[s + 8]) : 0.0f;
        const float c = s + 16 < numSamples ? std::abs(row[s + 16]) : 0.0f;
        const float d = s + 24 < numSamples ? std::abs(row[s + 24]) : 0.0f;
        folded[s] = std::max(std::max(a, b), std::max(c, d));
    }
    return peakOfLanes(folded);
}
} // namespace lw
