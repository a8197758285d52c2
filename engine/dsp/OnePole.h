#pragma once

// One-pole smoothing: y += (target - y) * c. When to use: parameter and level
// smoothing, glides, and one-pole low-passes in feedback paths.

#include "engine/dsp/FastMath.h"

#include <cmath>

namespace lw
{
// Coefficient of y += (t - y) * c for time constant tau in seconds; tau <= 0 jumps.
inline float onePoleCoefficient(float tau, float sampleRate)
{
    if (! (tau > 0.0f))
        return 1.0f;
    return 1.0f - std::exp(-1.0f / (tau * sampleRate));
}

// A time in which a one-pole move covers 99 % of a step, as a time constant.
inline float timeToTau(float seconds)
{
    return seconds / 4.6f;
}

inline float smoothTowards(float current, float target, float coefficient)
{
    return current + (target - current) * coefficient;
}

// The same move as a weighted sum, current * keep + target * coefficient with
// keep = 1 - coefficient: its serial part is one product and one addition.
// When to use: a one-pole low-pass inside a sample-by-sample feedback loop.
inline float smoothWeighted(float current, float target, float coefficient, float keep)
{
    return current * keep + target * coefficient;
}

// Coefficient of a one-pole low-pass at `frequency` Hz (impulse-invariant).
inline float onePoleLowpassCoefficient(float frequency, float sampleRate)
{
    return 1.0f - std::exp(-fast::twoPi * frequency / sampleRate);
}
} // namespace lw
