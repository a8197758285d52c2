#pragma once

// One step of a reverb's diffusing allpass with gain 0.5. When to use: the
// series diffusers after a reverb's combs, which smear each echo into many.
// Schroeder's allpass in the form Freeverb uses (Jezar, 2000): output = delayed - input,
// which leaves a ripple between 1 and 5/3 in its magnitude rather than a flat one.

#include "engine/dsp/FastMath.h"

namespace lw
{
// `signal` comes in as the input and leaves as the output; `line` comes in as
// the line's output and leaves as what goes back into the line.
// Generic over a single sample and a row vector of samples of one line
// (by reference: the plain x86-64 build passes vectors differently).
template <typename T>
LW_INLINE void allpassStep(T& signal, T& line)
{
    const T delayed = line;
    line = 0.5f * delayed + signal;
    signal = delayed - signal;
}
} // namespace lw
