/*
 * Runs one pitch-tracking feedback comb per voice. Each voice's delay follows its V/oct row, or
 * the keyboard when that input is free, shifted by tune and fine. The delayed sample is low-pass
 * damped, saturated together with the input and written back. The output blends the delayed sample
 * with the dry input. prepare sizes the lines for the lowest note; after prepareWithoutMemory,
 * render outputs one silent voice. render sends a voice down a row path when all its reads fall
 * before the sub-block and down a sample-by-sample cursor path otherwise; the damping state
 * persists in damping.
 */
#include "engine/modules/filters/CombFilter.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/DelayTap.h"
#include "engine/dsp/FastMath.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"
#include "engine/ModuleRules.h"
#include "engine/block/Lanes.h"

namespace lw
{
void CombFilter::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    sizeForLowestNote(lines, newSampleRate);
}

void CombFilter::prepareWithoutMemory(float newSampleRate)
{
    sampleRate = newSampleRate;
    releaseLines(lines);
}

double CombFilter::memoryNeed(float rate)
{
    return lowestNoteMemory(maxVoices, rate);
}

void CombFilter::process(const ProcessContext& context)
{
    render(context);
}

LW_UNFUSED_CLONES void CombFilter::render(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const Signal* voct = pitchInput(*this, voctInput, context);
    // Lines not allocated: one silent voice and nothing more is done.
    if (lines[0].empty())
    {
        setOutputVoices(*this, 1);
        silenceOutputs(*this, context.numSamples);
        return;
    }
    const int n = voiceCount({ in, voct });
    setOutputVoices(*this, n);

    // Octaves added to the pitch: tune 12 with fine 0 gives 1, doubling the frequency and halving
    // the delay.
    const float offset = param(tuneParam) / 12.0f + param(fineParam) / 1200.0f;
    const float feedback = param(feedbackParam);
    // Damp 0 gives 1 and damp 1 gives 0.05 as smoothTowards' coefficient.
    const float dampCoefficient = 1.0f - 0.95f * param(dampParam);
    const float mix = param(mixParam);
    const float fs = context.sampleRate;
    const int numSamples = context.numSamples;
    const int rows = rowLength(numSamples);

    // Saturating on the way in bounds the memory to ±1.25 whatever the feedback.
    auto stored
        = [feedback](float damped, float dry) LW_LAMBDA_INLINE { return 1.25f * fast::tanh(0.8f * (damped * feedback + 0.2f * dry)); };
    // Mix 0.6 gives 3·y + 0.4·dry.
    auto wetDry = [mix](float y, float dry) LW_LAMBDA_INLINE { return 5.0f * y * mix + (1.0f - mix) * dry; };

    // The delays follow the pitch sample by sample, worked out as rows first,
    // once for voices that read one pitch row. A voice whose taps all reach
    // back past the sub-block reads only samples written before it: its reads,
    // saturation and writes run as rows, and only the damping low-pass steps
    // sample by sample, in voice lanes.
    alignas(32) int32_t whole[maxVoices][subBlockSize];
    alignas(32) float fraction[maxVoices][subBlockSize], delayed[maxVoices][subBlockSize];
    int tuning[maxVoices]; // the voice whose rows hold this voice's taps
    const float* laneRows[maxVoices];
    bool inLane[maxVoices] = {};
    int laneCount = 0;
    // Every lane slot starts on the silent row, so the transpose below reads defined rows for
    // voices that never join a lane.
    for (int v = 0; v < maxVoices; ++v)
        laneRows[v] = silentRow();
    heldTunings.dependOn(offset, fs, 0.0f);
    for (int v = 0; v < n; ++v)
    {
        const DelayLine& line = lines[v];
        const float* pitch = inputRow(voct, v);
        // Longest delay the line allows, one short of its mask.
        const float longest = static_cast<float>(line.mask - 1);
        auto delayAt = [&](float p) LW_LAMBDA_INLINE
        {
            // Frequency kept within 20 Hz to 0.3 × rate, then delay = rate / frequency in samples,
            // kept within 1 to longest: a 441 Hz note at 44100 Hz gives 100 samples.
            const float f = fast::clampFinite(middleC * fast::exp2(p + offset), 20.0f, 0.3f * fs);
            return std::clamp(fs / f, 1.0f, longest);
        };
        const bool held = isSteadyKeyboard(voct, context) || isConstant(pitch, numSamples);
        tuning[v] = v;
        // A voice reading the same pitch row as the one before reuses that voice's taps; its own
        // whole and fraction rows stay unfilled, so every later read goes through tuning.
        if (v > 0 && pitch == inputRow(voct, v - 1))
            tuning[v] = tuning[v - 1];
        else if (held)
        {
            // The callback sets a fresh tap from this pitch whenever the held store asks for one.
            const DelayTap tap
                = heldTunings.at(v, pitch[0], [&](HeldTunings::Voice& retuned, float p) { retuned.tap.set(delayAt(p)); }).tap;
            for (int s = 0; s < rows; ++s)
            {
                whole[v][s] = tap.whole;
                fraction[v][s] = tap.fraction;
            }
        }
        else
        {
            alignas(32) float delay[subBlockSize];
            for (int s = 0; s < rows; ++s)
                delay[s] = delayAt(pitch[s]);
            setTaps(delay, whole[v], fraction[v], rows);
        }
        const int t = tuning[v];
        // A false result sends the voice to the serial loop below; otherwise delayed[v] holds its
        // reads and it joins the lanes.
        if (! readAheadOfWrites(line, held, whole[t], fraction[t], delayed[v], numSamples, rows))
            continue;
        inLane[v] = true;
        laneRows[v] = delayed[v];
        ++laneCount;
    }

    Signal& out = outputs[outOutput];
    if (laneCount > 0)
    {
        // The damped samples go to rows of their own: the input may be this
        // comb's own output, which must still hold the last sub-block's sound
        // when a voice reads it.
        alignas(32) float heard[subBlockSize][maxVoices], damped[subBlockSize][maxVoices];
        alignas(32) float dampedRows[maxVoices][subBlockSize];
        alignas(32) float lp[maxVoices];
        // Rows transposed to sample-major lanes, so the damping recurrence steps all voices per
        // sample; out-of-lane voices start from 0 and stay on silence.
        rowsToLanes(laneRows, heard, numSamples);
        for (int v = 0; v < maxVoices; ++v)
            lp[v] = inLane[v] ? damping[v] : 0.0f;
        for (int s = 0; s < numSamples; ++s)
            for (int v = 0; v < maxVoices; ++v)
                damped[s][v] = lp[v] = smoothTowards(lp[v], heard[s][v], dampCoefficient);
        // Samples past numSamples are zeroed so the rows handed back hold no stale values.
        for (int s = numSamples; s < rows; ++s)
            for (int v = 0; v < maxVoices; ++v)
                damped[s][v] = 0.0f;
        lanesToRows(damped, dampedRows, numSamples);
        for (int v = 0; v < n; ++v)
        {
            if (! inLane[v])
                continue;
            const float* input = inputRow(in, v);
            alignas(32) float written[subBlockSize];
            for (int s = 0; s < rows; ++s)
                written[s] = stored(dampedRows[v][s], input[s]);
            // Only the first numSamples of the saturated row go into the line.
            writeRow(lines[v], written, numSamples);
            float* wet = out.data[v];
            for (int s = 0; s < rows; ++s)
                wet[s] = wetDry(delayed[v][s], input[s]);
            // A non-finite input must not leave the feedback low-pass poisoned for good.
            damping[v] = finiteOr(lp[v], 0.0f);
        }
    }

    // The remaining voices run sample by sample, each read coming before that sample's write, so
    // delays shorter than the sub-block hear what this sub-block just wrote.
    for (int v = 0; v < n; ++v)
    {
        if (inLane[v])
            continue;
        const int t = tuning[v];
        const float* input = inputRow(in, v);
        float* y = delayed[v];
        LineCursor cursor(lines[v]);
        float lp = damping[v];
        for (int s = 0; s < numSamples; ++s)
        {
            y[s] = cursor.read(whole[t][s], fraction[t][s]);
            lp = smoothTowards(lp, y[s], dampCoefficient);
            cursor.write(stored(lp, input[s]));
        }
        cursor.storeTo(lines[v]);
        damping[v] = finiteOr(lp, 0.0f);
        // Samples past numSamples are cleared so the wet row beyond them is built from zeros.
        clearTail(y, numSamples, rows);
        float* wet = out.data[v];
        for (int s = 0; s < rows; ++s)
            wet[s] = wetDry(y[s], input[s]);
    }
}

