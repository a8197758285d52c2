#include "engine/modules/effects/Chorus.h"

#include "engine/dsp/FastMath.h"
#include "engine/modules/effects/Stereo.h"
#include "engine/modules/VoiceBlock.h"

#include <algorithm>
#include <cmath>

namespace lw
{
void Chorus::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    const int wanted = static_cast<int>(0.06f * newSampleRate);
    left.allocate(wanted);
    right.allocate(wanted);
}

void Chorus::process(const ProcessContext& context)
{
    beginStereo(*this);
    const int n = context.numSamples;
    if (left.empty() || right.empty())
    {
        silenceOutputs(*this, n);
        return;
    }

    const float fs = context.sampleRate;
    const float increment = param(rateParam) / fs;
    const float centre = 0.012f * fs;
    const float swing = 0.008f * fs * param(depthParam);
    const float mix = param(mixParam);
    const float dry = 1.0f - 0.5f * mix;
    const float longest = static_cast<float>(left.mask - 1);
    auto limit = [longest](float d) { return d < 1.0f ? 1.0f : std::min(d, longest); };

    float* outL = outputs[leftOutput].data[0];
    float* outR = outputs[rightOutput].data[0];
    for (int s = 0; s < n; ++s)
    {
        lfoPhase = stepPhase(lfoPhase, increment);
        const float angle = fast::twoPi * lfoPhase;
        const float sL = std::sin(angle);
        const float sR = std::cos(angle); // a quarter cycle ahead

        const float inL = sumLeft(inputs, s);
        const float inR = sumRight(inputs, s);
        left.write(inL);
        right.write(inR);

        // The read follows the write: a delay of d samples hears the sample
        // written d - 1 samples ago.
        const float wL = left.readLinear(limit(centre + swing * sL));
        const float wR = right.readLinear(limit(centre + swing * sR));

        outL[s] = dry * inL + mix * wL;
        outR[s] = dry * inR + mix * wR;
    }
}

ModuleSpec Chorus::record()
{
    ModuleSpec spec = withStereoPorts(moduleRecord<Chorus>({ "chorus", "Chorus", "Breiter, schwebender Stereo-Chorus.", effects, 9, 2 }));
    spec.params = {
        ParamSpec("rate", "Tempo", 0.05f, 6.0f, 0.6f, Unit::hertz).withCentre(1.0f),
        ParamSpec("depth", "Tiefe", 0.0f, 1.0f, 0.5f, Unit::percent),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.5f, Unit::percent),
    };
    return spec;
}
} // namespace lw
