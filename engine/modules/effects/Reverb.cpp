#include "engine/modules/effects/Reverb.h"

#include "engine/block/Rings.h"
#include "engine/block/Transpose.h"
#include "engine/modules/effects/Stereo.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/ZeroRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace lw
{
const int Reverb::combTuning[Reverb::combsPerSide] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
const int Reverb::allpassTuning[Reverb::allpassesPerSide] = { 556, 441, 341, 225 };

namespace
{
// A stage's line, `length` samples and the spare sub-block, zero-filled; one
// of another length lets its old memory go first.
void resizeStage(std::vector<float>& buffer, int length)
{
    const auto samples = static_cast<size_t>(length + subBlockSize);
    if (buffer.capacity() != samples)
        std::vector<float>().swap(buffer);
    buffer.assign(samples, 0.0f);
}

// A stage's length at a rate. Scaled by the rate ratio first: scaling the
// product would drop a sample from lengths that land on a whole number.
double stageLength(int tuning, float sampleRate)
{
    const double k = static_cast<double>(sampleRate) / 44100.0;
    return std::max(std::trunc(tuning * k), 1.0);
}

float predelaySamples(float sampleRate)
{
    return 4.0f + std::trunc(sampleRate / 4.0f);
}
} // namespace

void Reverb::Comb::resize(int samples)
{
    length = std::max(samples, 1);
    resizeStage(buffer, length);
    pos = 0;
}

void Reverb::Comb::release()
{
    std::vector<float>().swap(buffer);
    length = 0;
    pos = 0;
}

void Reverb::Allpass::resize(int samples)
{
    length = std::max(samples, 1);
    resizeStage(buffer, length);
    pos = 0;
}

void Reverb::Allpass::release()
{
    std::vector<float>().swap(buffer);
    length = 0;
    pos = 0;
}

double Reverb::memoryNeed(float rate)
{
    double samples = 0.0;
    for (int side = 0; side < 2; ++side)
    {
        for (int tuning : combTuning)
            samples += stageLength(tuning + side * stereoSpread, rate) + subBlockSize;
        for (int tuning : allpassTuning)
            samples += stageLength(tuning + side * stereoSpread, rate) + subBlockSize;
    }
    return samples * sizeof(float) + DelayLine::bytesFor(predelaySamples(rate));
}

void Reverb::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < combsPerSide; ++i)
            combs[side * combsPerSide + i].resize(static_cast<int>(stageLength(combTuning[i] + side * stereoSpread, newSampleRate)));
        for (int i = 0; i < allpassesPerSide; ++i)
            allpasses[side * allpassesPerSide + i].resize(
                static_cast<int>(stageLength(allpassTuning[i] + side * stereoSpread, newSampleRate)));
    }
    predelay.allocate(static_cast<int>(predelaySamples(newSampleRate)));
    longestLine = predelay.mask + 1;
    for (const Comb& c : combs)
        longestLine = std::max(longestLine, c.length);
    for (const Allpass& a : allpasses)
        longestLine = std::max(longestLine, a.length);
    std::fill(std::begin(combStores), std::end(combStores), 0.0f);
    silentWrites = longestLine; // fresh lines hold only zeros
}

void Reverb::prepareWithoutMemory(float newSampleRate)
{
    sampleRate = newSampleRate;
    for (Comb& c : combs)
        c.release();
    for (Allpass& a : allpasses)
        a.release();
    predelay.release();
    longestLine = 0;
    silentWrites = 0;
}

void Reverb::clearMemory()
{
    for (Comb& c : combs)
        std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
    std::fill(std::begin(combStores), std::end(combStores), 0.0f);
    for (Allpass& a : allpasses)
        std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
    predelay.clear();
    silentWrites = 0;
}

