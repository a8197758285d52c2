#include "engine/modules/filters/CombFilter.h"

#include "engine/ModuleRecord.h"
#include "engine/modules/DelayTap.h"
#include "engine/dsp/FastMath.h"
#include "engine/modules/VoiceBlock.h"

namespace lw
{
void CombFilter::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    sizeForLowestNote(lines, newSampleRate);
}

void CombFilter::process(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const Signal* voct = pitchInput(*this, voctInput, context);
    const int n = voiceCount({ in, voct });
    setOutputVoices(*this, n);

    const float offset = param(tuneParam) / 12.0f + param(fineParam) / 1200.0f;
    const float feedback = param(feedbackParam);
    const float dampCoefficient = 1.0f - 0.95f * param(dampParam);
    const float mix = param(mixParam);
    const float fs = context.sampleRate;

    for (int v = 0; v < n; ++v)
    {
        DelayLine& line = lines[v];
        const float* input = inputRow(in, v);
        const float* pitch = inputRow(voct, v);
        float* out = outputs[outOutput].data[v];
        float lp = damping[v];

        // The delay follows the pitch; recomputed only when it moves.
        float lastPitch = 0.0f;
        DelayTap tap;
        bool known = false;
        for (int s = 0; s < context.numSamples; ++s)
        {
            if (! known || pitch[s] != lastPitch)
            {
                known = true;
                lastPitch = pitch[s];
                const float f = fast::clampFinite(middleC * fast::exp2(pitch[s] + offset), 20.0f, 0.3f * fs);
                tap.set(std::clamp(fs / f, 1.0f, static_cast<float>(line.mask - 1)));
            }
            const float x = input[s];
            const float y = tap.read(line);
            lp = smoothTowards(lp, y, dampCoefficient);
            // Saturating on the way in bounds the memory to ±1.25 whatever the feedback.
            line.write(1.25f * fast::tanh(0.8f * (lp * feedback + 0.2f * x)));
            out[s] = 5.0f * y * mix + (1.0f - mix) * x;
        }
        // A non-finite input must not leave the feedback low-pass poisoned for good.
        damping[v] = finiteOr(lp, 0.0f);
    }
}

ModuleSpec CombFilter::record()
{
    ModuleSpec spec = moduleRecord<CombFilter>(
        { "comb", "Kammfilter", "Gestimmte Rückkopplung: metallische Resonanzen, die der gespielten Note folgen.", filters, 9, 2 });
    spec.params = {
        ParamSpec("tune", "Stimmung", -24.0f, 24.0f, 0.0f, Unit::semitones).withStepped(),
        ParamSpec("feedback", "Rückkopplung", -0.98f, 0.98f, 0.85f, Unit::percent),
        ParamSpec("damp", "Dämpfung", 0.0f, 1.0f, 0.3f, Unit::percent),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.6f, Unit::percent),
        ParamSpec("fine", "Fein", -100.0f, 100.0f, 0.0f, Unit::cents).withSmallKnob().withDescription("Feinstimmung in Cent"),
    };
    spec.inputs = {
        PortSpec("in", "Eingang"),
        PortSpec("voct", "V/Okt", "Frei: Klaviatur"),
    };
    spec.outputs = { PortSpec("out", "Ausgang") };
    return spec;
}
} // namespace lw
