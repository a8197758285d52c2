#include "Noise.h"

namespace lw
{
void Noise::process(const ProcessContext& context)
{
    const bool perVoice = param(1) > 0.5f;
    const int n = perVoice ? context.voices : 1;
    setOutputVoices(*this, n);
    const float c = 5.0f * param(0);

    for (int v = 0; v < n; ++v)
    {
        VoiceState& m = voiceState[v];
        float* b = m.pink;
        for (int s = 0; s < context.numSamples; ++s)
        {
            const float w = rng.nextBipolar();
            // Paul Kellet's pink filter: a sum of one-poles approximating -3 dB per octave.
            b[0] = 0.99886f * b[0] + 0.0555179f * w;
            b[1] = 0.99332f * b[1] + 0.0750759f * w;
            b[2] = 0.969f * b[2] + 0.153852f * w;
            b[3] = 0.8665f * b[3] + 0.3104856f * w;
            b[4] = 0.55f * b[4] + 0.5329522f * w;
            b[5] = -0.7616f * b[5] - 0.016898f * w;
            const float pink = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.11f;
            b[6] = 0.115926f * w;
            m.brown = (m.brown + 0.02f * w) * 0.998f;
            const float brown = std::clamp(3.5f * m.brown, -1.0f, 1.0f);
            outputs[0].data[v][s] = w * c;
            outputs[1].data[v][s] = pink * c;
            outputs[2].data[v][s] = brown * c;
        }
    }
}

std::unique_ptr<Module> makeNoise()
{
    return std::make_unique<Noise>();
}

ModuleSpec makeNoiseSpec()
{
    ModuleSpec spec;
    spec.id = "noise";
    spec.name = "Rauschen";
    spec.description = "Weißes, rosa und braunes Rauschen.";
    spec.category = sources;
    spec.width = 7;
    spec.columns = 1;
    spec.display = DisplayKind::none;
    spec.displayHeight = 0;
    spec.meterCount = 0;
    spec.params = {
        ParamSpec("level", "Pegel", 0.0f, 1.0f, 1.0f, Unit::percent),
        ParamSpec::choice("poly", "Kanäle", { "Mono", "Je Stimme" }, 0)
            .withDescription("Je Stimme: eigenes Rauschen für jede gespielte Note"),
    };
    spec.outputs = {
        PortSpec("white", "Weiß"),
        PortSpec("pink", "Rosa"),
        PortSpec("brown", "Braun"),
    };
    spec.factory = makeNoise;
    return spec;
}
} // namespace lw
