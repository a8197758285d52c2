#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"
#include "engine/ModuleSpec.h"
#include "engine/dsp/FastMath.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"

namespace lw
{
// The cutoff knob both resonant filters share.
ParamSpec cutoffParam();

// Cutoff in Hz from the knob moved by `octaves`, kept between 8 Hz and just
// below Nyquist.
LW_INLINE float cutoffFrequencyAt(float base, float octaves, float sampleRate)
{
    const float f = base * fast::exp2(octaves);
    // Never NaN (exp2 reads NaN as -126), so plain min and max serve.
    return std::max(std::min(f, 0.48f * sampleRate), 8.0f);
}

// The same moved by the CV input (1 V per octave at depth 1) and the key pitch.
LW_INLINE float cutoffFrequency(float base, float cv, float depth, float pitch, float keytrack, float sampleRate)
{
    return cutoffFrequencyAt(base, cv * depth + pitch * keytrack, sampleRate);
}

// prewarpedAngle(cutoffFrequencyAt(base, octaves, sampleRate), invSampleRate)
// for every lane of a GCC float vector, to the bit the same.
template <typename Lanes>
LW_INLINE void prewarpedAngles(float base, const Lanes& octaves, float sampleRate, float invSampleRate, Lanes& angle)
{
    Lanes f;
    fast::exp2(octaves, f);
    f = base * f;
    const float highest = 0.48f * sampleRate;
    f = highest < f ? highest : f; // std::min and std::max as above
    f = f < 8.0f ? 8.0f : f;
    angle = fast::pi * f * invSampleRate;
}

// sin and cos of the prewarped cutoff angle pi f / fs (at most 0.48 pi), from
// which the trapezoidal integrators take g = tan = sin / cos without a division
// of their own.
struct CutoffAngle
{
    float sin;
    float cos;
};

// The prewarped angle pi f / fs itself.
LW_INLINE float prewarpedAngle(float frequency, float invSampleRate)
{
    return fast::pi * frequency * invSampleRate;
}

LW_INLINE CutoffAngle cutoffAngle(float frequency, float invSampleRate)
{
    const float w = prewarpedAngle(frequency, invSampleRate);
    return { fast::sinHalfRange(w), fast::cosHalfRange(w) };
}

// sin and cos of the prewarped angle w (0 to 0.48 pi) times one common factor,
// for coefficient formulas in which it cancels: numerator and denominator of
// a convergent of Lambert's continued fraction for tan. Their ratio is within
// 2.4e-8 of tan w in exact arithmetic and within 1.4e-6 in float, about as
// close as the polynomial sine over cosine (1.8e-6), at half the work.
// Generic over a float and a GCC float vector, whose lanes come out the same.
template <typename Lanes>
LW_INLINE void scaledCutoffAngle(const Lanes& w, Lanes& sin, Lanes& cos)
{
    const Lanes w2 = w * w;
    sin = w * (135135.0f + w2 * (-17325.0f + w2 * (378.0f - w2)));
    cos = 135135.0f + w2 * (-62370.0f + w2 * (3150.0f - 28.0f * w2));
}

LW_INLINE CutoffAngle scaledCutoffAngle(float w)
{
    CutoffAngle scaled;
    scaledCutoffAngle(w, scaled.sin, scaled.cos);
    return scaled;
}

// What both resonant filters read at the start of a sub-block: their knobs,
// their inputs and, from those, their voice count (written to the outputs).
struct FilterBlock
{
    float cutoff, reso, drive, cvDepth, keytrack;
    const Signal* in;
    const Signal* cv;
    const Signal* resoCv;
    const Signal* voct;
    bool voctSteady; // the keyboard's pitch, one value per row
    int voices;
};

// Both filter classes name the same knobs and jacks.
template <class Filter>
FilterBlock beginFilterBlock(Filter& filter, const ProcessContext& context)
{
    FilterBlock b;
    b.cutoff = filter.param(Filter::cutoffParam);
    b.reso = filter.param(Filter::resoParam);
    b.drive = filter.param(Filter::driveParam);
    b.cvDepth = filter.param(Filter::cvdepthParam);
    b.keytrack = filter.param(Filter::keytrackParam);
    b.in = patchedInput(filter, Filter::inInput);
    b.cv = patchedInput(filter, Filter::cutoffInput);
    b.resoCv = patchedInput(filter, Filter::resoInput);
    // The key pitch counts only while it moves the cutoff.
    b.voct = b.keytrack > 0.0f ? pitchInput(filter, Filter::voctInput, context) : nullptr;
    b.voctSteady = isSteadyKeyboard(b.voct, context);
    b.voices = voiceCount({ b.in, b.cv, b.resoCv, b.voct });
    setOutputVoices(filter, b.voices);
    return b;
}

// Calls store(sample, coefficients) for the rowLength(numSamples) samples of
// one voice, with coefficients = make(cv, reso, pitch); an unmodulated (or
// held) cutoff and resonance need them only once.
template <typename Make, typename Store>
LW_INLINE void fillCoefficients(const FilterBlock& b, int voice, int numSamples, Make make, Store store)
{
    const float* cv = inputRow(b.cv, voice);
    const float* reso = inputRow(b.resoCv, voice);
    const float* pitch = inputRow(b.voct, voice);
    const int length = rowLength(numSamples);
    if (isConstant(cv, numSamples) && isConstant(reso, numSamples) && (b.voctSteady || isConstant(pitch, numSamples)))
    {
        const auto c = make(cv[0], reso[0], pitch[0]);
        for (int s = 0; s < length; ++s)
            store(s, c);
    }
    else
    {
        for (int s = 0; s < length; ++s)
            store(s, make(cv[s], reso[s], pitch[s]));
    }
}
} // namespace lw
