#pragma once

#include "engine/ModuleRules.h"
#include "engine/Signal.h"

namespace lw
{
// One voice of an input over a sub-block, padded with zeros to the full
// sub-block length so the per-sample loops that follow can run a fixed count.
inline void readVoice(const Signal* buffer, int voice, int numSamples, float (&dest)[subBlockSize])
{
    for (int s = 0; s < numSamples; ++s)
        dest[s] = readInput(buffer, voice, s);
    for (int s = numSamples; s < subBlockSize; ++s)
        dest[s] = 0.0f;
}
} // namespace lw
