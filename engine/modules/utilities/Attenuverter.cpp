/*
 * Scales, inverts and offsets two independent signals. Process hands each block to render, which
 * runs the A half and then the B half through the same steps. Each half reads its own input, takes
 * its output's voice count from that input, and writes input times scale plus offset, clamped to
 * ±12 V, voice by voice.
 */
#include "engine/modules/utilities/Attenuverter.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"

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
    // The same body runs twice, first with A's knobs and jacks and then with B's; the flag picks
    // every index, so the two halves share no state.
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
            // Example: 8 V at scale -1 with offset -5 V gives -13 V, which is held at -12 V.
            for (int s = 0; s < length; ++s)
                y[s] = std::clamp(inRow[s] * scale + offset, -12.0f, 12.0f);
            // The row is copied out only after it is complete, so an output row that is also this
            // voice's input is fully read before anything overwrites it.
            copyRow(y, out.data[v], length);
        }
    }
}

ModuleSpec Attenuverter::record()
{
    return moduleRecord<Attenuverter>("atten", "Abschwächer",
                                      "Zweifach Abschwächen, Umkehren und Verschieben. Ohne Eingang eine feste Spannung.")
        .category(utilities)
        .width(8)
        .columns(2)
        .param(scale1Param, ParamSpec("scale1", "Stärke A", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .param(offset1Param, ParamSpec("offset1", "Versatz A", -10.0f, 10.0f, 0.0f, Unit::volts).withSmallKnob())
        .param(scale2Param, ParamSpec("scale2", "Stärke B", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .param(offset2Param, ParamSpec("offset2", "Versatz B", -10.0f, 10.0f, 0.0f, Unit::volts).withSmallKnob())
        .input(aInput, PortSpec("a", "Ein A"))
        .input(bInput, PortSpec("b", "Ein B"))
        .output(aOutput, PortSpec("a", "Aus A"))
        .output(bOutput, PortSpec("b", "Aus B"));
}

std::unique_ptr<Module> makeAttenuverter()
{
    return makeModule<Attenuverter>();
}
} // namespace lw
