#include "engine/modules/sequencing/Quantizer.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/dsp/Pulse.h"
#include "engine/ModuleRules.h"
#include "engine/modules/VoiceBlock.h"
#include "engine/modules/VoiceRecursion.h"
#include "engine/modules/filters/VoiceLanes.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// Far beyond any pitch, and small enough that 12 × x stays finite.
constexpr float inputLimit = 1.0e6f;

// The scale's tones around one semitone position, on the neighbouring octaves
// too: for each whole semitone i from -2 to 13, the highest tone at or below
// i and the lowest tone above it. The nearest tone to any position in
// [i, i + 1) is one of that pair.
struct Neighbours
{
    static constexpr int first = -2;
    static constexpr int count = 16;
    float below[scaleCount][count] = {};
    float above[scaleCount][count] = {};

    constexpr Neighbours()
    {
        for (int k = 0; k < scaleCount; ++k)
            for (int i = 0; i < count; ++i)
            {
                const int position = first + i;
                float low = -24.0f, high = 36.0f;
                for (int shift = -12; shift <= 12; shift += 12)
                    for (int j = 0; j < scaleTable[k].count; ++j)
                    {
                        const float tone = scaleTable[k].offsets[j] + static_cast<float>(shift);
                        if (tone <= static_cast<float>(position) && tone > low)
                            low = tone;
                        if (tone > static_cast<float>(position) && tone < high)
                            high = tone;
                    }
                below[k][i] = low;
                above[k][i] = high;
            }
    }
};

constexpr Neighbours neighbours;

// Nearest tone of scale k to each of `length` positions in semitones above the
// root; a tie goes to the lower tone. Only the two tones around a position
// compete: any farther tone is at least a semitone farther, which rounding
// cannot hide at these magnitudes.
LW_INLINE void snapRow(int k, const float* semitones, float* snappedRow, int length)
{
    alignas(32) float octave[subBlockSize], within[subBlockSize], low[subBlockSize], high[subBlockSize], whole[subBlockSize];
    for (int s = 0; s < length; ++s)
    {
        octave[s] = std::floor(semitones[s] / 12.0f) * 12.0f;
        within[s] = semitones[s] - octave[s]; // in [-1, 13) after rounding
        whole[s] = std::floor(within[s]);
        low[s] = neighbours.below[k][0];
        high[s] = neighbours.above[k][0];
    }
    // The table lookup as selects, a vector of samples at a time: a branch on
    // the nearer tone would be mispredicted on a moving input.
    for (int i = 1; i < Neighbours::count; ++i)
    {
        const float position = static_cast<float>(Neighbours::first + i);
        const float below = neighbours.below[k][i], above = neighbours.above[k][i];
        for (int s = 0; s < length; ++s)
        {
            const bool reached = whole[s] >= position;
            low[s] = reached ? below : low[s];
            high[s] = reached ? above : high[s];
        }
    }
    for (int s = 0; s < length; ++s)
    {
        const bool higher = std::fabs(high[s] - within[s]) < std::fabs(low[s] - within[s]);
        snappedRow[s] = octave[s] + (higher ? high[s] : low[s]);
    }
}

} // namespace

const std::vector<std::string>& scaleNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> list;
        for (const Scale& scale : scaleTable)
            list.emplace_back(scale.name);
        return list;
    }();
    return names;
}

