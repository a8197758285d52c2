#include "EnvelopeFollower.h"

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
    const Signal* in = patchedInput(*this, 0);
    const int voices = voiceCount({ in });
    setOutputVoices(*this, voices);

    // A full-level signal of +-5 V reads 10 V at 0 dB.
    const double gain = 2.0 * std::pow(10.0, param(0) / 20.0);
    const float threshold = param(1);
    const double attackCoef = onePoleCoefficient(param(2), sampleRate);
    const double releaseCoef = onePoleCoefficient(param(3), sampleRate);

    double largest = 0.0;
    for (int v = 0; v < voices; ++v)
    {
        double e = envelope[v];
        float* env = outputs[0].data[v];
        float* gate = outputs[1].data[v];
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

std::unique_ptr<Module> makeEnvelopeFollower()
{
    return std::make_unique<EnvelopeFollower>();
}

ModuleSpec makeEnvelopeFollowerSpec()
{
    ModuleSpec spec;
    spec.id = "follower";
    spec.name = "Hüllkurvenfolger";
    spec.description = "Macht aus der Lautstärke eines Signals eine Steuerspannung und ein Gate.";
    spec.category = modulation;
    spec.width = 9;
    spec.columns = 2;
    spec.display = DisplayKind::none;
    spec.displayHeight = 0;
    spec.meterCount = 1;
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
    spec.factory = makeEnvelopeFollower;
    return spec;
}
} // namespace lw
