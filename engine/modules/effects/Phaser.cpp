#include "engine/modules/effects/Phaser.h"

#include "engine/dsp/FastMath.h"
#include "engine/modules/effects/Stereo.h"
#include "engine/dsp/Phase.h"
#include "engine/dsp/ZeroRow.h"

#include <algorithm>
#include <cmath>

namespace lw
{
void Phaser::process(const ProcessContext& context)
{
    render(context);
}

// Unfused clones: the same samples on every processor. Fused multiply-adds
// change the rounding, which a high feedback carries round the loop.
LW_UNFUSED_CLONES void Phaser::render(const ProcessContext& context)
{
    beginStereo(*this);
    const int n = context.numSamples;
    const float fs = context.sampleRate;
    const float increment = param(rateParam) / fs;
    const float sweepOctaves = 5.0f * param(depthParam);
    const float feedbackGain = param(feedbackParam);
    const float mix = param(mixParam);
    const float wet = 5.0f * mix;
    const float dry = 1.0f - 0.5f * mix;
    const float highest = 0.45f * fs;
    const float piOverFs = fast::pi / fs;

    // The sweep's phase runs serially, its allpass coefficients are worked
    // out for the whole row, and only the allpass chain runs sample by sample.
    const int length = rowLength(n);
    alignas(32) float sweepPhase[2][subBlockSize];
    for (int s = 0; s < n; ++s)
    {
        lfoPhase = stepPhase(lfoPhase, increment);
        const float ahead = lfoPhase + 0.25f; // the right side, a quarter cycle ahead
        sweepPhase[0][s] = lfoPhase;
        sweepPhase[1][s] = ahead < 1.0f ? ahead : ahead - 1.0f;
    }
    for (int s = n; s < length; ++s)
        sweepPhase[0][s] = sweepPhase[1][s] = 0.0f;

    alignas(32) float in[2][subBlockSize];
    sumStereoRows(inputs, in[0], in[1]);
    float* out[2] = { outputs[leftOutput].data[0], outputs[rightOutput].data[0] };
    // Silence into empty stages stays silence, exactly.
    if (isZeroRow(in[0], n) && isZeroRow(in[1], n) && isZeroRow(feedback, 2) && isZeroRow(&stages[0][0], 2 * stageCount))
    {
        std::fill(out[0], out[0] + length, 0.0f);
        std::fill(out[1], out[1] + length, 0.0f);
        return;
    }
    alignas(32) float coefficient[2][subBlockSize];
    for (int j = 0; j < 2; ++j)
        for (int s = 0; s < length; ++s)
        {
            const float lfo = 0.5f * fast::sinCycle(sweepPhase[j][s]) + 0.5f;
            const float fc = 200.0f * fast::exp2(sweepOctaves * lfo);
            // tan of an angle below 0.45 pi, from the fast half-range sine and cosine.
            const float w = std::min(fc, highest) * piOverFs;
            const float t = fast::sinHalfRange(w) / fast::cosHalfRange(w);
            coefficient[j][s] = (t - 1.0f) / (t + 1.0f);
        }

    // Both sides in one loop: their chains are independent, so the processor
    // runs one while the other waits on its previous stage. The states live in
    // locals, which the output stores cannot alias.
    float m[2][stageCount];
    float last[2] = { feedback[0], feedback[1] };
    std::copy(&stages[0][0], &stages[0][0] + 2 * stageCount, &m[0][0]);
    for (int s = 0; s < n; ++s)
        for (int j = 0; j < 2; ++j)
        {
            const float a = coefficient[j][s];
            float u = feedbackGain * last[j] + 0.2f * in[j][s];
            for (int k = 0; k < stageCount; ++k)
            {
                const float y = a * u + m[j][k];
                m[j][k] = u - a * y;
                u = y;
            }
            // A non-finite input would otherwise circulate in the stages for ever.
            if (! std::isfinite(u))
            {
                std::fill(m[j], m[j] + stageCount, 0.0f);
                u = 0.0f;
            }
            last[j] = u;
            out[j][s] = wet * u + dry * in[j][s];
        }
    std::copy(&m[0][0], &m[0][0] + 2 * stageCount, &stages[0][0]);
    feedback[0] = last[0];
    feedback[1] = last[1];
}

ModuleSpec Phaser::record()
{
    return withStereoPorts(moduleRecord<Phaser>("phaser", "Phaser", "Sechsstufiger Stereo-Phaser."))
        .category(effects)
        .width(9)
        .columns(2)
        .param(rateParam, ParamSpec("rate", "Tempo", 0.02f, 8.0f, 0.4f, Unit::hertz).withCentre(0.8f))
        .param(depthParam, ParamSpec("depth", "Tiefe", 0.0f, 1.0f, 0.7f, Unit::percent))
        .param(feedbackParam, ParamSpec("feedback", "Rückkopplung", 0.0f, 0.9f, 0.4f, Unit::percent))
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.6f, Unit::percent));
}

std::unique_ptr<Module> makePhaser()
{
    return makeModule<Phaser>();
}
} // namespace lw