void Quantizer::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Quantizer::render(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const int n = voiceCount({ in });
    setOutputVoices(*this, n);

    const float scaleValue = param(scaleParam);
    const int k = scaleValue > 0.0f ? static_cast<int>(std::min(scaleValue, static_cast<float>(scaleCount - 1))) : 0;
    const float root = static_cast<float>(static_cast<int>(param(rootParam)));
    const float transpose = param(transposeParam);
    const int32_t pulse = pulseSamples(context.sampleRate, markerSeconds);
    if (k != snapScale || root != snapRoot || transpose != snapTranspose)
    {
        std::fill(std::begin(snapped), std::end(snapped), false);
        snapScale = k;
        snapRoot = root;
        snapTranspose = transpose;
    }

    if (context.numSamples < 1)
        return;
    const int length = rowLength(context.numSamples);
    for (int v = 0; v < n; ++v)
    {
        const float* row = inputRow(in, v);
        alignas(32) float x[subBlockSize];
        // A non-finite input must not poison lastPitch, which would silence
        // the change pulses for good.
        for (int s = 0; s < length; ++s)
            x[s] = std::fabs(row[s]) <= inputLimit ? row[s] : 0.0f;
        float* out = outputs[outOutput].data[v];
        // A steady input keeps its snapped pitch; a moving one is snapped
        // sample by sample, all of the row at once.
        if (! snapped[v] || ! isConstant(x, context.numSamples) || x[0] != snappedInput[v])
        {
            alignas(32) float semitones[subBlockSize];
            for (int s = 0; s < length; ++s)
                semitones[s] = 12.0f * x[s] - root;
            snapRow(k, semitones, out, length);
            for (int s = 0; s < length; ++s)
                out[s] = out[s] + root + transpose;
            snappedInput[v] = x[context.numSamples - 1];
            snappedPitch[v] = out[context.numSamples - 1];
            snapped[v] = true;
        }
        else
        {
            for (int s = 0; s < length; ++s)
                out[s] = snappedPitch[v];
        }
    }
    pulseChanges(n, context.numSamples, pulse);
    for (int v = 0; v < n; ++v)
        for (int s = 0; s < length; ++s)
            outputs[outOutput].data[v][s] /= 12.0f;
}

// A pulse on each voice whose snapped pitch (in semitones, in the output rows)
// moves.
LW_VECTOR_CLONES void Quantizer::pulseChanges(int voices, int numSamples, int32_t pulse)
{
    auto watch = [pulse](float y, float& last, int32_t& count) LW_LAMBDA_INLINE
    {
        const bool moved = std::fabs(y - last) > 0.0001f;
        last = moved ? y : last;
        const int32_t left = moved ? pulse : count;
        count = left > 0 ? left - 1 : left;
        return left > 0 ? gateHigh : 0.0f;
    };
    if (voices < fewestLaneVoices)
    {
        for (int v = 0; v < voices; ++v)
        {
            const float* pitch = outputs[outOutput].data[v];
            float* trig = outputs[trigOutput].data[v];
            // In locals, which the output stores cannot alias.
            float last = lastPitch[v];
            int32_t count = changeCount[v];
            for (int s = 0; s < numSamples; ++s)
                trig[s] = watch(pitch[s], last, count);
            lastPitch[v] = last;
            changeCount[v] = count;
        }
        return;
    }
    // In voice lanes one step of the watch serves every voice.
    const float* rows[maxVoices];
    laneRows(&outputs[outOutput], voices, rows);
    alignas(32) float lanes[subBlockSize][maxVoices];
    rowsToLanes(rows, lanes, numSamples);
    alignas(32) float last[maxVoices];
    alignas(32) int32_t count[maxVoices];
    for (int v = 0; v < maxVoices; ++v)
    {
        last[v] = v < voices ? lastPitch[v] : 0.0f;
        count[v] = v < voices ? changeCount[v] : 0;
    }
    const int used = laneCount(voices, 8);
    for (int s = 0; s < numSamples; ++s)
        for (int v = 0; v < used; ++v)
            lanes[s][v] = watch(lanes[s][v], last[v], count[v]);
    lanesToSignal(lanes, outputs[trigOutput], numSamples);
    for (int v = 0; v < voices; ++v)
    {
        lastPitch[v] = last[v];
        changeCount[v] = count[v];
    }
}

ModuleSpec Quantizer::record()
{
    ModuleSpec spec
        = moduleRecord<Quantizer>({ "quant", "Quantisierer", "Rastet Tonhöhen auf die Töne einer Tonleiter ein.", sequencing, 8, 1 });
    spec.params = {
        ParamSpec::choice("scale", "Skala", scaleNames(), 1),
        ParamSpec::choice("root", "Grundton", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H" }, 0),
        ParamSpec("transpose", "Transponieren", -12.0f, 12.0f, 0.0f, Unit::semitones).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1) };
    spec.outputs = {
        PortSpec("out", "Ausgang", "", -1),
        PortSpec("trig", "Wechsel", "Impuls bei jedem neuen Ton", -1),
    };
    return spec;
}
} // namespace lw
