#pragma once

// Whole sub-block rows in and out of circular buffers, in at most two
// stretches. When to use: a line longer than a sub-block that is read and
// written a row at a time (echo, reverb).

#include "engine/dsp/FastMath.h"
#include "engine/Signal.h"
#include "engine/dsp/DelayLine.h"
#include "engine/modules/VoiceBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Out of line and out of the way: rarely taken paths (a row across the end of
// its buffer, a line too short for rows) kept from swelling the code of the
// loops around them, which is fetched afresh every sub-block.
#if defined(__GNUC__)
#define LW_RARE __attribute__((noinline, cold))
#else
#define LW_RARE
#endif

namespace lw
{
LW_RARE inline void copyFromRingWrapped(const float* ring, int32_t size, int32_t pos, int n, float* row)
{
    const int first = size - pos;
    copySamples(ring + pos, row, first);
    copySamples(ring, row + first, n - first);
}

LW_RARE inline void copyToRingWrapped(float* ring, int32_t size, int32_t pos, int n, const float* row)
{
    const int first = size - pos;
    copySamples(row, ring + pos, first);
    copySamples(row + first, ring, n - first);
}

// n samples of a circular buffer of `size` samples, from `pos` on, into `row`.
LW_INLINE void copyFromRing(const float* ring, int32_t size, int32_t pos, int n, float* row)
{
    if (pos + n <= size)
        copySamples(ring + pos, row, n);
    else
        copyFromRingWrapped(ring, size, pos, n, row);
}

// n samples of `row` into a circular buffer from `pos` on; returns the position after them.
LW_INLINE int32_t copyToRing(float* ring, int32_t size, int32_t pos, int n, const float* row)
{
    if (pos + n <= size)
        copySamples(row, ring + pos, n);
    else
        copyToRingWrapped(ring, size, pos, n, row);
    return pos + n < size ? pos + n : pos + n - size;
}

// rowInPlace's copy, for a row across the end of its buffer.
LW_RARE inline float* rowToScratch(const std::vector<float>& buffer, int32_t pos, int n, float* scratch)
{
    copyFromRing(buffer.data(), static_cast<int32_t>(buffer.size()), pos, n, scratch);
    std::fill(scratch + n, scratch + rowLength(n), 0.0f);
    return scratch;
}

// The n samples of a circular buffer from `pos` on, for a row loop over
// rowLength(n) samples that reads and rewrites them in place (writing back
// unchanged what lies past n): the buffer itself while the row fits before its
// end, else `scratch` holding them, followed by zeros.
LW_INLINE float* rowInPlace(std::vector<float>& buffer, int32_t pos, int n, float* scratch)
{
    if (pos + rowLength(n) <= static_cast<int32_t>(buffer.size()))
        return buffer.data() + pos;
    return rowToScratch(buffer, pos, n, scratch);
}

LW_RARE inline void rowFromScratch(std::vector<float>& buffer, int32_t pos, int n, const float* scratch)
{
    copyToRing(buffer.data(), static_cast<int32_t>(buffer.size()), pos, n, scratch);
}

// After rowInPlace: a row rewritten in `scratch` copied back. Returns the
// position after the row.
LW_INLINE int32_t rowBack(std::vector<float>& buffer, int32_t pos, int n, const float* row, const float* scratch)
{
    const int32_t size = static_cast<int32_t>(buffer.size());
    if (row == scratch)
        rowFromScratch(buffer, pos, n, scratch);
    return pos + n < size ? pos + n : pos + n - size;
}

// n samples into a line as its sample-by-sample write stores them: a
// non-finite sample as zero.
LW_INLINE void writeFiniteRow(DelayLine& line, const float* __restrict row, int n)
{
    alignas(32) float finite[subBlockSize];
    const int length = rowLength(n);
    for (int s = 0; s < length; ++s)
        finite[s] = std::isfinite(row[s]) ? row[s] : 0.0f;
    line.writePos = copyToRing(line.buffer.data(), line.mask + 1, line.writePos, n, finite);
}

LW_INLINE void interpolateRow(float* __restrict row, const float* __restrict stretch, const float* __restrict fraction, int length)
{
    for (int s = 0; s < length; ++s)
        row[s] = stretch[s] + (stretch[s + 1] - stretch[s]) * fraction[s];
}

// Where readLinearFrom(position + s, delays[s]) reads for each s of a row, in
// any line of mask + 1 samples: worked out once for lines written in step
// (the echo's two sides).
struct RowTaps
{
    alignas(32) float fraction[subBlockSize];
    const float* delays;
    int32_t position;
    int32_t first; // the whole part of the first read position
    int n;
    // Whether the read positions leave the one stretch of a steady or slowly
    // gliding delay.
    bool scattered;
};

LW_INLINE void findTaps(RowTaps& taps, int32_t lineMask, int32_t position, const float* delays, int n)
{
    const int length = rowLength(n);
    alignas(32) int32_t index[subBlockSize];
    for (int s = 0; s < length; ++s)
    {
        const float r = static_cast<float>((position + s) & lineMask) - delays[s];
        const float whole = std::floor(r);
        taps.fraction[s] = r - whole;
        index[s] = static_cast<int32_t>(whole);
    }
    taps.first = static_cast<int32_t>(std::floor(static_cast<float>(position & lineMask) - delays[0]));
    // Unsigned, so a wild position wraps instead of overflowing.
    uint32_t offStep = 0;
    for (int s = 0; s < n; ++s)
        offStep |= static_cast<uint32_t>(index[s]) - static_cast<uint32_t>(taps.first) - static_cast<uint32_t>(s);
    taps.delays = delays;
    taps.position = position;
    taps.n = n;
    taps.scattered = (offStep & static_cast<uint32_t>(lineMask)) != 0;
}

// The taps one by one, where the read positions leave one stretch (a delay
// moved by its time input): a vector clone's code, as the read rounds with
// the vector instructions' floor.
LW_INLINE void readScatteredRow(const DelayLine& line, const RowTaps& taps, float* row)
{
    for (int s = 0; s < taps.n; ++s)
        row[s] = line.readLinearFrom(taps.position + s, taps.delays[s]);
    std::fill(row + taps.n, row + rowLength(taps.n), 0.0f);
}

// A row of a line as readLinearFrom(position + s, delays[s]) reads it, with
// the same rounding. While the read positions step on by one sample each the
// samples come from one stretch of the line and the row is worked on whole.
LW_INLINE void readDelayedRow(const DelayLine& line, const RowTaps& taps, float* row)
{
    const int n = taps.n;
    const int length = rowLength(n);
    if (taps.scattered)
    {
        readScatteredRow(line, taps, row);
        return;
    }
    const int32_t from = taps.first & line.mask;
    const float* stretch = line.buffer.data() + from;
    alignas(32) float copy[subBlockSize + 1];
    if (from + length + 1 > line.mask + 1)
    {
        copyFromRing(line.buffer.data(), line.mask + 1, from, length + 1, copy);
        stretch = copy;
    }
    interpolateRow(row, stretch, taps.fraction, length);
}

LW_INLINE void readDelayedRow(const DelayLine& line, int32_t position, const float* delays, int n, float* row)
{
    RowTaps taps;
    findTaps(taps, line.mask, position, delays, n);
    readDelayedRow(line, taps, row);
}
} // namespace lw
