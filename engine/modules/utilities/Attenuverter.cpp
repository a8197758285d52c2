#include "engine/modules/utilities/Attenuverter.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/modules/VoiceBlock.h"

#include <algorithm>

namespace lw
{
void Attenuverter::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Attenuverter::render(const ProcessContext& context)
{
    const int length = rowLength(context.numSamples);
    for (const bool first : { true, false })
    {
        const Signal* in = patchedInput(*this, first ? aInput : bInput);
        // Each half keeps its own input's voice count.
        const int n = voiceCount({ in });
        Signal& out = outputs[first ? aOutput : bOutput];
        out.voices = n;
        const float scale = param(first ? scale1Param : scale2Param);
        const float offset = param(first ? offset1Param : offset2Param);
        for (int v = 0; v < n; ++v)
        {
            const float* inRow = inputRow(in, v);
            // A local row, which nothing else can alias, so the loop vectorises.
            alignas(32) float y[subBlockSize];
            for (int s = 0; s < length; ++s)
                y[s] = std::clamp(inRow[s] * scale + offset, -12.0f, 12.0f);
            copyRow(y, out.data[v], length);
        }
    }
}

ModuleSpec Attenuverter::record()
{
    ModuleSpec spec = moduleRecord<Attenuverter>(
        { "atten", "Abschwächer", "Zweifach Abschwächen, Umkehren und Verschieben. Ohne Eingang eine feste Spannung.", utilities, 8, 2 });
    spec.params = {
        ParamSpec("scale1", "Stärke A", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
        ParamSpec("offset1", "Versatz A", -10.0f, 10.0f, 0.0f, Unit::volts).withSmallKnob(),
        ParamSpec("scale2", "Stärke B", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
        ParamSpec("offset2", "Versatz B", -10.0f, 10.0f, 0.0f, Unit::volts).withSmallKnob(),
    };
    spec.inputs = { PortSpec("a", "Ein A", "", -1), PortSpec("b", "Ein B", "", -1) };
    spec.outputs = { PortSpec("a", "Aus A", "", -1), PortSpec("b", "Aus B", "", -1) };
    return spec;
}

std::unique_ptr<Module> makeAttenuverter()
{
    return makeModule<Attenuverter>();
}
} // namespace lw
