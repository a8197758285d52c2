#include "engine/modules/sources/PluckedString.h"

#include "engine/ModuleRecord.h"
#include "engine/modules/DelayTap.h"
#include "engine/dsp/FastMath.h"
#include "engine/modules/VoiceBlock.h"

#include <cstring>

namespace lw
{
void PluckedString::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    sizeForLowestNote(lines, newSampleRate);
}

namespace
{
LW_INLINE float frequencyAt(float pitch, float offset, float fs)
{
    return fast::clampFinite(middleC * fast::exp2(offset + pitch), 20.0f, 0.25f * fs);
}

// The share of the loop kept per pass, so a note falls 60 dB in `decay` seconds.
LW_INLINE float loopGain(float frequency, float decay)
{
    return fast::exp(-6.9f / (frequency * decay));
}

// The loop's length in samples, so it sounds at `frequency`.
LW_INLINE float loopDelay(float frequency, float fs, const DelayLine& line)
{
    return std::clamp(fs / frequency - 0.5f, 1.0f, static_cast<float>(line.mask - 1));
}

// Samples read in one go for a sub-block's loop: one more than it holds, in whole vectors.
constexpr int runLength = rowLength(subBlockSize + 1);

// runLength samples of a line from `from` on, across its wrap.
LW_INLINE void readRun(const DelayLine& line, int32_t from, float* row)
{
    const int length = line.mask + 1;
    const int pos = from & line.mask;
    if (pos + runLength <= length) // the usual case, as one inlined copy
    {
        std::memcpy(row, line.buffer.data() + pos, sizeof(float) * runLength);
        return;
    }
    const int first = length - pos;
    std::memcpy(row, line.buffer.data() + pos, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(row + first, line.buffer.data(), sizeof(float) * static_cast<size_t>(runLength - first));
}

// n samples appended to a line as its per-sample write would store them.
LW_INLINE void writeRun(DelayLine& line, const float* row, int n)
{
    alignas(32) float kept[subBlockSize];
    for (int s = 0; s < rowLength(n); ++s)
        kept[s] = std::isfinite(row[s]) ? row[s] : 0.0f;
    const int length = line.mask + 1;
    float* memory = line.buffer.data();
    if (n == subBlockSize && line.writePos + subBlockSize <= length) // the usual case, as one inlined copy
        std::memcpy(memory + line.writePos, kept, sizeof(float) * subBlockSize);
    else
    {
        const int first = std::min(n, length - line.writePos);
        std::memcpy(memory + line.writePos, kept, sizeof(float) * static_cast<size_t>(first));
        std::memcpy(memory, kept + first, sizeof(float) * static_cast<size_t>(n - first));
    }
    line.writePos = (line.writePos + n) & line.mask;
}
} // namespace

void PluckedString::process(const ProcessContext& context)
{
    render(context);
}

void PluckedString::render(const ProcessContext& context)
{
    const Signal* voct = pitchInput(*this, voctInput, context);
    const Signal* gate = lw::gateInput(*this, gateInput, context);
    const int n = voiceCount({ voct, gate });
    setOutputVoices(*this, n);
    const int numSamples = context.numSamples;
    const int rows = rowLength(numSamples);

    const float decay = param(decayParam);
    const float bright = param(brightParam);
    const float pluck = param(pluckParam);
    const float offset = param(tuneParam) / 12.0f + param(fineParam) / 1200.0f;
    const float fs = context.sampleRate;
    const float burstCoefficient = 0.92f * pluck + 0.08f;
    const float loopCoefficient = 0.85f * bright + 0.15f;

    // The noise bursts first, voice by voice, so the shared generator is drawn
    // in the same order whichever way the loops run below.
    alignas(32) float excitation[maxVoices][subBlockSize];
    for (int v = 0; v < n; ++v)
    {
        VoiceState& m = voiceState[v];
        const float* pitch = inputRow(voct, v);
        const float* trigger = inputRow(gate, v);
        float* e = excitation[v];
        // A steady gate can only change state on the first sample.
        if (m.burstLeft < 1 && isConstant(trigger, numSamples) && (gateHigh[v].on || trigger[0] < gateOnLevel))
        {
            gateHigh[v].update(trigger[0]);
            std::fill(e, e + subBlockSize, 0.0f);
            continue;
        }
        for (int s = 0; s < numSamples; ++s)
        {
            if (gateHigh[v].update(trigger[s]))
            {
                m.burstLp = 0.0f;
                m.burstLeft = static_cast<int32_t>(fs / frequencyAt(pitch[s], offset, fs));
            }
            e[s] = 0.0f;
            if (m.burstLeft >= 1)
            {
                const float w = rng.nextBipolar();
                --m.burstLeft;
                m.burstLp = smoothTowards(m.burstLp, w, burstCoefficient);
                e[s] = 0.9f * m.burstLp;
            }
        }
        // A poisoned memory would keep the string silent or NaN for good.
        m.burstLp = finiteOr(m.burstLp, 0.0f);
    }

    // A voice held at one pitch whose loop is longer than the sub-block reads
    // only samples written before it: its reads come first, and its one-pole
    // steps run in voice lanes, one step for all such voices at once. Lanes of
    // other voices compute throwaway values and keep their state.
    alignas(32) float heard[subBlockSize][maxVoices] = {};
    alignas(32) float pole[maxVoices] = {}, gain[maxVoices] = {}, frequency[maxVoices];
    bool inLane[maxVoices] = {};
    for (int v = 0; v < n; ++v)
        inLane[v] = isConstant(inputRow(voct, v), numSamples);
    // The tunings of the held voices side by side; the others' are throwaway.
    for (int v = 0; v < maxVoices; ++v)
    {
        frequency[v] = frequencyAt(inLane[v] ? inputRow(voct, v)[0] : 0.0f, offset, fs);
        gain[v] = loopGain(frequency[v], decay);
    }
    for (int v = 0; v < n; ++v)
    {
        if (! inLane[v])
            continue;
        const DelayLine& line = lines[v];
        DelayTap tap;
        tap.set(loopDelay(frequency[v], fs, line));
        inLane[v] = tap.whole > numSamples;
        if (! inLane[v])
            continue;
        pole[v] = voiceState[v].loopLp;
        alignas(32) float run[runLength], x[subBlockSize];
        readRun(line, line.writePos - tap.whole, run);
        for (int s = 0; s < rows; ++s)
            x[s] = run[s] + (run[s + 1] - run[s]) * tap.fraction;
        for (int s = 0; s < numSamples; ++s)
            heard[s][v] = x[s];
    }
    alignas(32) float looped[subBlockSize][maxVoices];
    for (int s = 0; s < numSamples; ++s)
        for (int v = 0; v < maxVoices; ++v)
        {
            pole[v] = smoothTowards(pole[v], heard[s][v], loopCoefficient);
            looped[s][v] = pole[v] * gain[v];
        }

    for (int v = 0; v < n; ++v)
    {
        DelayLine& line = lines[v];
        VoiceState& m = voiceState[v];
        const float* e = excitation[v];
        alignas(32) float y[subBlockSize];
        if (inLane[v])
        {
            m.loopLp = pole[v];
            for (int s = 0; s < numSamples; ++s)
                y[s] = looped[s][v] + e[s];
        }
        else
        {
            // Loop gain and delay follow the pitch, worked out for the whole
            // row first so only the loop itself runs sample by sample.
            const float* pitch = inputRow(voct, v);
            alignas(32) float gainRow[subBlockSize], delayRow[subBlockSize];
            for (int s = 0; s < rows; ++s)
            {
                const float f = frequencyAt(pitch[s], offset, fs);
                gainRow[s] = loopGain(f, decay);
                delayRow[s] = loopDelay(f, fs, line);
            }
            // A local state, which the line's writes cannot overlap, stays in a register.
            float lp = m.loopLp;
            for (int s = 0; s < numSamples; ++s)
            {
                DelayTap tap;
                tap.set(delayRow[s]);
                lp = smoothTowards(lp, tap.read(line), loopCoefficient);
                y[s] = lp * gainRow[s] + e[s];
                line.write(y[s]);
            }
            m.loopLp = lp;
        }
        m.loopLp = finiteOr(m.loopLp, 0.0f);
        std::fill(y + numSamples, y + rows, 0.0f);
        if (inLane[v])
            writeRun(line, y, numSamples);
        float* out = outputs[outOutput].data[v];
        for (int s = 0; s < rows; ++s)
            out[s] = 4.0f * std::clamp(y[s], -1.5f, 1.5f);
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
