#include "Wavefolder.h"

#include "engine/FastMath.h"
#include "EffectSpec.h"
#include "engine/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace lw
{
void Wavefolder::process(const ProcessContext& context)
{
    const int voices = voiceCount(*this);
    setOutputVoices(*this, voices);
    const int n = context.numSamples;
    const float fold = param(0);
    const float symmetry = param(1);
    const float mix = param(2);
    const Signal* in = inputs[0];
    const Signal* cvIn = inputs[1];

    for (int v = 0; v < voices; ++v)
    {
        float* out = outputs[0].data[v];
        for (int s = 0; s < n; ++s)
        {
            const float x = readInput(in, v, s);
            const float f = std::min(std::max(fold + 0.5f * readInput(cvIn, v, s), 1.0f), 12.0f);
            const float y = 5.0f * std::sin((0.2f * x * f + symmetry) * (0.5f * fast::pi));
            out[s] = mix * y + (1.0f - mix) * x;
        }
    }
}

std::unique_ptr<Module> makeWavefolder()
{
    return std::make_unique<Wavefolder>();
}

ModuleSpec wavefolderSpec()
{
    ModuleSpec spec = effectSpec(
        "folder", "Falter", "Wavefolder: faltet die Welle zurück und erzeugt neue Obertöne, ideal mit Hüllkurve am Falten-Eingang.", 8, 1);
    spec.params = {
        ParamSpec("fold", "Falten", 1.0f, 12.0f, 2.0f, Unit::number).withSmallKnob(),
        ParamSpec("symmetry", "Symmetrie", -1.0f, 1.0f, 0.0f, Unit::percent).withSmallKnob(),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1), PortSpec("fold", "Falten", "2 V = eine Faltstufe mehr", -1) };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    spec.factory = makeWavefolder;
    return spec;
}
} // namespace lw
