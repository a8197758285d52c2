#include "engine/modules/effects/Wavefolder.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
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
    const float fold = param(foldParam);
    const float symmetry = param(symmetryParam);
    const float mix = param(mixParam);
    const Signal* in = inputs[inInput];
    const Signal* cvIn = inputs[foldInput];

    for (int v = 0; v < voices; ++v)
    {
        float* out = outputs[outOutput].data[v];
        for (int s = 0; s < n; ++s)
        {
            const float x = readInput(in, v, s);
            const float f = std::min(std::max(fold + 0.5f * readInput(cvIn, v, s), 1.0f), 12.0f);
            // sin((0.2 x f + symmetry) pi / 2), through the fast sine of whole cycles.
            const float cycles = (0.2f * x * f + symmetry) * 0.25f;
            const float y = 5.0f * fast::sinCycle(cycles - std::floor(cycles));
            out[s] = mix * y + (1.0f - mix) * x;
        }
    }
}

ModuleSpec Wavefolder::record()
{
    ModuleSpec spec = moduleRecord<Wavefolder>(
        { "folder", "Falter", "Wavefolder: faltet die Welle zurück und erzeugt neue Obertöne, ideal mit Hüllkurve am Falten-Eingang.",
          effects, 8, 1 });
    spec.params = {
        ParamSpec("fold", "Falten", 1.0f, 12.0f, 2.0f, Unit::number).withSmallKnob(),
        ParamSpec("symmetry", "Symmetrie", -1.0f, 1.0f, 0.0f, Unit::percent).withSmallKnob(),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1), PortSpec("fold", "Falten", "2 V = eine Faltstufe mehr", -1) };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    return spec;
}
} // namespace lw
