#include "engine/modules/effects/RingModulator.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"

#include <cmath>

namespace lw
{
void RingModulator::process(const ProcessContext& context)
{
    const int voices = voiceCount(*this);
    setOutputVoices(*this, voices);
    const int n = context.numSamples;
    const float increment = param(freqParam) / context.sampleRate;
    const float mix = param(mixParam);

    // The carrier runs on even while a cable replaces it.
    for (int s = 0; s < n; ++s)
    {
        carrier[s] = 5.0f * fast::sinCycle(carrierPhase);
        carrierPhase = fast::advancePhase(carrierPhase, increment);
    }

    const Signal* a = inputs[aInput];
    const Signal* b = inputs[bInput];
    const float wet = 0.2f * mix;
    const float dry = 1.0f - mix;
    for (int v = 0; v < voices; ++v)
    {
        float* out = outputs[outOutput].data[v];
        for (int s = 0; s < n; ++s)
        {
            const float x = readInput(a, v, s);
            const float c = b != nullptr ? readInput(b, v, s) : carrier[s];
            out[s] = wet * x * c + dry * x;
        }
    }
}

ModuleSpec RingModulator::record()
{
    ModuleSpec spec = moduleRecord<RingModulator>(
        { "ring", "Ringmodulator", "Multipliziert zwei Signale: Glocken und Metall. Ohne Träger-Kabel mit eingebautem Sinus.", effects, 8,
          1 });
    spec.params = {
        ParamSpec("freq", "Träger", 1.0f, 5000.0f, 220.0f, Unit::hertz).withCentre(300.0f),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
    };
    spec.inputs = { PortSpec("a", "Eingang", "", -1), PortSpec("b", "Träger", "Frei: eingebauter Sinus", -1) };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    return spec;
}
} // namespace lw
