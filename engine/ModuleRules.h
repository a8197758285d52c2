#pragma once

// The rules every module's process follows: voice count, input reading and
// keyboard fallbacks, with the small blocks of engine/dsp/ (gate detection,
// smoothing, the noise generator). Modules call these instead of re-deriving them.

#include "engine/Module.h"
#include "engine/Signal.h"
#include "engine/dsp/Finite.h"
#include "engine/dsp/GateDetector.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace lw
{
// A one-voice signal feeds every voice; voices beyond a wider buffer's count read 0.
inline float readInput(const Signal* buffer, int voice, int sample)
{
    if (buffer == nullptr)
        return 0.0f;
    if (buffer->voices == 1)
        return buffer->data[0][sample];
    if (voice < buffer->voices)
        return buffer->data[voice][sample];
    return 0.0f;
}

// An unpatched pitch input plays the keyboard's pitch, an unpatched gate or
// trigger input its gate; other unpatched inputs read nothing.
inline const Signal* patchedInput(const Module& module, int port)
{
    return module.inputs[static_cast<size_t>(port)];
}

// Frequency of 0 V at a pitch input (MIDI note 60).
constexpr float middleC = 261.6256f;

inline const Signal* pitchInput(const Module& module, int port, const ProcessContext& context)
{
    const Signal* patched = patchedInput(module, port);
    return patched != nullptr ? patched : context.pitch;
}

inline const Signal* gateOrKeyboard(const Module& module, int port, const ProcessContext& context)
{
    const Signal* patched = patchedInput(module, port);
    return patched != nullptr ? patched : context.gate;
}

// The widest of the buffers a module reads, at least 1; nullptr counts 1.
inline int voiceCount(std::initializer_list<const Signal*> buffers)
{
    int n = 1;
    for (const Signal* b : buffers)
        if (b != nullptr)
            n = std::max(n, static_cast<int>(b->voices));
    return std::min(n, maxVoices);
}

// Voice count of a module whose inputs have no keyboard fallback.
inline int voiceCount(const Module& module)
{
    int n = 1;
    for (const Signal* b : module.inputs)
        if (b != nullptr)
            n = std::max(n, static_cast<int>(b->voices));
    return std::min(n, maxVoices);
}

// Sum over every voice a buffer carries at one sample; 0 for nullptr.
inline float sumVoices(const Signal* buffer, int sample)
{
    if (buffer == nullptr)
        return 0.0f;
    float sum = 0.0f;
    for (int v = 0; v < buffer->voices; ++v)
        sum += buffer->data[v][sample];
    return sum;
}

// sumVoicesRow over a known number of voices, so the voice loop unrolls.
template <int voices>
LW_INLINE void sumRows(const Signal& buffer, float* row, int rows)
{
    for (int s = 0; s < rows; s += 8)
    {
        RowVector sum = RowVector {} + rowVector(buffer.data[0], s);
        for (int v = 1; v < voices; ++v)
            sum += rowVector(buffer.data[v], s);
        rowVector(row, s) = sum;
    }
}

// sumVoices for the first `rows` samples of a sub-block (whole vectors of
// 8): all of them by default, the tail of a short one included, or rowLength
// of a short one. The row must be the caller's own, overlapping no input, and
// start on a vector boundary like a Signal's rows. Each sum stays in a
// register from voice to voice and starts from the first voice (0 + x, as a
// sum from zero would) rather than from a zeroed row.
LW_INLINE void sumVoicesRow(const Signal* buffer, float* __restrict row, int rows = subBlockSize)
{
    switch (buffer == nullptr ? 0 : std::min(static_cast<int>(buffer->voices), maxVoices))
    {
        case 1:
            return sumRows<1>(*buffer, row, rows);
        case 2:
            return sumRows<2>(*buffer, row, rows);
        case 3:
            return sumRows<3>(*buffer, row, rows);
        case 4:
            return sumRows<4>(*buffer, row, rows);
        case 5:
            return sumRows<5>(*buffer, row, rows);
        case 6:
            return sumRows<6>(*buffer, row, rows);
        case 7:
            return sumRows<7>(*buffer, row, rows);
        case 8:
            return sumRows<8>(*buffer, row, rows);
        default:
            std::fill(row, row + subBlockSize, 0.0f);
    }
}

inline void setOutputVoices(Module& module, int voices)
{
    for (Signal& out : module.outputs)
        out.voices = voices;
}
} // namespace lw
