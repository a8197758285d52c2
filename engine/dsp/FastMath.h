#pragma once

// Cheap, close stand-ins for exp2, exp, sin, cos and tanh. They are evaluated
// per sample and voice, so they avoid library calls and branches and keep to
// plain arithmetic the compiler can vectorise. Accuracy is noted per function.
// When to use: inside per-sample loops; code that runs once per sub-block or
// less may call the library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Helpers of the per-sample loops are always inlined: a call would stop the
// loop from being vectorised.
#if defined(__GNUC__)
#define LW_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define LW_INLINE __forceinline
#else
#define LW_INLINE inline
#endif

#if defined(__GNUC__)
#define LW_LAMBDA_INLINE __attribute__((always_inline))
#else
#define LW_LAMBDA_INLINE
#endif

// Out of line and out of the way: rarely taken paths (a row across the end of
// its buffer, a line too short for rows) kept from swelling the code of the
// loops around them, which is fetched afresh every sub-block.
#if defined(__GNUC__)
#define LW_RARE __attribute__((noinline, cold))
#else
#define LW_RARE
#endif

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
// Per-sample loops are built twice, for plain x86-64 and for CPUs with AVX2
// and FMA; the loader picks one. Not under ThreadSanitizer: the loader's
// picking code is instrumented and runs before the sanitizer is set up.
// Only non-virtual members and free functions carry it: GCC cannot clone a
// virtual function, so a module's virtual `process` calls a cloned `render`.
// The loader's resolver picks a clone once per function symbol, not on each
// call, and the always-inlined helpers are built into each clone.
#define LW_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LW_VECTOR_CLONES
#endif

// LW_VECTOR_CLONES for loops whose samples must not depend on the CPU: under
// GCC, which builds the clones, every product is rounded before it is added
// (no fused multiply-add), so the AVX2 build gives the plain build's samples
// to the last bit, and sums whose products come in mirrored order (the two
// sides of a mono signal) stay equal.
#if defined(__GNUC__) && ! defined(__clang__)
#define LW_UNFUSED_CLONES LW_VECTOR_CLONES __attribute__((optimize("fp-contract=off")))
#else
#define LW_UNFUSED_CLONES LW_VECTOR_CLONES
#endif

namespace lw::fast
{
constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 6.28318530717959f;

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
