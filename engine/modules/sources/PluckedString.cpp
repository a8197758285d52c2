#include "engine/modules/sources/PluckedString.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/DelayTap.h"
#include "engine/dsp/FastMath.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"
#include "engine/ModuleRules.h"
#include "engine/block/Lanes.h"

namespace lw
{
void PluckedString::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    sizeForLowestNote(lines, newSampleRate);
}

void PluckedString::prepareWithoutMemory(float newSampleRate)
{
    sampleRate = newSampleRate;
    releaseLines(lines);
}

double PluckedString::memoryNeed(float rate)
{
    return lowestNoteMemory(maxVoices, rate);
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
// Whether a gate could pluck within a sub-block's first n samples: one that
// is off and stays below the on level, or is on and stays above the off
// level, keeps its state, checked without the serial Schmitt steps.
LW_INLINE bool canRise(const GateDetector& detector, const float* trigger, int n)
{
    int crosses = 0;
    if (detector.on)
        for (int s = 0; s < subBlockSize; ++s)
            crosses |= static_cast<int>(! (trigger[s] > gateOffLevel)) & static_cast<int>(s < n);
    else
        for (int s = 0; s < subBlockSize; ++s)
            crosses |= static_cast<int>(! (trigger[s] < gateOnLevel)) & static_cast<int>(s < n);
    return crosses != 0;
}
} // namespace

void PluckedString::process(const ProcessContext& context)
{
    render(context);
}

LW_UNFUSED_CLONES void PluckedString::render(const ProcessContext& context)
{
    const Signal* voct = pitchInput(*this, voctInput, context);
    const Signal* gate = lw::gateOrKeyboard(*this, gateInput, context);
    if (lines[0].empty())
    {
        setOutputVoices(*this, 1);
        silenceOutputs(*this, context.numSamples);
        return;
    }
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
        if (m.burstLeft < 1 && ! canRise(gateHigh[v], trigger, numSamples))
        {
            for (int s = 0; s < rows; ++s)
                e[s] = 0.0f;
            continue;
        }
        // Locals, which the row's writes cannot overlap, stay in registers.
        GateDetector detector = gateHigh[v];
        Xorshift noise = rng;
        int32_t left = m.burstLeft;
        float lp = m.burstLp;
        for (int s = 0; s < numSamples; ++s)
        {
            if (detector.update(trigger[s]))
            {
                lp = 0.0f;
                left = static_cast<int32_t>(fs / frequencyAt(pitch[s], offset, fs));
            }
            e[s] = 0.0f;
            if (left >= 1)
            {
                const float w = noise.nextBipolar();
                --left;
                lp = smoothTowards(lp, w, burstCoefficient);
                e[s] = 0.9f * lp;
            }
        }
        clearTail(e, numSamples, rows);
        gateHigh[v] = detector;
        rng = noise;
        m.burstLeft = left;
        // A poisoned memory would keep the string silent or NaN for good.
        m.burstLp = finiteOr(lp, 0.0f);
    }

    // Loop gain and delay follow the pitch, worked out as rows first, once for
    // voices that read one pitch row. A voice whose taps all reach back past
    // the sub-block reads only samples written before it: its reads come
    // first, and its one-pole steps run in voice lanes, one step for all such
    // voices at once. Lanes of other voices compute throwaway values and keep
    // their state.
    alignas(32) int32_t whole[maxVoices][subBlockSize];
    alignas(32) float fraction[maxVoices][subBlockSize], gain[maxVoices][subBlockSize], heard[maxVoices][subBlockSize];
    int tuning[maxVoices]; // the voice whose rows hold this voice's taps and gains
    const float* heardRows[maxVoices];
    const float* gainRows[maxVoices];
    bool inLane[maxVoices] = {};
    int laneCount = 0;
    for (int v = 0; v < maxVoices; ++v)
        heardRows[v] = gainRows[v] = silentRow();
    heldTunings.dependOn(offset, decay, fs);
    for (int v = 0; v < n; ++v)
    {
        const DelayLine& line = lines[v];
        const float* pitch = inputRow(voct, v);
        const bool held = isSteadyKeyboard(voct, context) || isConstant(pitch, numSamples);
        tuning[v] = v;
        if (v > 0 && pitch == inputRow(voct, v - 1))
            tuning[v] = tuning[v - 1];
        else if (held)
        {
            const HeldTunings::Voice& kept = heldTunings.at(v, pitch[0],
                                                            [&](HeldTunings::Voice& retuned, float p)
                                                            {
                                                                const float f = frequencyAt(p, offset, fs);
                                                                retuned.tap.set(loopDelay(f, fs, line));
                                                                retuned.gain = loopGain(f, decay);
                                                            });
            for (int s = 0; s < rows; ++s)
            {
                gain[v][s] = kept.gain;
                whole[v][s] = kept.tap.whole;
                fraction[v][s] = kept.tap.fraction;
            }
        }
        else
        {
            alignas(32) float delay[subBlockSize];
            for (int s = 0; s < rows; ++s)
            {
                const float f = frequencyAt(pitch[s], offset, fs);
                gain[v][s] = loopGain(f, decay);
                delay[s] = loopDelay(f, fs, line);
            }
            setTaps(delay, whole[v], fraction[v], rows);
        }
        const int t = tuning[v];
        if (! readAheadOfWrites(line, held, whole[t], fraction[t], heard[v], numSamples, rows))
            continue;
        inLane[v] = true;
        heardRows[v] = heard[v];
        gainRows[v] = gain[t];
        ++laneCount;
    }

    Signal& out = outputs[outOutput];
    if (laneCount > 0)
    {
        // The looped samples pass through the output rows, which the row
        // voices then overwrite with their own sound.
        alignas(32) float heardLanes[subBlockSize][maxVoices], gainLanes[subBlockSize][maxVoices], looped[subBlockSize][maxVoices];
        alignas(32) float pole[maxVoices];
        rowsToLanes(heardRows, heardLanes, numSamples);
        rowsToLanes(gainRows, gainLanes, numSamples);
        for (int v = 0; v < maxVoices; ++v)
            pole[v] = inLane[v] ? voiceState[v].loopLp : 0.0f;
        for (int s = 0; s < numSamples; ++s)
            for (int v = 0; v < maxVoices; ++v)
            {
                pole[v] = smoothTowards(pole[v], heardLanes[s][v], loopCoefficient);
                looped[s][v] = pole[v] * gainLanes[s][v];
            }
        for (int s = numSamples; s < rows; ++s)
            for (int v = 0; v < maxVoices; ++v)
                looped[s][v] = 0.0f;
        lanesToSignal(looped, out, numSamples);
        for (int v = 0; v < n; ++v)
            if (inLane[v])
                voiceState[v].loopLp = pole[v];
    }

    for (int v = 0; v < n; ++v)
    {
        DelayLine& line = lines[v];
        VoiceState& m = voiceState[v];
        const float* e = excitation[v];
        float* outRow = out.data[v];
        alignas(32) float y[subBlockSize];
        if (inLane[v])
        {
            for (int s = 0; s < rows; ++s)
                y[s] = outRow[s] + e[s];
            writeRow(line, y, numSamples);
        }
        else
        {
            // A local state, which the line's writes cannot overlap, stays in a register.
            const int t = tuning[v];
            LineCursor cursor(line);
            float lp = m.loopLp;
            for (int s = 0; s < numSamples; ++s)
            {
                lp = smoothTowards(lp, cursor.read(whole[t][s], fraction[t][s]), loopCoefficient);
                y[s] = lp * gain[t][s] + e[s];
                cursor.write(y[s]);
            }
            cursor.storeTo(line);
            m.loopLp = lp;
            clearTail(y, numSamples, rows);
        }
        m.loopLp = finiteOr(m.loopLp, 0.0f);
        for (int s = 0; s < rows; ++s)
            outRow[s] = 4.0f * std::clamp(y[s], -1.5f, 1.5f);
    }
}

