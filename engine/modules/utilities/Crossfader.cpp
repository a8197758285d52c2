#include "Crossfader.h"

#include "UtilitySpec.h"
#include "engine/ModuleRules.h"

#include <algorithm>

namespace lw
{
void Crossfader::process(const ProcessContext& context)
{
    const Signal* a = patchedInput(*this, 0);
    const Signal* b = patchedInput(*this, 1);
    const Signal* cv = patchedInput(*this, 2);
    const int n = voiceCount(*this);
    Signal& out = outputs[0];
    out.voices = n;

    const float fade = param(0);
    const float depth = param(1) * 0.1f;
    for (int v = 0; v < n; ++v)
        for (int s = 0; s < context.numSamples; ++s)
        {
            const float f = std::clamp(readInput(cv, v, s) * depth + fade, 0.0f, 1.0f);
            out.data[v][s] = (1.0f - f) * readInput(a, v, s) + f * readInput(b, v, s);
        }
}

std::unique_ptr<Module> makeCrossfader()
{
    return std::make_unique<Crossfader>();
}

ModuleSpec crossfaderSpec()
{
    ModuleSpec s = utilitySpec("xfade", "Überblender",
                               "Blendet zwischen zwei Signalen über, von Hand oder per Steuerspannung.",
                               8, 1, 0);
    s.params = {
        ParamSpec("fade", "Blende", 0.0f, 1.0f, 0.5f, Unit::percent),
        ParamSpec("depth", "CV-Tiefe", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
    };
    s.inputs = { PortSpec("a", "A", "", -1), PortSpec("b", "B", "", -1), PortSpec("cv", "Blende", "10 V = ganz B", -1) };
    s.outputs = { PortSpec("out", "Ausgang", "", -1) };
    s.factory = makeCrossfader;
    return s;
}
} // namespace lw
