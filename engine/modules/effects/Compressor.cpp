/*
 * Compresses a stereo pair with one gain shared by both channels. For each sample it measures the
 * side-chain input if one is connected, otherwise the louder channel. It turns the excess over the
 * threshold into a target reduction in decibels and smooths that target into the envelope, which
 * is kept in the module between blocks. It then applies the reduction and the make-up gain,
 * blended with the dry signal. A silent block with no reduction left skips all of this, and the
 * meter shows the block's largest reduction.
 */
#include "engine/modules/effects/Compressor.h"

#include "engine/dsp/FastMath.h"
#include "engine/modules/effects/Stereo.h"
#include "engine/dsp/ZeroRow.h"

#include <algorithm>
#include <cmath>

namespace lw
{
void Compressor::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Compressor::render(const ProcessContext& context)
{
    beginStereo(*this);
    const int n = context.numSamples;
    const float fs = context.sampleRate;
    const float threshold = param(thresholdParam);
    // The share of the excess that is removed: ratio 4 gives 0.75, so 8 dB over the threshold
    // becomes 6 dB of reduction; ratio 1 gives 0 and no compression.
    const float slope = 1.0f - 1.0f / param(ratioParam);
    const float makeupDb = param(makeupParam), attack = param(attackParam), release = param(releaseParam);
    // Decibels to a linear gain: 6 dB gives about 1.995.
    const float makeupGain = makeup({ makeupDb }, [&] { return std::pow(10.0f, makeupDb * 0.05f); });
    // The attack and release times are time constants themselves here.
    const float attackStep = attackCoefficient({ attack, fs }, [&] { return onePoleCoefficient(attack, fs); });
    const float releaseStep = releaseCoefficient({ release, fs }, [&] { return onePoleCoefficient(release, fs); });
    const float mix = param(mixParam);
    const Signal* side = inputs[sideInput];
    // 20·log10 and 10^(-x/20) through the natural logarithm and exponential.
    const float dbPerNeper = 20.0f / std::log(10.0f);
    const float nepersPerDb = std::log(10.0f) / 20.0f;

    float* outL = outputs[leftOutput].data[0];
    float* outR = outputs[rightOutput].data[0];
    alignas(32) float left[subBlockSize], right[subBlockSize], sideRow[subBlockSize];
    sumStereoRows(inputs, left, right);
    sumVoicesRow(side, sideRow);
    // Silence with nothing to release stays silence, exactly.
    if (envelope == 0.0f && isZeroRow(left, n) && isZeroRow(right, n) && isZeroRow(sideRow, n))
    {
        std::fill(outL, outL + n, 0.0f);
        std::fill(outR, outR + n, 0.0f);
        if (meterCount > 0)
            setMeter(reductionMeter, 0.0f);
        return;
    }

    // The levels and their logarithms come first, the envelope follows them
    // serially, the gains after it: the library calls no longer wait on the
    // envelope's chain.
    alignas(32) float targets[subBlockSize], envelopes[subBlockSize];
    for (int s = 0; s < n; ++s)
    {
        // With a side-chain connected, the two main channels are not measured at all.
        const float detected = side != nullptr ? std::abs(sideRow[s]) : std::max(std::abs(left[s]), std::abs(right[s]));
        // The floor of 0.000001 of 5 V, which is -120 dB, keeps the logarithm finite on silence;
        // 0.5 V reads as -20 dB.
        const float levelDb = dbPerNeper * std::log(std::max(0.000001f, detected / 5.0f)); // 5 V = 0 dB
        const float over = levelDb - threshold;
        targets[s] = over > 0.0f ? slope * over : 0.0f;
    }
    float peak = 0.0f;
    for (int s = 0; s < n; ++s)
    {
        const float target = targets[s];
        // A rising target uses the attack step and a falling one the release step, each moving the
        // envelope by that share of the remaining distance.
        envelope += (target - envelope) * (target > envelope ? attackStep : releaseStep);
        // An infinite level would leave the envelope unable to come back.
        envelope = finiteOr(envelope, 0.0f);
        envelopes[s] = envelope;
        peak = std::max(peak, envelope);
    }
    for (int s = 0; s < n; ++s)
    {
        // A 6 dB reduction gives exp(-0.1151 × 6), about 0.501, before the make-up gain.
        const float g = std::exp(-nepersPerDb * envelopes[s]) * makeupGain;
        outL[s] = g * left[s] * mix + (1.0f - mix) * left[s];
        outR[s] = g * right[s] * mix + (1.0f - mix) * right[s];
    }
    // 12 dB of peak reduction fills the meter, and anything more stays at full.
    if (meterCount > 0)
        setMeter(reductionMeter, std::min(peak / 12.0f, 1.0f));
}

ModuleSpec Compressor::record()
{
    return withStereoPorts(moduleRecord<Compressor>("comp", "Kompressor", "Stereo-Kompressor mit Sidechain-Eingang."))
        .category(effects)
        .width(12)
        .columns(3)
        .param(thresholdParam, ParamSpec("threshold", "Schwelle", -48.0f, 0.0f, -18.0f, Unit::decibels).withMeter(reductionMeter))
        .param(ratioParam, ParamSpec("ratio", "Verhältnis", 1.0f, 20.0f, 4.0f, Unit::ratio).withCentre(4.0f))
        .param(makeupParam, ParamSpec("makeup", "Aufholen", 0.0f, 24.0f, 4.0f, Unit::decibels))
        .param(attackParam, ParamSpec("attack", "Attack", 0.0001f, 0.1f, 0.005f, Unit::seconds).withCentre(0.01f).withSmallKnob())
        .param(releaseParam, ParamSpec("release", "Release", 0.01f, 2.0f, 0.15f, Unit::seconds).withCentre(0.2f).withSmallKnob())
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .input(sideInput, PortSpec("side", "Sidechain", "Steuert die Kompression statt des Eingangs"));
}

std::unique_ptr<Module> makeCompressor()
{
    return makeModule<Compressor>();
}
} // namespace lw
