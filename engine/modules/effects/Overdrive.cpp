#include "Overdrive.h"

#include "FastMath.h"
#include "EffectSpec.h"
#include "engine/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
enum Curve
{
    soft = 0,
    hard = 1,
    tube = 2,
    fuzz = 3
};

float clampUnit(float y)
{
    return std::min(std::max(y, -1.0f), 1.0f);
}

const float tubeBias = fastTanh(0.3f);

float shape(int curve, float y)
{
    switch (curve)
    {
    case hard:
        return clampUnit(y);
    case tube:
        return fastTanh(y + 0.3f) - tubeBias; // 0 at 0, leaning one way
    case fuzz:
        return 0.3f * fastTanh(4.0f * y) + 0.7f * clampUnit(2.0f * y);
    default:
        return fastTanh(y);
    }
}
} // namespace

void Overdrive::process(const ProcessContext& context)
{
    const int voices = voiceCount(*this);
    setOutputVoices(*this, voices);
    const int n = context.numSamples;

    const float drive = param(0);
    const int curve = static_cast<int>(param(1));
    const float toneCoefficient = 1.0f - std::exp(-twoPi * param(2) / context.sampleRate);
    const float mix = param(3);
    const float levelGain = std::pow(10.0f, param(4) * 0.05f);
    const float wet = 5.0f * mix * levelGain;
    const float dry = (1.0f - mix) * levelGain;
    const float lnMaxGain = std::log(60.0f);
    const Signal* in = inputs[0];
    const Signal* cvIn = inputs[1];

    for (int v = 0; v < voices; ++v)
    {
        float* out = outputs[0].data[v];
        float tone = toneState[v];
        for (int s = 0; s < n; ++s)
        {
            const float x = readInput(in, v, s);
            const float amount = std::min(std::max(drive + 0.1f * readInput(cvIn, v, s), 0.0f), 1.0f);
            const float gain = std::exp(lnMaxGain * amount); // 60^amount
            tone += (shape(curve, 0.2f * x * gain) - tone) * toneCoefficient;
            // A non-finite input must not leave the tone memory poisoned.
            tone = finiteOr(tone, 0.0f);
            out[s] = wet * tone + dry * x;
        }
        toneState[v] = tone;
    }
}

std::unique_ptr<Module> makeOverdrive()
{
    return std::make_unique<Overdrive>();
}

ModuleSpec overdriveSpec()
{
    ModuleSpec spec = effectSpec("drive", "Verzerrer", "Sättigung bis Fuzz, mit Klangfarbe und Pegel.", 10, 2);
    spec.params = {
        ParamSpec("drive", "Drive", 0.0f, 1.0f, 0.4f, Unit::percent),
        ParamSpec::choice("type", "Art", { "Weich", "Hart", "Röhre", "Fuzz" }, 0),
        ParamSpec("tone", "Farbe", 500.0f, 18000.0f, 7000.0f, Unit::hertz).withCentre(3500.0f).withSmallKnob(),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
        ParamSpec("level", "Pegel", -24.0f, 6.0f, -3.0f, Unit::decibels).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1), PortSpec("drive", "Drive", "10 V = voller Drive", -1) };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    spec.factory = makeOverdrive;
    return spec;
}
} // namespace lw
