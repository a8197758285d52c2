#pragma once

// The rows a module reads from its inputs for a whole sub-block, with the
// one-voice rule of readInput resolved once. When to use: per-sample loops
// that read an input voice by voice.

#include "engine/Compiler.h"
#include "engine/Signal.h"
#include "engine/block/Rows.h"

namespace lw
{
// The samples one voice reads from an input for a whole sub-block.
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

// Whether `input` is the keyboard's pitch or gate and its rows are known to
// hold one value each for the sub-block, which spares isConstant's look.
LW_INLINE bool isSteadyKeyboard(const Signal* input, const ProcessContext& context)
{
    return context.keyRowsSteady && input != nullptr && (input == context.pitch || input == context.gate);
}
} // namespace lw
