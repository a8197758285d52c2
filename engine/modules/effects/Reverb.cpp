#include "Reverb.h"

#include "Stereo.h"

#include <algorithm>
#include <cmath>

namespace lw
{
const int Reverb::combTuning[Reverb::combsPerSide] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
const int Reverb::allpassTuning[Reverb::allpassesPerSide] = { 556, 441, 341, 225 };

void Reverb::Comb::resize(int length)
{
    buffer.assign(static_cast<size_t>(std::max(length, 1)), 0.0f);
    pos = 0;
    filterStore = 0.0f;
}

void Reverb::Allpass::resize(int length)
{
    buffer.assign(static_cast<size_t>(std::max(length, 1)), 0.0f);
    pos = 0;
}

void Reverb::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    // Scale by the rate ratio first: scaling the product would drop a
    // sample from lengths that land on a whole number.
    const double k = static_cast<double>(newSampleRate) / 44100.0;
    auto scaled = [k](int length) { return static_cast<int>(length * k); };
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < combsPerSide; ++i)
            combs[side * combsPerSide + i].resize(scaled(combTuning[i] + side * stereoSpread));
        for (int i = 0; i < allpassesPerSide; ++i)
            allpasses[side * allpassesPerSide + i].resize(scaled(allpassTuning[i] + side * stereoSpread));
    }
    predelay.allocate(4 + static_cast<int>(newSampleRate / 4.0f));
}

void Reverb::clearMemory()
{
    for (Comb& c : combs)
    {
        std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
        c.filterStore = 0.0f;
    }
    for (Allpass& a : allpasses)
        std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
    predelay.clear();
}

void Reverb::process(const ProcessContext& context)
{
    beginStereo(*this);
    const int n = context.numSamples;
    if (predelay.empty() || combs[0].buffer.empty())
    {
        silenceOutputs(*this, n);
        return;
    }

    const float room = 0.28f * param(sizeParam) + 0.7f;
    const float damp = 0.4f * param(dampParam);
    const float mix = param(mixParam);
    const float width = param(widthParam);
    const float wetScale = 15.0f * mix;
    const float wet1 = (0.5f * width + 0.5f) * wetScale;
    const float wet2 = 0.5f * (1.0f - width) * wetScale;
    const float p = std::min(std::max(param(predelayParam) * context.sampleRate, 1.0f), static_cast<float>(predelay.mask - 1));
    constexpr float inputGain = 0.2f * 0.015f * 2.0f;

    // Stage by stage over the whole sub-block: each comb keeps its state in
    // registers for 32 samples instead of being revisited every sample.
    float inL[subBlockSize], inR[subBlockSize], x[subBlockSize];
    for (int s = 0; s < n; ++s)
    {
        inL[s] = sumLeft(inputs, s);
        inR[s] = sumRight(inputs, s);
        predelay.write((inL[s] + inR[s]) * inputGain);
        x[s] = predelay.readLinear(p);
    }
    float aL[subBlockSize] = {};
    float aR[subBlockSize] = {};
    for (int i = 0; i < combsPerSide; ++i)
    {
        combs[i].run(x, aL, n, room, damp);
        combs[combsPerSide + i].run(x, aR, n, room, damp);
    }
    for (int i = 0; i < allpassesPerSide; ++i)
    {
        allpasses[i].run(aL, n);
        allpasses[allpassesPerSide + i].run(aR, n);
    }

    float* outL = outputs[leftOutput].data[0];
    float* outR = outputs[rightOutput].data[0];
    bool overflowed = false;
    for (int s = 0; s < n; ++s)
    {
        float wetL = aL[s] * wet1 + aR[s] * wet2;
        float wetR = aR[s] * wet1 + aL[s] * wet2;
        // Only an absurdly loud input can overflow the tank; start it afresh
        // rather than let an infinity ring for ever.
        if (! overflowed && ! std::isfinite(wetL + wetR))
        {
            clearMemory();
            overflowed = true;
        }
        if (overflowed)
            wetL = wetR = 0.0f;
        outL[s] = wetL + (1.0f - mix) * inL[s];
        outR[s] = wetR + (1.0f - mix) * inR[s];
    }
}

ModuleSpec Reverb::record()
{
    ModuleSpec spec
        = withStereoPorts(moduleRecord<Reverb>({ "reverb", "Hall", "Stereo-Hall vom kleinen Raum bis zur Kathedrale.", effects, 12, 3 }));
    spec.params = {
        ParamSpec("size", "Größe", 0.0f, 1.0f, 0.7f, Unit::percent),
        ParamSpec("damp", "Dämpfung", 0.0f, 1.0f, 0.45f, Unit::percent),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.3f, Unit::percent),
        ParamSpec("width", "Breite", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
        ParamSpec("predelay", "Vorverz.", 0.0f, 0.2f, 0.02f, Unit::seconds).withSmallKnob().withDescription("Verzögerung vor dem Hall"),
    };
    return spec;
}
} // namespace lw
