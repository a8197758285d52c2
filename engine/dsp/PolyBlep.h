#pragma once

// Polynomial band-limited step (PolyBLEP) corrections. When to use: any
// waveform with jumps (saw, square, pulse) computed from a phase, to keep its
// jumps from aliasing.
// Välimäki & Huovilainen, "Antialiasing Oscillators in Subtractive Synthesis", IEEE SPM 2007.

#include "engine/dsp/FastMath.h"

#include <algorithm>

namespace lw
{
// Polynomial correction that rounds off a unit step at phase 0 over one sample
// each side: phase t in [0, 1), phase step dt per sample and its inverse.
// Subtract it where the wave falls by 2 at the wrap (a saw), add it where it rises.
LW_INLINE float stepCorrection(float t, float dt, float invDt)
{
    const float early = t * invDt;
    const float late = (t - 1.0f) * invDt;
    const float rising = 2.0f * early - early * early - 1.0f;
    const float falling = late * late + 2.0f * late + 1.0f;
    return t < dt ? rising : (t > 1.0f - dt ? falling : 0.0f);
}

// stepCorrection for a step below half a cycle, with one polynomial instead
// of two: the falling side is the rising one mirrored, -rising(1 - t), with
// 1 - t exact there; equal to stepCorrection within a rounding.
LW_INLINE float mirroredStepCorrection(float t, float dt, float invDt)
{
    const float early = std::min(t, 1.0f - t) * invDt;
    const float rising = 2.0f * early - early * early - 1.0f;
    const float mirrored = t < 0.5f ? rising : -rising;
    return t < dt || t > 1.0f - dt ? mirrored : 0.0f;
}
} // namespace lw
