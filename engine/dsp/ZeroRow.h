#pragma once

// Whether a row holds only zeros; NaN counts as sound. When to use: deciding
// that a block is silence, so a module may skip work whose result is zero.

#include "engine/dsp/FastMath.h"

namespace lw
{
LW_INLINE bool isZeroRow(const float* row, int numSamples)
{
    bool sound = false;
    for (int s = 0; s < numSamples; ++s)
        sound = sound || row[s] != 0.0f;
    return ! sound;
}
} // namespace lw
