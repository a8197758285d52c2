#include "engine/modules/modulation/Slew.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"

#include <cmath>

namespace lw
{
void Slew::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Slew::render(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const int voices = voiceCount({ in });
    outputs[outOutput].voices = voices;

    const double riseCoef = onePoleCoefficient(timeToTau(param(riseParam)), context.sampleRate);
    const double fallCoef = onePoleCoefficient(timeToTau(param(fallParam)), context.sampleRate);

    for (int v = 0; v < voices; ++v)
    {
        double y = value[v];
        float* out = outputs[outOutput].data[v];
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

ModuleSpec Slew::record()
{
    ModuleSpec spec = moduleRecord<Slew>(
        { "slew", "Gleiter",
          "Portamento und Glättung: Sprünge werden zu Gleitbewegungen. Zwischen Klaviatur-V/Okt und Oszillator ergibt das Glide.",
          modulation, 7, 1 });
    spec.params = {
        ParamSpec("rise", "Anstieg", 0.0f, 5.0f, 0.1f, Unit::seconds).withCentre(0.3f).withSmallKnob(),
        ParamSpec("fall", "Abfall", 0.0f, 5.0f, 0.1f, Unit::seconds).withCentre(0.3f).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1) };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    return spec;
}
} // namespace lw