namespace
{
constexpr float inputGain = 0.2f * 0.015f * 2.0f;

// The eight combs of a side, one per lane.
static_assert(Reverb::combsPerSide == 8, "one lane per comb");

// A row vector read from or written to any float.
typedef float UnalignedRowVector __attribute__((vector_size(32), aligned(4), may_alias));

// By reference: the plain x86-64 build passes these vectors differently.
LW_INLINE void loadLanes(RowVector& v, const float* p)
{
    v = *reinterpret_cast<const UnalignedRowVector*>(p);
}

LW_INLINE void storeLanes(float* p, const RowVector& v)
{
    *reinterpret_cast<UnalignedRowVector*>(p) = v;
}

// Eight samples from b on of a side's eight comb rows: their sum in comb order
// into `sum`, and one vector per sample, [sample][comb].
LW_INLINE void combLanes(float* const* bank, int b, float* sum, RowVector* lanes)
{
    RowVector r[8];
    for (int i = 0; i < 8; ++i)
        loadLanes(r[i], bank[i] + b);
    storeLanes(sum + b, RowVector {} + r[0] + r[1] + r[2] + r[3] + r[4] + r[5] + r[6] + r[7]);
    transpose8(r, lanes);
}

// And back into the rows.
LW_INLINE void laneCombs(const RowVector* lanes, int b, float* const* bank)
{
    RowVector r[8];
    transpose8(lanes, r);
    for (int i = 0; i < 8; ++i)
        storeLanes(bank[i] + b, r[i]);
}

// A position n samples on in a buffer of `size`; one division only when it wraps.
LW_INLINE int32_t advance(int32_t pos, int n, int32_t size)
{
    const int32_t next = pos + n;
    return next < size ? next : next % size;
}

// Whether any of the samples whose bits were ORed into `bits` is not zero
// (NaN counts, -0 does not): all but the sign bits, across the lanes.
LW_INLINE bool anyHeard(const RowVectorBits& bits)
{
    int32_t any = 0;
    for (int i = 0; i < 8; ++i)
        any |= bits[i];
    return (any & 0x7fffffff) != 0;
}

// Whether every stage's line holds two sub-blocks, as openRow needs, so the
// row paths apply.
template <typename Stage, size_t count>
LW_INLINE bool rowsFit(const Stage (&stages)[count])
{
    for (const Stage& stage : stages)
        if (stage.length < 2 * subBlockSize)
            return false;
    return true;
}

// openRow for every stage, and closeRow once the row work is done.
template <typename Stage, size_t count>
LW_INLINE void openRows(Stage (&stages)[count], int rows, float* (&line)[count])
{
    for (size_t i = 0; i < count; ++i)
        line[i] = openRow(stages[i].buffer, stages[i].length, stages[i].pos, rows);
}

template <typename Stage, size_t count>
LW_INLINE void closeRows(Stage (&stages)[count], int n, int rows)
{
    for (size_t i = 0; i < count; ++i)
        stages[i].pos = closeRow(stages[i].buffer, stages[i].length, stages[i].pos, n, rows);
}
} // namespace

LW_RARE void Reverb::runCombsSerially(const float* mono, float* sumL, float* sumR, int n, float room, float damp)
{
    std::fill(sumL, sumL + subBlockSize, 0.0f);
    std::fill(sumR, sumR + subBlockSize, 0.0f);
    for (int i = 0; i < combsPerSide; ++i)
    {
        combs[i].run(mono, sumL, n, room, damp, combStores[i]);
        combs[combsPerSide + i].run(mono, sumR, n, room, damp, combStores[combsPerSide + i]);
    }
}

LW_RARE void Reverb::runAllpassesSerially(float* left, float* right, int n)
{
    for (int i = 0; i < allpassesPerSide; ++i)
    {
        allpasses[i].run(left, n);
        allpasses[allpassesPerSide + i].run(right, n);
    }
}

// Every line is longer than a sub-block, so no sample a sub-block reads was
// written in it, and each step reads and writes the same position: the reads
// and writes are whole rows, in place in the line, across its end too. Only the
// damping recursions are serial, run in lanes: one step of a side's eight
// combs is one vector operation. Eight samples at a time, so the transposes
// overlap the recursions' latency. A line shorter than two sub-blocks (only at
// very low rates) takes the sample-by-sample path.
LW_UNFUSED_CLONES bool Reverb::runCombs(const float* mono, float* sumL, float* sumR, int n, float room, float damp, bool listen)
{
    if (! rowsFit(combs))
    {
        runCombsSerially(mono, sumL, sumR, n, room, damp);
        return false;
    }

    const int length = rowLength(n);
    float* line[2 * combsPerSide];
    openRows(combs, length, line);

    const float keep = 1.0f - damp;
    RowVectorBits heard = {};
    RowVector storeL, storeR;
    loadLanes(storeL, combStores);
    loadLanes(storeR, combStores + combsPerSide);
    // The two sides' chains side by side, each step's latency shared.
    auto run = [&](auto listening) LW_LAMBDA_INLINE
    {
        for (int b = 0; b < length; b += 8)
        {
            RowVector left[8], right[8];
            combLanes(line, b, sumL, left);
            combLanes(line + combsPerSide, b, sumR, right);
            const int steps = std::min(8, n - b);
            // Past the sub-block each line gets back what it held.
            for (int s = 0; s < 8; ++s)
                if (steps == 8 || s < steps)
                {
                    dampedCombStep(left[s], mono[b + s], room, keep, damp, storeL);
                    dampedCombStep(right[s], mono[b + s], room, keep, damp, storeR);
                    if constexpr (decltype(listening)::value)
                        heard |= (RowVectorBits)left[s] | (RowVectorBits)right[s];
                }
            laneCombs(left, b, line);
            laneCombs(right, b, line + combsPerSide);
        }
    };
    if (listen)
        run(std::true_type {});
    else
    {
        run(std::false_type {});
        heard = RowVectorBits {} - 1;
    }
    storeLanes(combStores, storeL);
    storeLanes(combStores + combsPerSide, storeR);
    closeRows(combs, n, length);
    return ! anyHeard(heard);
}

