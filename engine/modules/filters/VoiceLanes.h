#pragma once

// Voice lanes: a sub-block of up to eight voices laid out [sample][voice], so
// that one step of a serial recursion (a filter's states) serves every voice in
// one vector. When to use: per-voice recursions that cannot run across samples.
// Lanes of voices at or above the count hold silence and compute throwaway values.

#include "engine/FastMath.h"
#include "engine/modules/VoiceBlock.h"
#include "engine/Signal.h"

#include <cstring>

namespace lw
{
// Eight rows of eight floats turned into eight columns: to[j][i] = from[i][j].
#if defined(__GNUC__) && ! defined(__clang__)
// In registers: the loops below do not vectorise at the engine's optimisation level.
LW_INLINE void transpose8(const float* const* from, float* const* to)
{
    typedef float Row __attribute__((vector_size(32)));
    typedef int Pick __attribute__((vector_size(32)));
    Row r[8], t[8], u[8];
    for (int i = 0; i < 8; ++i)
        std::memcpy(&r[i], from[i], sizeof(Row));
    for (int i = 0; i < 8; i += 2)
    {
        t[i] = __builtin_shuffle(r[i], r[i + 1], Pick { 0, 8, 1, 9, 4, 12, 5, 13 });
        t[i + 1] = __builtin_shuffle(r[i], r[i + 1], Pick { 2, 10, 3, 11, 6, 14, 7, 15 });
    }
    for (int i = 0; i < 8; i += 4)
        for (int k = 0; k < 2; ++k)
        {
            u[i + 2 * k] = __builtin_shuffle(t[i + k], t[i + k + 2], Pick { 0, 1, 8, 9, 4, 5, 12, 13 });
            u[i + 2 * k + 1] = __builtin_shuffle(t[i + k], t[i + k + 2], Pick { 2, 3, 10, 11, 6, 7, 14, 15 });
        }
    for (int j = 0; j < 4; ++j)
    {
        const Row low = __builtin_shuffle(u[j], u[j + 4], Pick { 0, 1, 2, 3, 8, 9, 10, 11 });
        const Row high = __builtin_shuffle(u[j], u[j + 4], Pick { 4, 5, 6, 7, 12, 13, 14, 15 });
        std::memcpy(to[j], &low, sizeof(Row));
        std::memcpy(to[j + 4], &high, sizeof(Row));
    }
}
#else
LW_INLINE void transpose8(const float* const* from, float* const* to)
{
    float t[8][8];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            t[j][i] = from[i][j];
    for (int j = 0; j < 8; ++j)
        std::memcpy(to[j], t[j], sizeof t[j]);
}
#endif

// Rows [voice][sample], one pointer per voice, to lanes for the first
// numSamples samples (whole vectors of 8).
LW_INLINE void rowsToLanes(const float* const* rows, float (*lanes)[maxVoices], int numSamples)
{
    for (int b = 0; b < rowLength(numSamples); b += 8)
    {
        const float* from[maxVoices];
        float* to[maxVoices];
        for (int i = 0; i < maxVoices; ++i)
        {
            from[i] = rows[i] + b;
            to[i] = lanes[b + i];
        }
        transpose8(from, to);
    }
}

// The rows of the first `voices` voices; the others read as silence.
LW_INLINE void voiceRows(const float (*rows)[subBlockSize], int voices, const float** out)
{
    for (int v = 0; v < maxVoices; ++v)
        out[v] = v < voices ? rows[v] : silentRow();
}

// Lanes back to an output's rows, all eight: rows above the voice count
// receive throwaway values no reader sees.
LW_INLINE void lanesToSignal(const float (*lanes)[maxVoices], Signal& out, int numSamples)
{
    for (int b = 0; b < rowLength(numSamples); b += 8)
    {
        const float* from[maxVoices];
        float* to[maxVoices];
        for (int i = 0; i < maxVoices; ++i)
        {
            from[i] = lanes[b + i];
            to[i] = out.data[i] + b;
        }
        transpose8(from, to);
    }
}
} // namespace lw
