#pragma once

// Whole sub-block rows of samples: fills, copies and looks that run a fixed
// 32 samples (or whole vectors of 8) so the compiler can vectorise them;
// samples past the sub-block's length are computed and ignored. When to use:
// per-sample loops of modules and of the engine's own rows.

#include "engine/Compiler.h"
#include "engine/Signal.h"

#include <algorithm>
#include <cstring>

namespace lw
{
// Silence, for inputs that read nothing and rows to be cleared.
inline const float* silentRow()
{
    alignas(32) static const float zeros[subBlockSize] = {};
    return zeros;
}

// A gain ramp adding `step` per sample from `from`, the same for every voice,
// over the first `rows` samples (rowLength of the sub-block, or all of it).
// A knob at rest (step 0) fills the row without the serial chain of additions.
LW_INLINE void fillRamp(float* ramp, float from, float step, int rows = subBlockSize)
{
    if (step == 0.0f)
        for (int s = 0; s < rows; ++s)
            ramp[s] = from;
    else
        for (int s = 0; s < rows; ++s)
            ramp[s] = from += step;
}

// A row of running maxima for std::max, whole, as rowPeak reads it. It starts
// at -0, which equals 0 and leaves every maximum from 0 up alike: a fill with
// zero bytes would become a string instruction, slow for so short a row.
LW_INLINE void startPeaks(float* row)
{
    for (int s = 0; s < subBlockSize; ++s)
        row[s] = -0.0f;
}

// A row's first `rows` samples (whole vectors of 8), a vector at a time: a copy
// of variable length would call memmove. When to use: rows of rowLength.
LW_INLINE void copyRow(const float* from, float* to, int rows)
{
    for (int s = 0; s < rows; s += 8)
        std::copy(from + s, from + s + 8, to + s);
}

// A row's first `rows` samples (whole vectors of 8) set to zero, copied from
// the silent row: a fill with zeros would become a string instruction, slow
// to start for so short a row.
LW_INLINE void clearRow(float* row, int rows)
{
    copyRow(silentRow(), row, rows);
}

// The first n samples of `from` into `to`, in pieces of fixed size: for rows
// this short a copy of variable length (a call to memmove) costs more than the
// copy itself.
LW_INLINE void copySamples(const float* from, float* to, int n)
{
    if (n == subBlockSize) // the usual case, as one inlined copy
    {
        std::memcpy(to, from, sizeof(float) * subBlockSize);
        return;
    }
    int s = 0;
    for (; s + 8 <= n; s += 8)
        std::memcpy(to + s, from + s, 8 * sizeof(float));
    for (int piece = 4; piece >= 1; piece /= 2)
        if ((n - s) & piece)
        {
            std::memcpy(to + s, from + s, static_cast<size_t>(piece) * sizeof(float));
            s += piece;
        }
}

// Whether a row holds one value for the first n samples, so per-sample work on
// it can be done once.
// Checked over the whole row without an early exit, so the check vectorises.
LW_INLINE bool isConstant(const float* row, int n)
{
    const float first = row[0];
    int differs = 0;
    for (int s = 0; s < subBlockSize; ++s)
        differs |= static_cast<int>(row[s] != first) & static_cast<int>(s > 0 && s < n);
    return differs == 0;
}
} // namespace lw