// Each stage reads and writes the same positions, a row in place in the line,
// across its end too; a side's four stages run eight samples at a time, the
// signal staying in a register from stage to stage. A line shorter than two
// sub-blocks takes the sample-by-sample path.
LW_UNFUSED_CLONES bool Reverb::runAllpasses(float* left, float* right, int n, bool listen)
{
    float* signals[2] = { left, right };
    if (! rowsFit(allpasses))
    {
        runAllpassesSerially(left, right, n);
        return false;
    }

    const int length = rowLength(n);
    float* line[2 * allpassesPerSide];
    openRows(allpasses, length, line);

    const RowVectorBits lane = { 0, 1, 2, 3, 4, 5, 6, 7 };
    RowVectorBits heard = {};
    auto run = [&](auto listening) LW_LAMBDA_INLINE
    {
        for (int b = 0; b < length; b += 8)
        {
            // Past the sub-block each line keeps what it held.
            const RowVectorBits due = lane + b < n;
            for (int side = 0; side < 2; ++side)
            {
                RowVector signal;
                loadLanes(signal, signals[side] + b);
                for (int i = 0; i < allpassesPerSide; ++i)
                {
                    float* lineRow = line[side * allpassesPerSide + i] + b;
                    RowVector held;
                    loadLanes(held, lineRow);
                    RowVector fed = held;
                    allpassStep(signal, fed);
                    storeLanes(lineRow, due ? fed : held);
                    if constexpr (decltype(listening)::value)
                        heard |= (RowVectorBits)fed & due;
                }
                storeLanes(signals[side] + b, signal);
            }
        }
    };
    if (listen)
        run(std::true_type {});
    else
    {
        run(std::false_type {});
        heard = RowVectorBits {} - 1;
    }
    closeRows(allpasses, n, length);
    return ! anyHeard(heard);
}

// The sub-block's input goes into the predelay first, then the tap reads
// behind it: the same samples as writing and reading in turn, as long as the
// writes cannot reach what the tap still has to read. Returns whether it wrote
// only zeros.
LW_UNFUSED_CLONES bool Reverb::readPredelay(const float* inL, const float* inR, float* mono, int n, float delay)
{
    const int32_t lineLength = predelay.mask + 1;
    const int length = rowLength(n);
    alignas(32) float in[subBlockSize];
    int32_t heard = 0;
    for (int s = 0; s < length; ++s)
    {
        in[s] = (inL[s] + inR[s]) * inputGain;
        int32_t bits;
        std::memcpy(&bits, &in[s], sizeof bits);
        heard |= s < n ? bits : 0;
    }
    // Zeros of either sign; a NaN counts as sound.
    const bool zeros = (heard & 0x7fffffff) == 0;
    if (! (delay + static_cast<float>(subBlockSize + 2) < static_cast<float>(lineLength)))
    {
        for (int s = 0; s < n; ++s)
        {
            predelay.write(in[s]);
            mono[s] = predelay.readLinear(delay);
        }
        return zeros;
    }
    const int32_t start = predelay.writePos;
    writeFiniteRow(predelay, in, n);
    if (delay == std::floor(delay))
    {
        // A whole number of samples: the interpolation weight is zero and the
        // tap reads a plain stretch of the line.
        const int32_t from = (start + 1 - static_cast<int32_t>(delay)) & predelay.mask;
        copyFromRing(predelay.buffer.data(), lineLength, from, n, mono);
        return zeros;
    }
    alignas(32) float delays[subBlockSize];
    std::fill(delays, delays + subBlockSize, delay);
    readDelayedRow(predelay, start + 1, delays, n, mono);
    return zeros;
}

