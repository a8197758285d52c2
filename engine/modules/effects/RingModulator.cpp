/*
 * Renders a ring modulator: each voice's input is multiplied by a carrier row and blended with the
 * dry input by the mix knob. The carrier is that voice's row on input b when it is patched, or
 * otherwise a built-in sine that all voices share. process only forwards to render. The sine's
 * phase lives in carrierPhase across sub-blocks and advances on every call, patched or not, so the
 * sine resumes without a jump when the cable is pulled.
 */
#include "engine/modules/effects/RingModulator.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"
#include "engine/dsp/Phase.h"

#include <algorithm>
#include <cmath>

namespace lw
{
void RingModulator::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void RingModulator::render(const ProcessContext& context)
{
    const int voices = voiceCount(*this);
    setOutputVoices(*this, voices);
    const int n = context.numSamples;
    const int length = rowLength(n);
    // Phase step per sample in cycles: 220 Hz at 44100 Hz gives about 0.00499.
    const float increment = param(freqParam) / context.sampleRate;
    const float mix = param(mixParam);
    const Signal* a = inputs[aInput];
    const Signal* b = inputs[bInput];

    // The carrier runs on even while a cable replaces it; its phases come
    // first, serially, and the sine over them then vectorises.
    alignas(32) float phases[subBlockSize];
    alignas(32) float carrier[subBlockSize];
    for (int s = 0; s < n; ++s)
    {
        phases[s] = carrierPhase;
        carrierPhase = stepPhase(carrierPhase, increment);
    }
    if (b == nullptr)
    {
        // The phases past n up to the row length are zeroed so the vectorised sine reads defined
        // values; the carrier row is only filled when it will be read.
        for (int s = n; s < length; ++s)
            phases[s] = 0.0f;
        for (int s = 0; s < length; ++s)
            carrier[s] = 5.0f * fast::sinCycle(phases[s]);
    }

    // With the built-in carrier at ±5, the 0.2 brings a ±5 input back to ±5 at the peaks: 0.2 × 5
    // × 5 = 5.
    const float wet = 0.2f * mix;
    const float dry = 1.0f - mix;
    for (int v = 0; v < voices; ++v)
    {
        const float* inRow = inputRow(a, v);
        const float* c = b != nullptr ? inputRow(b, v) : carrier;
        // Worked out in a local row, which nothing else can alias, so the loop vectorises.
        alignas(32) float y[subBlockSize];
        // At mix 1 only the product is heard; at mix 0 the input passes unchanged.
        for (int s = 0; s < length; ++s)
            y[s] = wet * inRow[s] * c[s] + dry * inRow[s];
        copyRow(y, outputs[outOutput].data[v], length);
    }
}

ModuleSpec RingModulator::record()
{
    return moduleRecord<RingModulator>("ring", "Ringmodulator",
                                       "Multipliziert zwei Signale: Glocken und Metall. Ohne Träger-Kabel mit eingebautem Sinus.")
        .category(effects)
        .width(8)
        .columns(1)
        .param(freqParam, ParamSpec("freq", "Träger", 1.0f, 5000.0f, 220.0f, Unit::hertz).withCentre(300.0f))
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .input(aInput, PortSpec("a", "Eingang"))
        .input(bInput, PortSpec("b", "Träger", "Frei: eingebauter Sinus"))
        .output(outOutput, PortSpec("out", "Ausgang"));
}

std::unique_ptr<Module> makeRingModulator()
{
    return makeModule<RingModulator>();
}
} // namespace lw
