#include "Attenuverter.h"

#include "UtilitySpec.h"
#include "engine/ModuleRules.h"

#include <algorithm>

namespace lw
{
void Attenuverter::process(const ProcessContext& context)
{
    for (int half = 0; half < 2; ++half)
    {
        const Signal* in = patchedInput(*this, half);
        // Each half keeps its own input's voice count.
        const int n = voiceCount({ in });
        Signal& out = outputs[static_cast<size_t>(half)];
        out.voices = n;
        const float scale = param(2 * half);
        const float offset = param(2 * half + 1);
        for (int v = 0; v < n; ++v)
            for (int s = 0; s < context.numSamples; ++s)
                out.data[v][s] = std::clamp(readInput(in, v, s) * scale + offset, -12.0f, 12.0f);
    }
}

std::unique_ptr<Module> makeAttenuverter()
{
    return std::make_unique<Attenuverter>();
}

ModuleSpec attenuverterSpec()
{
    ModuleSpec s = utilitySpec("atten", "Abschwächer",
                               "Zweifach Abschwächen, Umkehren und Verschieben. Ohne Eingang eine feste Spannung.",
                               8, 2, 0);
    s.params = {
        ParamSpec("scale1", "Stärke A", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
        ParamSpec("offset1", "Versatz A", -10.0f, 10.0f, 0.0f, Unit::volts).withSmallKnob(),
        ParamSpec("scale2", "Stärke B", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
        ParamSpec("offset2", "Versatz B", -10.0f, 10.0f, 0.0f, Unit::volts).withSmallKnob(),
    };
    s.inputs = { PortSpec("a", "Ein A", "", -1), PortSpec("b", "Ein B", "", -1) };
    s.outputs = { PortSpec("a", "Aus A", "", -1), PortSpec("b", "Aus B", "", -1) };
    s.factory = makeAttenuverter;
    return s;
}
} // namespace lw
