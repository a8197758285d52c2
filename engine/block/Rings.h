#pragma once

// Whole sub-block rows in and out of circular buffers, in at most two
// stretches. When to use: a line longer than a sub-block that is read and
// written a row at a time (echo, reverb).

#include "engine/Compiler.h"
#include "engine/Signal.h"
#include "engine/dsp/DelayLine.h"
#include "engine/block/Rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Rows worked on in place in a circular buffer of `length` samples followed
// by a sub-block of spare ones (length >= 2 * subBlockSize): a row across the
// end runs on into the spare samples, which hold the buffer's first samples
// while it is worked on. The row itself never overlaps the buffer's first
// sub-block, so that whole sub-block goes out and back: fixed-size copies
// instead of a scratch row and copies of varying length.
LW_INLINE float* openRow(std::vector<float>& buffer, int32_t length, int32_t pos, int rows)
{
    float* memory = buffer.data();
    if (pos + rows > length)
        std::memcpy(memory + length, memory, sizeof(float) * subBlockSize);
    return memory + pos;
}

// After openRow, once the row is rewritten: what ran on past the end goes
// back to the start. Returns the position n samples on.
LW_INLINE int32_t closeRow(std::vector<float>& buffer, int32_t length, int32_t pos, int n, int rows)
{
    float* memory = buffer.data();
    if (pos + rows > length)
        std::memcpy(memory, memory + length, sizeof(float) * subBlockSize);
    return pos + n < length ? pos + n : pos + n - length;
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
