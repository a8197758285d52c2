/*
 * Quantises each voice's input to a continuous number of levels and holds each quantised value for
 * a chosen number of samples, then blends it with the dry input. process only forwards to render,
 * which keeps each voice's counter and held value in the module between blocks, so a hold begun in
 * one block runs on into the next. record describes the knobs and the port, and makeBitcrusher
 * builds the module.
 */
#include "engine/modules/effects/Bitcrusher.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"

#include <algorithm>
#include <cmath>

namespace lw
{
void Bitcrusher::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Bitcrusher::render(const ProcessContext& context)
{
    const int voices = voiceCount(*this);
    setOutputVoices(*this, voices);
    const int n = context.numSamples;
    // Bits are continuous: 7.5 bits give about 90.5 steps per unit.
    const float bits = param(bitsParam);
    // 2^(bits - 1) steps per unit on each side of zero: 8 bits give 128, and 1 bit gives 1.
    const float steps = stepsMemo({ bits }, [&] { return std::exp2(bits - 1.0f); });
    const float hold = param(downsampleParam);
    const float mix = param(mixParam);
    const Signal* in = inputs[inInput];

    for (int v = 0; v < voices; ++v)
    {
        float* out = outputs[outOutput].data[v];
        const float* inRow = inputRow(in, v);
        // In locals, which the output stores cannot alias.
        float count = counter[v], value = held[v];
        for (int s = 0; s < n; ++s)
        {
            count += 1.0f;
            // The fractional count carries over: with a hold of 2.5 the count reaches 3, leaves
            // 0.5, then reaches 2.5 and leaves 0, so holds alternate between 3 and 2 samples.
            if (count >= hold)
            {
                count -= hold;
                // ±5 V maps to ±1 and is clipped there. With 128 steps, 1.3 V gives 0.26, then
                // 33.28, which rounds to 33, and back to about 1.289 V.
                const float unit = std::min(std::max(0.2f * inRow[s], -1.0f), 1.0f);
                // A non-finite sample must not be held past its own moment.
                value = finiteOr(5.0f * std::round(steps * unit) / steps, 0.0f);
            }
            out[s] = (1.0f - mix) * inRow[s] + mix * value;
        }
        counter[v] = count;
        held[v] = value;
    }
}

ModuleSpec Bitcrusher::record()
{
    return moduleRecord<Bitcrusher>("crush", "Bitreduzierer", "Weniger Bits und Abtastrate: Lo-Fi und Digitalkrach.")
        .category(effects)
        .width(8)
        .columns(1)
        .param(bitsParam, ParamSpec("bits", "Bits", 1.0f, 16.0f, 8.0f, Unit::number).withSmallKnob())
        .param(downsampleParam, ParamSpec("downsample", "Teiler", 1.0f, 64.0f, 4.0f, Unit::divider).withCentre(8.0f).withSmallKnob())
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .input(inInput, PortSpec("in", "Eingang"))
        .output(outOutput, PortSpec("out", "Ausgang"));
}

std::unique_ptr<Module> makeBitcrusher()
{
    return makeModule<Bitcrusher>();
}
} // namespace lw
