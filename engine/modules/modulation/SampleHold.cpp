#include "SampleHold.h"

#include "engine/ModuleRules.h"

#include <cmath>

namespace lw
{
namespace
{
constexpr float lampFade = 0.85f;
constexpr float glideSecondsAtFull = 0.3f;
} // namespace

void SampleHold::process(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, 0);
    const Signal* trig = gateInput(*this, 1, context);
    const int voices = voiceCount({ in, trig });
    outputs[0].voices = voices;
    outputs[1].voices = 1;

    const double glide = onePoleCoefficient(param(0) * glideSecondsAtFull, sampleRate);
    const double scale = param(1);

    // One generator serves the noise output first, then the sampled values.
    Xorshift rng { rngState };
    float* noise = outputs[1].data[0];
    for (int j = 0; j < context.numSamples; ++j)
        noise[j] = rng.nextBipolar() * 5.0f;

    bool triggered = false;
    for (int v = 0; v < voices; ++v)
    {
        float target = held[v];
        double value = smoothed[v];
        GateDetector trigger { trigHigh[v] };
        float* out = outputs[0].data[v];
        for (int s = 0; s < context.numSamples; ++s)
        {
            if (trigger.update(readInput(trig, v, s)))
            {
                triggered = true;
                // A non-finite sample would be held until the next trigger.
                target = in != nullptr ? finiteOr(readInput(in, v, s), 0.0f) : rng.nextBipolar() * 5.0f;
            }
            value = glide >= 1.0 ? target : value + (target - value) * glide;
            out[s] = static_cast<float>(value * scale);
        }
        held[v] = target;
        smoothed[v] = value;
        trigHigh[v] = trigger.on;
    }
    rngState = rng.state;

    setMeter(0, triggered ? 1.0f : meter(0) * lampFade);
}

std::unique_ptr<Module> makeSampleHold()
{
    return std::make_unique<SampleHold>();
}

ModuleSpec makeSampleHoldSpec()
{
    ModuleSpec spec;
    spec.id = "sh";
    spec.name = "Abtaster";
    spec.description = "Sample & Hold: hält bei jedem Trigger den Eingang fest. Ohne Kabel: Zufall bei jedem Tastenanschlag.";
    spec.category = modulation;
    spec.width = 8;
    spec.columns = 1;
    spec.display = DisplayKind::none;
    spec.displayHeight = 0;
    spec.meterCount = 1;
    spec.params = {
        ParamSpec("slew", "Glätten", 0.0f, 1.0f, 0.0f, Unit::percent).withSmallKnob(),
        ParamSpec("scale", "Stärke", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
    };
    spec.inputs = {
        PortSpec("in", "Eingang", "Frei: internes Rauschen", -1),
        PortSpec("trig", "Trigger", "Frei: Tastenanschlag", 0),
    };
    spec.outputs = {
        PortSpec("out", "Ausgang", "", -1),
        PortSpec("noise", "Rauschen", "", -1),
    };
    spec.factory = makeSampleHold;
    return spec;
}
} // namespace lw
