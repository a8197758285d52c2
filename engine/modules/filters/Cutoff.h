#pragma once

#include "engine/ModuleSpec.h"
#include "engine/modules/FastMath.h"

namespace lw
{
// The cutoff knob both resonant filters share.
ParamSpec cutoffParam();

// Cutoff in Hz from the knob, the CV input (1 V per octave at depth 1) and the
// key pitch, kept between 8 Hz and just below Nyquist.
LW_INLINE float cutoffFrequency(float base, float cv, float depth, float pitch, float keytrack, float sampleRate)
{
    const float f = base * fast::exp2(cv * depth + pitch * keytrack);
    return f < 8.0f ? 8.0f : std::min(f, 0.48f * sampleRate);
}

// sin and cos of the prewarped cutoff angle pi f / fs (at most 0.48 pi), from
// which the trapezoidal integrators take g = tan = sin / cos without a division
// of their own.
struct CutoffAngle
{
    float sin;
    float cos;
};

LW_INLINE CutoffAngle cutoffAngle(float frequency, float invSampleRate)
{
    const float w = fast::pi * frequency * invSampleRate;
    return { fast::sinHalfRange(w), fast::cosHalfRange(w) };
}
} // namespace lw
