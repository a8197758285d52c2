#include "engine/modules/effects/Reverb.h"

#include "engine/modules/effects/Stereo.h"
#include "engine/dsp/ZeroRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    longestLine = predelay.mask + 1;
    for (const Comb& c : combs)
        longestLine = std::max(longestLine, static_cast<int32_t>(c.buffer.size()));
    for (const Allpass& a : allpasses)
        longestLine = std::max(longestLine, static_cast<int32_t>(a.buffer.size()));
    silentWrites = longestLine; // fresh lines hold only zeros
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
    silentWrites = 0;
}

namespace
{
// n samples of a circular buffer from `pos` copied out, in one or two stretches.
inline void readRow(const std::vector<float>& buffer, int32_t pos, int n, float* row)
{
    const int first = std::min(n, static_cast<int>(buffer.size()) - pos);
    if (first == subBlockSize) // the usual case, as one inlined copy
    {
        std::memcpy(row, buffer.data() + pos, sizeof(float) * subBlockSize);
        return;
    }
    std::memcpy(row, buffer.data() + pos, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(row + first, buffer.data(), sizeof(float) * static_cast<size_t>(n - first));
}

// n samples copied into a circular buffer from `pos`; returns the position after them.
inline int32_t writeRow(std::vector<float>& buffer, int32_t pos, int n, const float* row)
{
    const int length = static_cast<int>(buffer.size());
    const int first = std::min(n, length - pos);
    if (first == subBlockSize)
    {
        std::memcpy(buffer.data() + pos, row, sizeof(float) * subBlockSize);
    }
    else
    {
        std::memcpy(buffer.data() + pos, row, sizeof(float) * static_cast<size_t>(first));
        std::memcpy(buffer.data(), row + first, sizeof(float) * static_cast<size_t>(n - first));
    }
    return pos + n < length ? pos + n : pos + n - length;
}

using CombRows = float[Reverb::combsPerSide][subBlockSize];

// The damping recursions of the eight combs, side by side so their chains overlap.
static_assert(Reverb::combsPerSide == 8, "one chain per comb");
void dampRows(const CombRows& y, CombRows& damped, Reverb::Comb* bank, int n, float keep, float damp)
{
    float s0 = bank[0].filterStore, s1 = bank[1].filterStore, s2 = bank[2].filterStore, s3 = bank[3].filterStore;
    float s4 = bank[4].filterStore, s5 = bank[5].filterStore, s6 = bank[6].filterStore, s7 = bank[7].filterStore;
    for (int s = 0; s < n; ++s)
    {
        damped[0][s] = s0 = y[0][s] * keep + s0 * damp;
        damped[1][s] = s1 = y[1][s] * keep + s1 * damp;
        damped[2][s] = s2 = y[2][s] * keep + s2 * damp;
        damped[3][s] = s3 = y[3][s] * keep + s3 * damp;
        damped[4][s] = s4 = y[4][s] * keep + s4 * damp;
        damped[5][s] = s5 = y[5][s] * keep + s5 * damp;
        damped[6][s] = s6 = y[6][s] * keep + s6 * damp;
        damped[7][s] = s7 = y[7][s] * keep + s7 * damp;
    }
    const float stores[] = { s0, s1, s2, s3, s4, s5, s6, s7 };
    for (int i = 0; i < Reverb::combsPerSide; ++i)
        bank[i].filterStore = stores[i];
}
} // namespace

// Every line is longer than a sub-block, so no sample a sub-block reads was
// written in it: the reads and writes are whole rows, and only the damping
// recursions are serial, run for the eight combs side by side. Rows are worked
// on whole (32 samples, the tail of a short sub-block ignored) so the loops
// vectorise. A line shorter than a sub-block (only at very low rates) takes
// the sample-by-sample path.
bool Reverb::runCombs(Comb* bank, const float* x, float* sum, int n, float room, float damp)
{
    bool rows = true;
    for (int i = 0; i < combsPerSide; ++i)
        rows = rows && static_cast<int>(bank[i].buffer.size()) >= n;
    if (! rows)
    {
        for (int i = 0; i < combsPerSide; ++i)
            bank[i].run(x, sum, n, room, damp);
        return false;
    }

    CombRows y = {}, damped = {};
    for (int i = 0; i < combsPerSide; ++i)
        readRow(bank[i].buffer, bank[i].pos, n, y[i]);
    dampRows(y, damped, bank, n, 1.0f - damp, damp);
    bool zeros = true;
    for (int i = 0; i < combsPerSide; ++i)
    {
        float fed[subBlockSize];
        for (int s = 0; s < subBlockSize; ++s)
            fed[s] = damped[i][s] * room + x[s];
        zeros = zeros && isZeroRow(fed, subBlockSize);
        bank[i].pos = writeRow(bank[i].buffer, bank[i].pos, n, fed);
        for (int s = 0; s < subBlockSize; ++s)
            sum[s] += y[i][s];
    }
    return zeros;
}

bool Reverb::runAllpasses(Allpass* chain, float* signal, int n)
{
    bool zeros = true;
    for (int i = 0; i < allpassesPerSide; ++i)
    {
        Allpass& a = chain[i];
        if (static_cast<int>(a.buffer.size()) < n)
        {
            a.run(signal, n);
            zeros = false;
            continue;
        }
        float b[subBlockSize] = {}, fed[subBlockSize];
        readRow(a.buffer, a.pos, n, b);
        for (int s = 0; s < subBlockSize; ++s)
        {
            fed[s] = 0.5f * b[s] + signal[s];
            signal[s] = b[s] - signal[s];
        }
        zeros = zeros && isZeroRow(fed, subBlockSize);
        a.pos = writeRow(a.buffer, a.pos, n, fed);
    }
    return zeros;
}

// Silent input into lines holding only zeros: every sample the full path
// would compute is zero, so only the positions move.
bool Reverb::isSilent(const float* inL, const float* inR, int n) const
{
    if (silentWrites < longestLine)
        return false;
    for (const Comb& c : combs)
        if (c.filterStore != 0.0f)
            return false;
    return isZeroRow(inL, n) && isZeroRow(inR, n);
}

void Reverb::passSilence(int n)
{
    predelay.writePos = (predelay.writePos + n) & predelay.mask;
    for (Comb& c : combs)
        c.pos = (c.pos + n) % static_cast<int32_t>(c.buffer.size());
    for (Allpass& a : allpasses)
        a.pos = (a.pos + n) % static_cast<int32_t>(a.buffer.size());
    std::fill(outputs[leftOutput].data[0], outputs[leftOutput].data[0] + n, 0.0f);
    std::fill(outputs[rightOutput].data[0], outputs[rightOutput].data[0] + n, 0.0f);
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
    alignas(16) float inL[subBlockSize], inR[subBlockSize], x[subBlockSize] = {};
    sumStereoRows(inputs, inL, inR);
    if (isSilent(inL, inR, n))
    {
        passSilence(n);
        return;
    }
    for (int s = 0; s < n; ++s)
    {
        predelay.write((inL[s] + inR[s]) * inputGain);
        x[s] = predelay.readLinear(p);
    }
    float aL[subBlockSize] = {};
    float aR[subBlockSize] = {};
    bool zeros = isZeroRow(inL, subBlockSize) && isZeroRow(inR, subBlockSize);
    zeros = runCombs(combs, x, aL, n, room, damp) && zeros;
    zeros = runCombs(combs + combsPerSide, x, aR, n, room, damp) && zeros;
    zeros = runAllpasses(allpasses, aL, n) && zeros;
    zeros = runAllpasses(allpasses + allpassesPerSide, aR, n) && zeros;
    silentWrites = zeros ? std::min(silentWrites + n, longestLine) : 0;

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
