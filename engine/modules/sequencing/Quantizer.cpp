#include "engine/modules/sequencing/Quantizer.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/dsp/Pulse.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"
#include "engine/block/VoiceRecursion.h"
#include "engine/block/Lanes.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// Far beyond any pitch, and small enough that 12 × x stays finite.
constexpr float inputLimit = 1.0e6f;

// The scale's tones around each whole semitone p of an octave, as steps: the
// highest tone at or below p lies `down` semitones below it, the lowest tone
// above p `up` semitones above. Every scale's gaps are at most three
// semitones, so down (0..2) and up - 1 (0..2) take two bits each; the twelve
// positions' four bits fill two words, which a vector of samples reads
// through per-lane shifts. The nearest tone to any position in [p, p + 1) is
// one of that pair.
struct ToneSteps
{
    uint32_t words[scaleCount][2] = {};

    constexpr ToneSteps()
    {
        for (int k = 0; k < scaleCount; ++k)
            for (int p = 0; p < 12; ++p)
            {
                int down = 12, up = 12;
                for (int j = 0; j < scaleTable[k].count; ++j)
                {
                    const int tone = static_cast<int>(scaleTable[k].offsets[j]);
                    down = tone <= p && p - tone < down ? p - tone : down;
                    up = tone > p && tone - p < up ? tone - p : up;
                }
                up = 12 - p < up ? 12 - p : up; // the next octave's root
                if (down > 3 || up < 1 || up > 4)
                    throw "a scale gap too wide for two bits";
                words[k][p / 8] |= static_cast<uint32_t>(down | (up - 1) << 2) << (4 * (p % 8));
            }
    }
};

constexpr ToneSteps toneSteps;

// Nearest tone of scale k to each of `length` positions in semitones above the
// root; a tie goes to the lower tone. Only the two tones around a position
// compete: any farther tone is at least a semitone farther, which rounding
// cannot hide at these magnitudes.
LW_INLINE void snapRow(int k, const float* semitones, float* snappedRow, int length)
{
    const uint32_t lowWord = toneSteps.words[k][0], highWord = toneSteps.words[k][1];
    for (int s = 0; s < length; ++s)
    {
        const float octave = std::floor(semitones[s] / 12.0f) * 12.0f;
        const float within = semitones[s] - octave; // in [-1, 13) after rounding
        const float whole = std::floor(within);
        // The position within its octave, 0..11; a shift below 32 whatever it is.
        const float wrapped = whole < 0.0f ? whole + 12.0f : whole >= 12.0f ? whole - 12.0f : whole;
        const int p = static_cast<int>(wrapped);
        const uint32_t steps = ((p < 8 ? lowWord : highWord) >> (4 * (p & 7))) & 15u;
        const float low = whole - static_cast<float>(static_cast<int>(steps & 3u));
        const float high = whole + static_cast<float>(static_cast<int>(steps >> 2) + 1);
        const bool higher = std::fabs(high - within) < std::fabs(low - within);
        snappedRow[s] = octave + (higher ? high : low);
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

LW_UNFUSED_CLONES void Quantizer::render(const ProcessContext& context)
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
        const float* raw = inputRow(in, v);
        alignas(32) float clean[subBlockSize];
        // A non-finite input must not poison lastPitch, which would silence
        // the change pulses for good.
        for (int s = 0; s < length; ++s)
            clean[s] = std::fabs(raw[s]) <= inputLimit ? raw[s] : 0.0f;
        float* out = outputs[outOutput].data[v];
        // A steady input keeps its snapped pitch; a moving one is snapped
        // sample by sample, all of the raw at once.
        if (! snapped[v] || ! isConstant(clean, context.numSamples) || clean[0] != snappedInput[v])
        {
            alignas(32) float semitones[subBlockSize];
            for (int s = 0; s < length; ++s)
                semitones[s] = 12.0f * clean[s] - root;
            snapRow(k, semitones, out, length);
            for (int s = 0; s < length; ++s)
                out[s] = out[s] + root + transpose;
            snappedInput[v] = clean[context.numSamples - 1];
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
    return moduleRecord<Quantizer>("quant", "Quantisierer", "Rastet Tonhöhen auf die Töne einer Tonleiter ein.")
        .category(sequencing)
        .width(8)
        .columns(1)
        .param(scaleParam, ParamSpec::choice("scale", "Skala", scaleNames(), 1))
        .param(rootParam, ParamSpec::choice("root", "Grundton", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H" }, 0))
        .param(transposeParam, ParamSpec("transpose", "Transponieren", -12.0f, 12.0f, 0.0f, Unit::semitones).withSmallKnob())
        .input(inInput, PortSpec("in", "Eingang"))
        .output(outOutput, PortSpec("out", "Ausgang"))
        .output(trigOutput, PortSpec("trig", "Wechsel", "Impuls bei jedem neuen Ton"));
}

std::unique_ptr<Module> makeQuantizer()
{
    return makeModule<Quantizer>();
}
} // namespace lw