LW_UNFUSED_CLONES void Reverb::mixOutputs(const float* inL, const float* inR, const float* aL, const float* aR, int n)
{
    const float mix = param(mixParam);
    const float width = param(widthParam);
    const float wetScale = 15.0f * mix;
    const float wet1 = (0.5f * width + 0.5f) * wetScale;
    const float wet2 = 0.5f * (1.0f - width) * wetScale;
    const float dry = 1.0f - mix;
    const int length = rowLength(n);
    alignas(32) float wetL[subBlockSize], wetR[subBlockSize];
    float* __restrict outL = outputs[leftOutput].data[0];
    float* __restrict outR = outputs[rightOutput].data[0];
    int overflow = 0;
    for (int s = 0; s < length; ++s)
    {
        wetL[s] = aL[s] * wet1 + aR[s] * wet2;
        wetR[s] = aR[s] * wet1 + aL[s] * wet2;
        overflow |= ! (std::fabs(wetL[s] + wetR[s]) <= std::numeric_limits<float>::max()) & (s < n);
        outL[s] = wetL[s] + dry * inL[s];
        outR[s] = wetR[s] + dry * inR[s];
    }
    if (overflow == 0)
        return;
    // Only an absurdly loud input can overflow the tank; start it afresh
    // rather than let an infinity ring for ever.
    bool overflowed = false;
    for (int s = 0; s < n; ++s)
    {
        if (! overflowed && ! std::isfinite(wetL[s] + wetR[s]))
        {
            clearMemory();
            overflowed = true;
        }
        if (overflowed)
            wetL[s] = wetR[s] = 0.0f;
        outL[s] = wetL[s] + dry * inL[s];
        outR[s] = wetR[s] + dry * inR[s];
    }
}

// Silent input into lines holding only zeros: every sample the full path
// would compute is zero, so only the positions move.
LW_UNFUSED_CLONES bool Reverb::isSilent(const float* inL, const float* inR, int n) const
{
    if (silentWrites < longestLine)
        return false;
    for (float store : combStores)
        if (store != 0.0f)
            return false;
    return isZeroRow(inL, n) && isZeroRow(inR, n);
}

void Reverb::passSilence(int n)
{
    predelay.writePos = (predelay.writePos + n) & predelay.mask;
    for (Comb& c : combs)
        c.pos = advance(c.pos, n, c.length);
    for (Allpass& a : allpasses)
        a.pos = advance(a.pos, n, a.length);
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
    const float p = std::min(std::max(param(predelayParam) * context.sampleRate, 1.0f), static_cast<float>(predelay.mask - 1));

    // Stage by stage over the whole sub-block: each comb keeps its state in
    // registers for 32 samples instead of being revisited every sample.
    alignas(32) float inL[subBlockSize], inR[subBlockSize], mono[subBlockSize];
    sumStereoRows(inputs, inL, inR, rowLength(n));
    if (isSilent(inL, inR, n))
    {
        passSilence(n);
        return;
    }
    bool zeros = readPredelay(inL, inR, mono, n, p);
    alignas(32) float aL[subBlockSize], aR[subBlockSize];
    zeros = runCombs(mono, aL, aR, n, room, damp, zeros) && zeros;
    zeros = runAllpasses(aL, aR, n, zeros) && zeros;
    silentWrites = zeros ? std::min(silentWrites + n, longestLine) : 0;
    mixOutputs(inL, inR, aL, aR, n);
}

ModuleSpec Reverb::record()
{
    return withStereoPorts(moduleRecord<Reverb>("reverb", "Hall", "Stereo-Hall vom kleinen Raum bis zur Kathedrale."))
        .category(effects)
        .width(12)
        .columns(3)
        .param(sizeParam, ParamSpec("size", "Größe", 0.0f, 1.0f, 0.7f, Unit::percent))
        .param(dampParam, ParamSpec("damp", "Dämpfung", 0.0f, 1.0f, 0.45f, Unit::percent))
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.3f, Unit::percent))
        .param(widthParam, ParamSpec("width", "Breite", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .param(
            predelayParam,
            ParamSpec("predelay", "Vorverz.", 0.0f, 0.2f, 0.02f, Unit::seconds).withSmallKnob().withDescription("Verzögerung vor dem Hall"))
        .memoryNeed(&Reverb::memoryNeed);
}

std::unique_ptr<Module> makeReverb()
{
    return makeModule<Reverb>();
}
} // namespace lw