ModuleSpec PluckedString::record()
{
    return moduleRecord<PluckedString>("string", "Saite",
                                       "Gezupfte Saite (Karplus-Strong). Spielt ohne Kabel die Noten der Klaviatur und klingt von "
                                       "selbst aus.")
        .category(sources)
        .width(9)
        .columns(2)
        .param(decayParam, ParamSpec("decay", "Ausklang", 0.1f, 15.0f, 2.5f, Unit::seconds).withCentre(2.0f))
        .param(brightParam, ParamSpec("bright", "Helligkeit", 0.0f, 1.0f, 0.6f, Unit::percent))
        .param(pluckParam, ParamSpec("pluck", "Anschlag", 0.0f, 1.0f, 0.7f, Unit::percent).withDescription("Weich bis hart gezupft"))
        .param(tuneParam, ParamSpec("tune", "Stimmung", -12.0f, 12.0f, 0.0f, Unit::semitones)
                              .withStepped()
                              .withDescription("Grobstimmung in ganzen Halbtönen"))
        .param(fineParam,
               ParamSpec("fine", "Fein", -100.0f, 100.0f, 0.0f, Unit::cents).withSmallKnob().withDescription("Feinstimmung in Cent"))
        .input(voctInput, PortSpec("voct", "V/Okt", "Frei: Noten aus DAW/Klaviatur"))
        .input(gateInput, PortSpec("gate", "Zupfen", "Steigende Flanke zupft. Frei: Tastenanschlag"))
        .output(outOutput, PortSpec("out", "Ausgang"))
        .memoryNeed(&PluckedString::memoryNeed);
}

std::unique_ptr<Module> makePluckedString()
{
    return makeModule<PluckedString>();
}
} // namespace lw
