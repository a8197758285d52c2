#pragma once

// A phase in [0, 1) stepped on by one sample. When to use: oscillators and
// sweeps whose phase advances every sample (LFOs of the effects, carriers).

#include "engine/Compiler.h"
#include "engine/dsp/FastMath.h"

namespace lw
{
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
