#include "engine/modules/sources/PluckedString.h"

#include "engine/ModuleRecord.h"
#include "engine/modules/DelayTap.h"
#include "engine/dsp/FastMath.h"
#include "engine/modules/VoiceBlock.h"

namespace lw
{
void PluckedString::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    sizeForLowestNote(lines, newSampleRate);
}

void PluckedString::process(const ProcessContext& context)
{
    const Signal* voct = pitchInput(*this, voctInput, context);
    const Signal* gate = lw::gateInput(*this, gateInput, context);
    const int n = voiceCount({ voct, gate });
    setOutputVoices(*this, n);

    const float decay = param(decayParam);
    const float bright = param(brightParam);
    const float pluck = param(pluckParam);
    const float offset = param(tuneParam) / 12.0f + param(fineParam) / 1200.0f;
    const float fs = context.sampleRate;
    const float burstCoefficient = 0.92f * pluck + 0.08f;
    const float loopCoefficient = 0.85f * bright + 0.15f;

    for (int v = 0; v < n; ++v)
    {
        DelayLine& line = lines[v];
        VoiceState& m = voiceState[v];
        const float* pitch = inputRow(voct, v);
        const float* trigger = inputRow(gate, v);
        float* out = outputs[outOutput].data[v];

        // Frequency, loop gain and delay follow the pitch; recomputed only when it moves.
        float lastPitch = 0.0f, f = 0.0f, gain = 0.0f;
        DelayTap tap;
        bool known = false;
        for (int s = 0; s < context.numSamples; ++s)
        {
            if (! known || pitch[s] != lastPitch)
            {
                known = true;
                lastPitch = pitch[s];
                f = fast::clampFinite(middleC * fast::exp2(offset + pitch[s]), 20.0f, 0.25f * fs);
                gain = fast::exp(-6.9f / (f * decay));
                tap.set(std::clamp(fs / f - 0.5f, 1.0f, static_cast<float>(line.mask - 1)));
            }

            if (gateHigh[v].update(trigger[s]))
            {
                m.burstLp = 0.0f;
                m.burstLeft = static_cast<int32_t>(fs / f);
            }

            float excitation = 0.0f;
            if (m.burstLeft >= 1)
            {
                const float w = rng.nextBipolar();
                --m.burstLeft;
                m.burstLp = smoothTowards(m.burstLp, w, burstCoefficient);
                excitation = 0.9f * m.burstLp;
            }

            const float x = tap.read(line);
            m.loopLp = smoothTowards(m.loopLp, x, loopCoefficient);
            const float y = m.loopLp * gain + excitation;
            line.write(y);
            out[s] = 4.0f * std::clamp(y, -1.5f, 1.5f);
        }

        // A poisoned memory would keep the string silent or NaN for good.
        m.loopLp = finiteOr(m.loopLp, 0.0f);
        m.burstLp = finiteOr(m.burstLp, 0.0f);
    }
}

ModuleSpec PluckedString::record()
{
    ModuleSpec spec
        = moduleRecord<PluckedString>({ "string", "Saite",
                                        "Gezupfte Saite (Karplus-Strong). Spielt ohne Kabel die Noten der Klaviatur und klingt von "
                                        "selbst aus.",
                                        sources, 9, 2 });
    spec.params = {
        ParamSpec("decay", "Ausklang", 0.1f, 15.0f, 2.5f, Unit::seconds).withCentre(2.0f),
        ParamSpec("bright", "Helligkeit", 0.0f, 1.0f, 0.6f, Unit::percent),
        ParamSpec("pluck", "Anschlag", 0.0f, 1.0f, 0.7f, Unit::percent).withDescription("Weich bis hart gezupft"),
        ParamSpec("tune", "Stimmung", -12.0f, 12.0f, 0.0f, Unit::semitones)
            .withStepped()
            .withDescription("Grobstimmung in ganzen Halbtönen"),
        ParamSpec("fine", "Fein", -100.0f, 100.0f, 0.0f, Unit::cents).withSmallKnob().withDescription("Feinstimmung in Cent"),
    };
    spec.inputs = {
        PortSpec("voct", "V/Okt", "Frei: Noten aus DAW/Klaviatur"),
        PortSpec("gate", "Zupfen", "Steigende Flanke zupft. Frei: Tastenanschlag"),
    };
    spec.outputs = { PortSpec("out", "Ausgang") };
    return spec;
}
} // namespace lw
