#pragma once

#include <algorithm>
#include <cmath>

namespace lw
{
constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 6.28318530717959f;

// tanh within 1e-4 of the true curve and never beyond ±1, at a fifth of the
// cost of the library call; the echo saturates every sample with it.
inline float fastTanh(float x)
{
    x = std::min(std::max(x, -4.97f), 4.97f);
    const float x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2))) / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}

// One step of a free-running phase in cycles, kept in [0, 1).
inline float advancePhase(float phase, float increment)
{
    phase += increment;
    phase -= std::floor(phase);
    return std::isfinite(phase) ? phase : 0.0f;
}
} // namespace lw
