#include "Slew.h"

#include "engine/ModuleRules.h"

#include <cmath>

namespace lw
{
void Slew::process(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, 0);
    const int voices = voiceCount({ in });
    outputs[0].voices = voices;

    const double riseCoef = onePoleCoefficient(timeToTau(param(0)), sampleRate);
    const double fallCoef = onePoleCoefficient(timeToTau(param(1)), sampleRate);

    for (int v = 0; v < voices; ++v)
    {
        double y = value[v];
        float* out = outputs[0].data[v];
        for (int s = 0; s < context.numSamples; ++s)
        {
            const double x = readInput(in, v, s);
            const double coef = x > y ? riseCoef : fallCoef;
            // A time of 0 passes the input through unchanged.
            y = coef >= 1.0 ? x : y + (x - y) * coef;
            // A non-finite input would stick forever; start over from the input.
            if (! std::isfinite(y))
                y = std::isfinite(x) ? x : 0.0;
            out[s] = static_cast<float>(y);
        }
        value[v] = y;
    }
}

std::unique_ptr<Module> makeSlew()
{
    return std::make_unique<Slew>();
}

ModuleSpec makeSlewSpec()
{
    ModuleSpec spec;
    spec.id = "slew";
    spec.name = "Gleiter";
    spec.description = "Portamento und Glättung: Sprünge werden zu Gleitbewegungen. Zwischen Klaviatur-V/Okt und Oszillator ergibt das Glide.";
    spec.category = modulation;
    spec.width = 7;
    spec.columns = 1;
    spec.display = DisplayKind::none;
    spec.displayHeight = 0;
    spec.meterCount = 0;
    spec.params = {
        ParamSpec("rise", "Anstieg", 0.0f, 5.0f, 0.1f, Unit::seconds).withCentre(0.3f).withSmallKnob(),
        ParamSpec("fall", "Abfall", 0.0f, 5.0f, 0.1f, Unit::seconds).withCentre(0.3f).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1) };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    spec.factory = makeSlew;
    return spec;
}
} // namespace lw
