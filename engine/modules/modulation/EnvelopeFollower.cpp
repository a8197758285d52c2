#include "engine/modules/modulation/EnvelopeFollower.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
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
    const double gain = 2.0 * std::pow(10.0, param(gainParam) / 20.0);
    const float threshold = param(thresholdParam);
    const double attackCoef = onePoleCoefficient(param(attackParam), context.sampleRate);
    const double releaseCoef = onePoleCoefficient(param(releaseParam), context.sampleRate);

    double largest = 0.0;
    for (int v = 0; v < voices; ++v)
    {
        double e = envelope[v];
        float* env = outputs[envOutput].data[v];
        float* gate = outputs[gateOutput].data[v];
        for (int s = 0; s < context.numSamples; ++s)
        {
            const double target = std::abs(static_cast<double>(readInput(in, v, s))) * gain;
            const double coef = target > e ? attackCoef : releaseCoef;
            e += (target - e) * coef;
            // An infinite or NaN input must not leave the state poisoned.
            if (! std::isfinite(e))
                e = 0.0f;
            const float limited = static_cast<float>(std::min(e, envelopeCeiling));
            env[s] = limited;
            gate[s] = limited > threshold ? gateHigh : 0.0f;
        }
        envelope[v] = e;
        largest = std::max(largest, e);
    }
    setMeter(0, static_cast<float>(std::min(1.0, largest / envelopeCeiling)));
}

ModuleSpec EnvelopeFollower::record()
{
    ModuleSpec spec = moduleRecord<EnvelopeFollower>({ "follower", "Hüllkurvenfolger",
                                                       "Macht aus der Lautstärke eines Signals eine Steuerspannung und ein Gate.",
                                                       modulation, 9, 2, 1 });
    spec.params = {
        ParamSpec("gain", "Verstärkung", -12.0f, 24.0f, 0.0f, Unit::decibels).withSmallKnob(),
        ParamSpec("threshold", "Schwelle", 0.1f, 9.0f, 2.0f, Unit::volts).withSmallKnob().withMeter(0),
        ParamSpec("attack", "Attack", 0.0005f, 0.2f, 0.005f, Unit::seconds).withCentre(0.02f).withSmallKnob(),
        ParamSpec("release", "Release", 0.01f, 2.0f, 0.15f, Unit::seconds).withCentre(0.2f).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1) };
    spec.outputs = {
        PortSpec("env", "Hüllkurve", "", -1),
        PortSpec("gate", "Gate", "", -1),
    };
    return spec;
}
} // namespace lw
