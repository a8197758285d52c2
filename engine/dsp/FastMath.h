#pragma once

// Cheap, close stand-ins for exp2, exp, sin, cos and tanh. They are evaluated
// per sample and voice, so they avoid library calls and branches and keep to
// plain arithmetic the compiler can vectorise. Accuracy is noted per function.
// When to use: inside per-sample loops; code that runs once per sub-block or
// less may call the library.

#include "engine/Compiler.h"
#include "engine/dsp/Pi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lw::fast
{
constexpr float pi = piOf<float>;
constexpr float twoPi = 2.0f * piOf<float>;

// 2^x with a relative error below 1e-6. The argument is limited to ±126 so the
// result stays a normal number; NaN reads as -126.
LW_INLINE float exp2(float x)
{
    x = x > -126.0f ? x : -126.0f;
    x = x < 126.0f ? x : 126.0f;
    const int32_t whole = static_cast<int32_t>(x + 126.5f) - 126; // nearest integer
    const float f = x - static_cast<float>(whole);                // in [-0.5, 0.5]
    const float p
        = 1.0f
          + f
                * (0.693147181f
                   + f * (0.240226507f + f * (0.0555041087f + f * (0.00961812911f + f * (0.00133335581f + f * 0.000154035304f)))));
    const int32_t bits = (whole + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// exp2 above for every lane of a GCC float vector, to the bit the same. On a
// whole vector its limits are plain selects, where the scalar form, inlined in
// a loop, is vectorised into both sides of each limit and a blend.
template <typename Lanes>
LW_INLINE void exp2(const Lanes& in, Lanes& out)
{
    using Ints = decltype(in < in);
    Lanes x = in > -126.0f ? in : -126.0f;
    x = x < 126.0f ? x : 126.0f;
    const Ints whole = __builtin_convertvector(x + 126.5f, Ints) - 126;
    const Lanes f = x - __builtin_convertvector(whole, Lanes);
    const Lanes p
        = 1.0f
          + f
                * (0.693147181f
                   + f * (0.240226507f + f * (0.0555041087f + f * (0.00961812911f + f * (0.00133335581f + f * 0.000154035304f)))));
    const Ints bits = (whole + 127) << 23;
    out = p * reinterpret_cast<Lanes>(bits);
}

// e^x, through exp2.
LW_INLINE float exp(float x)
{
    return exp2(x * 1.44269504f);
}

// sin(x) for |x| <= pi/2, absolute error below 1e-7.
LW_INLINE float sinHalfRange(float x)
{
    const float x2 = x * x;
    return x
           * (1.0f + x2 * (-0.166666667f + x2 * (0.00833333333f + x2 * (-0.000198412698f + x2 * (2.75573192e-6f + x2 * -2.50521084e-8f)))));
}

// cos(x) for |x| <= pi/2, absolute error below 1e-8.
LW_INLINE float cosHalfRange(float x)
{
    const float x2 = x * x;
    return 1.0f
           + x2
                 * (-0.5f
                    + x2 * (0.0416666667f + x2 * (-0.00138888889f + x2 * (2.48015873e-5f + x2 * (-2.75573192e-7f + x2 * 2.08767570e-9f)))));
}

// sin(2 pi t) for t in [0, 1].
LW_INLINE float sinCycle(float t)
{
    float u = t - 0.5f;           // sin(2 pi t) = -sin(2 pi u), u in [-0.5, 0.5]
    u = u > 0.25f ? 0.5f - u : u; // fold onto [-0.25, 0.25]
    u = u < -0.25f ? -0.5f - u : u;
    return -sinHalfRange(2.0f * pi * u);
}

// tanh(x), absolute error below 1e-4, never beyond ±1 and exactly ±1 far out;
// NaN stays NaN. About a fifth of the cost of the library call.
LW_INLINE float tanh(float x)
{
    x = std::max(std::min(x, 5.0f), -5.0f); // the fraction passes 1 just before 5
    const float x2 = x * x;
    const float y = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2))) / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
    return std::max(std::min(y, 1.0f), -1.0f);
}

// tanh(x) within 2e-6 of the true curve, exactly ±1 far out; NaN stays NaN.
// For the final output stage, where the cheaper curve above is too coarse.
LW_INLINE float tanhAccurate(float x)
{
    const float a = std::min(std::abs(x), 10.0f); // tanh(10) rounds to 1
    const float e = exp2(a * 2.88539008f);        // e^(2a)
    const float t = 1.0f - 2.0f / (e + 1.0f);
    const float y = x < 0.0f ? -t : t;
    return x == x ? y : x;
}

// One step of a free-running phase in cycles, kept in [0, 1); a non-finite
// phase restarts at 0.
inline float advancePhase(float phase, float increment)
{
    phase += increment;
    phase -= std::floor(phase);
    return std::isfinite(phase) ? phase : 0.0f;
}

// x limited to [lo, hi]; NaN reads as lo, so a state fed from it stays finite.
LW_INLINE float clampFinite(float x, float lo, float hi)
{
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}
} // namespace lw::fast
