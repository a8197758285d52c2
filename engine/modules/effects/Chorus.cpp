#include "engine/modules/effects/Chorus.h"

#include "engine/dsp/FastMath.h"
#include "engine/block/Rings.h"
#include "engine/modules/effects/Stereo.h"
#include "engine/dsp/Phase.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// At least two sub-blocks, so a sub-block written at once is never read
// early, however low the rate.
float lineSamples(float sampleRate)
{
    return std::max(std::trunc(0.06f * sampleRate), static_cast<float>(2 * subBlockSize));
}
} // namespace

double Chorus::memoryNeed(float rate)
{
    return 2.0 * DelayLine::bytesFor(lineSamples(rate));
}

void Chorus::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    const int wanted = static_cast<int>(lineSamples(newSampleRate));
    left.allocate(wanted);
    right.allocate(wanted);
}

void Chorus::prepareWithoutMemory(float newSampleRate)
{
    sampleRate = newSampleRate;
    left.release();
    right.release();
}

void Chorus::process(const ProcessContext& context)
{
    render(context);
}

// Unfused clones: the same samples on every processor.
LW_UNFUSED_CLONES void Chorus::render(const ProcessContext& context)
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
    // A sub-block's samples are written before any is read: a delay this far
    // below the line's length reads none of them early.
    const float longest = static_cast<float>(left.mask + 1 - subBlockSize);
    auto limit = [longest](float d) LW_LAMBDA_INLINE { return d < 1.0f ? 1.0f : std::min(d, longest); };

    // The sweep runs serially, the sine and cosine a quarter cycle apart.
    alignas(32) float delay[2][subBlockSize];
    for (int s = 0; s < n; ++s)
    {
        lfoPhase = stepPhase(lfoPhase, increment);
        const float angle = fast::twoPi * lfoPhase;
        delay[0][s] = limit(centre + swing * std::sin(angle));
        delay[1][s] = limit(centre + swing * std::cos(angle));
    }

    alignas(32) float in[2][subBlockSize];
    sumStereoRows(inputs, in[0], in[1]);
    DelayLine* lines[2] = { &left, &right };
    float* out[2] = { outputs[leftOutput].data[0], outputs[rightOutput].data[0] };
    for (int j = 0; j < 2; ++j)
    {
        DelayLine& line = *lines[j];
        const int32_t start = line.writePos;
        writeFiniteRow(line, in[j], n);
        // The read follows the write: a delay of d samples hears the sample
        // written d - 1 samples ago. DelayLine::readLinearFrom in three
        // passes, so that only the two loads per sample stay scalar.
        alignas(32) int32_t below[subBlockSize], above[subBlockSize];
        alignas(32) float fraction[subBlockSize], a[subBlockSize], b[subBlockSize];
        for (int s = 0; s < n; ++s)
        {
            const float r = static_cast<float>((start + s + 1) & line.mask) - delay[j][s];
            const float floorR = std::floor(r);
            const int32_t i = static_cast<int32_t>(floorR);
            below[s] = i & line.mask;
            above[s] = (i + 1) & line.mask;
            fraction[s] = r - floorR;
        }
        const float* buffer = line.buffer.data();
        for (int s = 0; s < n; ++s)
        {
            a[s] = buffer[below[s]];
            b[s] = buffer[above[s]];
        }
        for (int s = 0; s < n; ++s)
            out[j][s] = dry * in[j][s] + mix * (a[s] + (b[s] - a[s]) * fraction[s]);
    }
}

ModuleSpec Chorus::record()
{
    return withStereoPorts(moduleRecord<Chorus>("chorus", "Chorus", "Breiter, schwebender Stereo-Chorus."))
        .category(effects)
        .width(9)
        .columns(2)
        .param(rateParam, ParamSpec("rate", "Tempo", 0.05f, 6.0f, 0.6f, Unit::hertz).withCentre(1.0f))
        .param(depthParam, ParamSpec("depth", "Tiefe", 0.0f, 1.0f, 0.5f, Unit::percent))
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.5f, Unit::percent))
        .memoryNeed(&Chorus::memoryNeed);
}

std::unique_ptr<Module> makeChorus()
{
    return makeModule<Chorus>();
}
} // namespace lw
