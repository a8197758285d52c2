#pragma once

// One step of the trapezoidal state-variable filter. When to use: a 12 dB
// low-, band-, high-pass or notch whose cutoff may move every sample.
// Topology-preserving SVF after Zavalishin, "The Art of VA Filter Design" (2012), ch. 4.

#include "engine/dsp/FastMath.h"

namespace lw
{
// The step's coefficients from g = tan(pi fc / fs) given as sin / cos (any
// common factor cancels) and the damping k = 1 / Q: a1 = 1 / (1 + g (g + k)),
// a2 = g a1, a3 = g a2, over one common denominator.
// Generic over a single sample and a row vector of lanes, whose lanes come out
// the same (by reference: the plain x86-64 build passes vectors differently).
template <typename T>
LW_INLINE void stateVariableCoefficients(const T& sin, const T& cos, const T& k, T& a1, T& a2, T& a3)
{
    const T c2 = cos * cos;
    const T scale = 1.0f / (c2 + sin * (sin + k * cos));
    a1 = c2 * scale;
    a2 = sin * cos * scale;
    a3 = sin * sin * scale;
}

// One step of the recursion from input x: only the two integrator states s1
// and s2 are carried, band- and low-pass come out, and the high-pass and notch
// follow from them (stateVariableHighPass; notch = high + low).
template <typename T>
LW_INLINE void stateVariableStep(const T& x, const T& a1, const T& a2, const T& a3, T& s1, T& s2, T& band, T& low)
{
    const T d = x - s2;
    band = a1 * s1 + a2 * d;
    low = s2 + a2 * s1 + a3 * d;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
}

LW_INLINE float stateVariableHighPass(float x, float k, float band, float low)
{
    return x - k * band - low;
}
} // namespace lw
