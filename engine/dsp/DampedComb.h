#pragma once

// One step of a feedback comb with a one-pole low-pass in its loop. When to
// use: a reverb's or resonator's comb whose echoes lose their highs as they repeat.
// Schroeder's feedback comb with Moorer's loop low-pass, in the form Freeverb uses (Jezar, 2000).

#include "engine/dsp/FastMath.h"

namespace lw
{
// `sample` comes in as the line's output and leaves as what goes back into
// the line: the damped echo times the feedback `room` plus the new input. The
// damping low-pass state `store` moves on (keep = 1 - damp).
// Generic over a single comb and a row vector of combs, one per lane, fed the
// same input (by reference: the plain x86-64 build passes vectors differently).
template <typename T, typename Input>
LW_INLINE void dampedCombStep(T& sample, const Input& input, float room, float keep, float damp, T& store)
{
    store = sample * keep + store * damp;
    sample = store * room + input;
}
} // namespace lw