ModuleSpec CombFilter::record()
{
    return moduleRecord<CombFilter>("comb", "Kammfilter", "Gestimmte Rückkopplung: metallische Resonanzen, die der gespielten Note folgen.")
        .category(filters)
        .width(9)
        .columns(2)
        .param(tuneParam, ParamSpec("tune", "Stimmung", -24.0f, 24.0f, 0.0f, Unit::semitones).withStepped())
        .param(feedbackParam, ParamSpec("feedback", "Rückkopplung", -0.98f, 0.98f, 0.85f, Unit::percent))
        .param(dampParam, ParamSpec("damp", "Dämpfung", 0.0f, 1.0f, 0.3f, Unit::percent))
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.6f, Unit::percent))
        .param(fineParam,
               ParamSpec("fine", "Fein", -100.0f, 100.0f, 0.0f, Unit::cents).withSmallKnob().withDescription("Feinstimmung in Cent"))
        .input(inInput, PortSpec("in", "Eingang"))
        .input(voctInput, PortSpec("voct", "V/Okt", "Frei: Klaviatur"))
        .output(outOutput, PortSpec("out", "Ausgang"))
        .memoryNeed(&CombFilter::memoryNeed);
}

std::unique_ptr<Module> makeCombFilter()
{
    return makeModule<CombFilter>();
}
} // namespace lw
