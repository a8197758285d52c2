#include "engine/modules/filters/CombFilter.h"

#include "engine/ModuleRecord.h"
#include "engine/modules/DelayTap.h"
#include "engine/dsp/FastMath.h"
#include "engine/modules/VoiceBlock.h"

namespace lw
{
namespace
{
// The delayed samples of a whole sub-block through a tap reaching back past it.
void readRow(const DelayLine& line, const DelayTap& tap, float* row)
{
    // The line's samples from the first read on, unwrapped, one past the last read.
    float window[subBlockSize + 1];
    const int start = (line.writePos - tap.whole) & line.mask;
    const int first = std::min(subBlockSize + 1, line.mask + 1 - start);
    std::copy(line.buffer.data() + start, line.buffer.data() + start + first, window);
    std::copy(line.buffer.data(), line.buffer.data() + (subBlockSize + 1 - first), window + first);
    for (int s = 0; s < subBlockSize; ++s)
        row[s] = window[s] + (window[s + 1] - window[s]) * tap.fraction;
}
} // namespace

void CombFilter::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    sizeForLowestNote(lines, newSampleRate);
}

void CombFilter::process(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const Signal* voct = pitchInput(*this, voctInput, context);
    const int n = voiceCount({ in, voct });
    setOutputVoices(*this, n);

    const float offset = param(tuneParam) / 12.0f + param(fineParam) / 1200.0f;
    const float feedback = param(feedbackParam);
    const float dampCoefficient = 1.0f - 0.95f * param(dampParam);
    const float mix = param(mixParam);
    const float fs = context.sampleRate;
    const int numSamples = context.numSamples;

    auto tapFor = [&](const DelayLine& line, float pitch)
    {
        const float f = fast::clampFinite(middleC * fast::exp2(pitch + offset), 20.0f, 0.3f * fs);
        DelayTap tap;
        tap.set(std::clamp(fs / f, 1.0f, static_cast<float>(line.mask - 1)));
        return tap;
    };
    // Saturating on the way in bounds the memory to ±1.25 whatever the feedback.
    auto stored = [feedback](float damped, float x) LW_LAMBDA_INLINE { return 1.25f * fast::tanh(0.8f * (damped * feedback + 0.2f * x)); };
    auto wetDry = [mix](float y, float x) LW_LAMBDA_INLINE { return 5.0f * y * mix + (1.0f - mix) * x; };

    // A voice whose delay holds still and reaches back past the whole sub-block
    // reads only samples written before it: its reads, saturation and writes
    // run as rows, and only the damping low-pass steps sample by sample.
    alignas(16) float delayed[maxVoices][subBlockSize];
    int rowVoices[maxVoices];
    int rowCount = 0;
    for (int v = 0; v < n; ++v)
    {
        DelayLine& line = lines[v];
        const float* input = inputRow(in, v);
        const float* pitch = inputRow(voct, v);
        if (isConstant(pitch, numSamples))
        {
            const DelayTap tap = tapFor(line, pitch[0]);
            if (tap.whole > numSamples)
            {
                readRow(line, tap, delayed[v]);
                rowVoices[rowCount++] = v;
                continue;
            }
        }

        float* out = outputs[outOutput].data[v];
        float lp = damping[v];
        // The delay follows the pitch; recomputed only when it moves.
        float lastPitch = 0.0f;
        DelayTap tap;
        bool known = false;
        for (int s = 0; s < numSamples; ++s)
        {
            if (! known || pitch[s] != lastPitch)
            {
                known = true;
                lastPitch = pitch[s];
                tap = tapFor(line, pitch[s]);
            }
            const float x = input[s];
            const float y = tap.read(line);
            lp = smoothTowards(lp, y, dampCoefficient);
            line.write(stored(lp, x));
            out[s] = wetDry(y, x);
        }
        // A non-finite input must not leave the feedback low-pass poisoned for good.
        damping[v] = finiteOr(lp, 0.0f);
    }

    // The damping low-passes of the row voices side by side, so their chains overlap.
    alignas(16) float damped[maxVoices][subBlockSize];
    float lp[maxVoices];
    for (int k = 0; k < rowCount; ++k)
        lp[k] = damping[rowVoices[k]];
    for (int s = 0; s < numSamples; ++s)
        for (int k = 0; k < rowCount; ++k)
            damped[k][s] = lp[k] = smoothTowards(lp[k], delayed[rowVoices[k]][s], dampCoefficient);
    for (int k = 0; k < rowCount; ++k)
        std::fill(damped[k] + numSamples, damped[k] + subBlockSize, 0.0f);

    for (int k = 0; k < rowCount; ++k)
    {
        const int v = rowVoices[k];
        const float* input = inputRow(in, v);
        alignas(16) float written[subBlockSize];
        for (int s = 0; s < subBlockSize; ++s)
            written[s] = stored(damped[k][s], input[s]);
        lines[v].write(written, numSamples);
        float* out = outputs[outOutput].data[v];
        for (int s = 0; s < subBlockSize; ++s)
            out[s] = wetDry(delayed[v][s], input[s]);
        damping[v] = finiteOr(lp[k], 0.0f);
    }
}

ModuleSpec CombFilter::record()
{
    ModuleSpec spec = moduleRecord<CombFilter>(
        { "comb", "Kammfilter", "Gestimmte Rückkopplung: metallische Resonanzen, die der gespielten Note folgen.", filters, 9, 2 });
    spec.params = {
        ParamSpec("tune", "Stimmung", -24.0f, 24.0f, 0.0f, Unit::semitones).withStepped(),
        ParamSpec("feedback", "Rückkopplung", -0.98f, 0.98f, 0.85f, Unit::percent),
        ParamSpec("damp", "Dämpfung", 0.0f, 1.0f, 0.3f, Unit::percent),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 0.6f, Unit::percent),
        ParamSpec("fine", "Fein", -100.0f, 100.0f, 0.0f, Unit::cents).withSmallKnob().withDescription("Feinstimmung in Cent"),
    };
    spec.inputs = {
        PortSpec("in", "Eingang"),
        PortSpec("voct", "V/Okt", "Frei: Klaviatur"),
    };
    spec.outputs = { PortSpec("out", "Ausgang") };
    return spec;
}
} // namespace lw
