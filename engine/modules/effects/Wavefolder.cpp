/*
 * Folds each voice's input through a sine and blends the result with the dry input by the mix
 * knob. The input is scaled by a fold amount (the knob plus half the fold cable's voltage) and
 * offset by symmetry before it goes through the sine. process only forwards to render, which keeps
 * no state between calls.
 */
#include "engine/modules/effects/Wavefolder.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"

#include <algorithm>
#include <cmath>

namespace lw
{
void Wavefolder::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Wavefolder::render(const ProcessContext& context)
{
    const int voices = voiceCount(*this);
    setOutputVoices(*this, voices);
    const int length = rowLength(context.numSamples);
    const float fold = param(foldParam);
    const float symmetry = param(symmetryParam);
    const float mix = param(mixParam);

    for (int v = 0; v < voices; ++v)
    {
        const float* inRow = inputRow(inputs[inInput], v);
        const float* cv = inputRow(inputs[foldInput], v);
        // Worked out in a local row, which nothing else can alias, so the loop vectorises.
        alignas(32) float out[subBlockSize];
        for (int s = 0; s < length; ++s)
        {
            // The knob plus 0.5 per volt, so 2 V adds one step, clamped to the knob's 1 to 12
            // range: knob 2 with 4 V gives 4.
            const float f = std::min(std::max(fold + 0.5f * cv[s], 1.0f), 12.0f);
            // sin((0.2 inRow f + symmetry) pi / 2), through the fast sine of whole cycles.
            const float cycles = (0.2f * inRow[s] * f + symmetry) * 0.25f;
            // Taking the fraction keeps the fast sine within one cycle. With fold 1 and symmetry
            // 0, an input of 5 gives 0.25 cycles, a peak of 5, and an input of 10 gives 0.5
            // cycles, folded back to 0.
            const float y = 5.0f * fast::sinCycle(cycles - std::floor(cycles));
            // Mix 1 gives only the folded wave; mix 0 passes the input unchanged.
            out[s] = mix * y + (1.0f - mix) * inRow[s];
        }
        copyRow(out, outputs[outOutput].data[v], length);
    }
}

ModuleSpec Wavefolder::record()
{
    return moduleRecord<Wavefolder>("folder", "Falter",
                                    "Wavefolder: faltet die Welle zurück und erzeugt neue Obertöne, ideal mit Hüllkurve am Falten-Eingang.")
        .category(effects)
        .width(8)
        .columns(1)
        .param(foldParam, ParamSpec("fold", "Falten", 1.0f, 12.0f, 2.0f, Unit::number).withSmallKnob())
        .param(symmetryParam, ParamSpec("symmetry", "Symmetrie", -1.0f, 1.0f, 0.0f, Unit::percent).withSmallKnob())
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .input(inInput, PortSpec("in", "Eingang"))
        .input(foldInput, PortSpec("fold", "Falten", "2 V = eine Faltstufe mehr"))
        .output(outOutput, PortSpec("out", "Ausgang"));
}

std::unique_ptr<Module> makeWavefolder()
{
    return makeModule<Wavefolder>();
}
} // namespace lw
