/*
 * Per voice, this follows the input's loudness: it rectifies each sample, scales it by the gain
 * and smooths it with a one-pole filter that rises at the attack rate and falls at the release
 * rate. The envelope output is clamped at 10 V, and the gate output compares that clamped value
 * with the threshold. The meter shows the largest voice's state as a share of 10 V. The gain and
 * the two coefficients are recomputed only when their settings or the sample rate change.
 */
#include "engine/modules/modulation/EnvelopeFollower.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/VoiceRecursion.h"
#include "engine/block/Lanes.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// Both the envelope output and the meter are clamped at this value, but the stored state is not.
constexpr double envelopeCeiling = 10.0;
}

void EnvelopeFollower::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void EnvelopeFollower::render(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const int voices = voiceCount({ in });
    setOutputVoices(*this, voices);

    // A full-level signal of +-5 V reads 10 V at 0 dB.
    const float gainDb = param(gainParam), attack = param(attackParam), release = param(releaseParam), fs = context.sampleRate;
    // 0 dB gives a gain of 2.0, so a 5 V peak reads 10 V; +6 dB gives about 3.99.
    const double gain = gainMemo({ gainDb }, [&] { return 2.0 * std::pow(10.0, gainDb / 20.0); });
    const float threshold = param(thresholdParam);
    const double attackCoef = attackCoefficient({ attack, fs }, [&] { return onePoleCoefficient(attack, fs); });
    const double releaseCoef = releaseCoefficient({ release, fs }, [&] { return onePoleCoefficient(release, fs); });

    const int n = context.numSamples;
    const float* rows[maxVoices];
    laneRows(in, voices, rows);
    runVoices(rows, outputs[envOutput], envelope, voices, n,
              [gain, attackCoef, releaseCoef](double& e, float sample) LW_LAMBDA_INLINE
              {
                  const double target = std::abs(static_cast<double>(sample)) * gain;
                  // A target above the state uses the attack coefficient. For example, with e = 2,
                  // a target of 6 and a coefficient of 0.1, e moves to 2.4.
                  const double coef = target > e ? attackCoef : releaseCoef;
                  const double next = e + (target - e) * coef;
                  // An infinite or NaN input must not leave the state poisoned.
                  e = std::isfinite(next) ? next : 0.0;
                  // Only the output is clamped, so the state above 10 V still has to fall back
                  // below it before the output moves.
                  return static_cast<float>(std::min(e, envelopeCeiling));
              });
    // The largest threshold (9 V) is below the 10 V ceiling, so a saturated envelope always opens
    // the gate.
    for (int v = 0; v < voices; ++v)
        for (int s = 0; s < rowLength(n); ++s)
            outputs[gateOutput].data[v][s] = outputs[envOutput].data[v][s] > threshold ? gateHigh : 0.0f;

    double largest = 0.0;
    for (int v = 0; v < voices; ++v)
        largest = std::max(largest, envelope[v]);
    // An envelope of 4 V shows as 0.4, and anything at or above 10 V shows as 1.
    setMeter(envelopeMeter, static_cast<float>(std::min(1.0, largest / envelopeCeiling)));
}

ModuleSpec EnvelopeFollower::record()
{
    return moduleRecord<EnvelopeFollower>("follower", "Hüllkurvenfolger",
                                          "Macht aus der Lautstärke eines Signals eine Steuerspannung und ein Gate.")
        .category(modulation)
        .width(9)
        .columns(2)
        .param(gainParam, ParamSpec("gain", "Verstärkung", -12.0f, 24.0f, 0.0f, Unit::decibels).withSmallKnob())
        .param(thresholdParam, ParamSpec("threshold", "Schwelle", 0.1f, 9.0f, 2.0f, Unit::volts).withSmallKnob().withMeter(envelopeMeter))
        .param(attackParam, ParamSpec("attack", "Attack", 0.0005f, 0.2f, 0.005f, Unit::seconds).withCentre(0.02f).withSmallKnob())
        .param(releaseParam, ParamSpec("release", "Release", 0.01f, 2.0f, 0.15f, Unit::seconds).withCentre(0.2f).withSmallKnob())
        .input(inInput, PortSpec("in", "Eingang"))
        .output(envOutput, PortSpec("env", "Hüllkurve"))
        .output(gateOutput, PortSpec("gate", "Gate"));
}

std::unique_ptr<Module> makeEnvelopeFollower()
{
    return makeModule<EnvelopeFollower>();
}
} // namespace lw
