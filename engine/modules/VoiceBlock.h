#pragma once

#include "engine/FastMath.h"
#include "engine/ModuleRules.h"
#include "engine/Signal.h"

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
    alignas(16) static const float zeros[subBlockSize] = {};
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

// Whether a row holds one value for the first n samples, so per-sample work on
// it can be done once.
inline bool isConstant(const float* row, int n)
{
    for (int s = 1; s < n; ++s)
        if (row[s] != row[0])
            return false;
    return true;
}
} // namespace lw
