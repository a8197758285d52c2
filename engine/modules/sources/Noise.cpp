/*
 * Makes white, pink and brown noise from one shared generator, either as a single row or as one
 * row per voice. Pink and brown each filter the white sample, and each voice keeps its own filter
 * memory across sub-blocks.
 */
#include "engine/modules/sources/Noise.h"

#include "engine/ModuleRecord.h"
namespace lw
{
void Noise::process(const ProcessContext& context)
{
    const bool perVoice = param(polyParam) > 0.5f;
    // In the per-voice mode, voices draw successive values from the same generator, so each voice
    // gets different noise.
    const int n = perVoice ? context.voices : 1;
    setOutputVoices(*this, n);
    // At full level each output is five times its unscaled sample.
    const float c = 5.0f * param(levelParam);

    for (int v = 0; v < n; ++v)
    {
        // A local copy of the filter states, which the output writes cannot
        // overlap, so they stay in registers.
        VoiceState m = voiceState[v];
        float* b = m.pink;
        float* white = outputs[whiteOutput].data[v];
        float* pinkOut = outputs[pinkOutput].data[v];
        float* brownOut = outputs[brownOutput].data[v];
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
            // b[6] is set after the sum, so the pink sample uses the value from the previous white
            // sample.
            b[6] = 0.115926f * w;
            // A leaky integrator: the factor 0.998 pulls the sum back towards zero so it cannot
            // drift without bound, and the clamp below keeps the brown output within ±1 before
            // scaling.
            m.brown = (m.brown + 0.02f * w) * 0.998f;
            const float brown = std::clamp(3.5f * m.brown, -1.0f, 1.0f);
            white[s] = w * c;
            pinkOut[s] = pink * c;
            brownOut[s] = brown * c;
        }
        // Writes the local copy back so the next sub-block continues the same filters.
        voiceState[v] = m;
    }
}

ModuleSpec Noise::record()
{
    return moduleRecord<Noise>("noise", "Rauschen", "Weißes, rosa und braunes Rauschen.")
        .category(sources)
        .width(7)
        .columns(1)
        .param(levelParam, ParamSpec("level", "Pegel", 0.0f, 1.0f, 1.0f, Unit::percent))
        .param(polyParam, ParamSpec::choice("poly", "Kanäle", { "Mono", "Je Stimme" }, 0)
                              .withDescription("Je Stimme: eigenes Rauschen für jede gespielte Note"))
        .output(whiteOutput, PortSpec("white", "Weiß"))
        .output(pinkOutput, PortSpec("pink", "Rosa"))
        .output(brownOutput, PortSpec("brown", "Braun"));
}

std::unique_ptr<Module> makeNoise()
{
    return makeModule<Noise>();
}
} // namespace lw
