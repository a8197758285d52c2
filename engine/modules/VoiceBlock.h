#pragma once

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRules.h"
#include "engine/Signal.h"

#include <algorithm>
#include <cstring>

// Per-sub-block access to inputs for the modules whose per-sample loops run a
// fixed 32 samples so the compiler can vectorise them; samples past the
// sub-block's length are computed and ignored.

namespace lw
{
// Frequency of 0 V at a pitch input (MIDI note 60).
constexpr float middleC = 261.6256f;

// Silence for inputs that read nothing.
inline const float* silentRow()
{
    alignas(32) static const float zeros[subBlockSize] = {};
    return zeros;
}

// The samples one voice reads from an input for a whole sub-block: the
// one-voice rule of readInput, resolved once per sub-block.
inline const float* inputRow(const Signal* buffer, int voice)
{
    if (buffer == nullptr)
        return silentRow();
    if (buffer->voices == 1)
        return buffer->data[0];
    if (voice < buffer->voices)
        return buffer->data[voice];
    return silentRow();
}

// inputRow for voices 0 to voices - 1, with the one-voice rule resolved once.
LW_INLINE void inputRows(const Signal* buffer, int voices, const float** rows)
{
    const int carried = buffer == nullptr ? 0 : buffer->voices == 1 ? maxVoices : static_cast<int>(buffer->voices);
    for (int v = 0; v < voices; ++v)
        rows[v] = v < carried ? buffer->data[buffer->voices == 1 ? 0 : v] : silentRow();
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

// Whether `input` is the keyboard's pitch or gate and its rows are known to
// hold one value each for the sub-block, which spares isConstant's look.
LW_INLINE bool isSteadyKeyboard(const Signal* input, const ProcessContext& context)
{
    return context.keyRowsSteady && input != nullptr && (input == context.pitch || input == context.gate);
}

// fast::advancePhase, with the floor only when the step leaves [0, 1): a
// phase slower than the sample rate rarely does, and the serial chain from
// sample to sample is then a single addition. The same result in every case.
LW_INLINE float stepPhase(float phase, float increment)
{
    const float next = phase + increment;
    if (next >= 0.0f && next < 1.0f)
        return next;
    return fast::advancePhase(phase, increment);
}
} // namespace lw
