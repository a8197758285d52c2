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
// row of running maxima, folded to one vector. The four loads of a lane in
// one statement keep the fold a vector loop; a short sub-block's row may be
// unwritten past its end, so it takes peakOf.
LW_INLINE float rowPeak(const float* row, int numSamples)
{
    if (numSamples < subBlockSize)
        return peakOf(row, numSamples);
    alignas(32) float folded[8];
    for (int s = 0; s < 8; ++s)
    {
        const float a = std::abs(row[s]), b = std::abs(row[s + 8]), c = std::abs(row[s + 16]), d = std::abs(row[s + 24]);
        folded[s] = std::max(std::max(a, b), std::max(c, d));
    }
    return peakOfLanes(folded);
}

// Running peaks raised to |x| where it stands higher (std::max lane by lane,
// so a NaN in x is passed over). By reference: the plain x86-64 build passes
// these vectors differently.
LW_INLINE void raisePeaks(RowVector& peaks, const RowVector& x)
{
    const RowVector size = reinterpret_cast<RowVector>(reinterpret_cast<RowVectorBits>(x) & 0x7fffffff);
    peaks = peaks < size ? size : peaks;
}

// Running maxima of eight lanes raised by a block of eight samples starting
// at sample s, with the samples at or past numSamples left out (as 0, so the
// block must hold magnitudes, never below 0). When to use: peaks gathered
// block by block in a register, for peakOfVector at the end.
LW_INLINE void gatherPeaks(RowVector& peaks, const RowVector& block, int s, int numSamples)
{
    const RowVectorBits lane = { 0, 1, 2, 3, 4, 5, 6, 7 };
    const RowVectorBits inside = lane + s < numSamples;
    const RowVector kept = reinterpret_cast<RowVector>(reinterpret_cast<RowVectorBits>(block) & inside);
    peaks = peaks < kept ? kept : peaks;
}

// The largest of the eight lanes gathered by gatherPeaks.
LW_INLINE float peakOfVector(const RowVector& peaks)
{
    alignas(32) float lanes[8];
    rowVector(lanes, 0) = peaks;
    return peakOfLanes(lanes);
}
} // namespace lw
