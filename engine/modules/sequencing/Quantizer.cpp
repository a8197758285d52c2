#include "engine/modules/sequencing/Quantizer.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/dsp/Pulse.h"
#include "engine/ModuleRules.h"
#include "engine/modules/VoiceBlock.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// Far beyond any pitch, and small enough that 12 × x stays finite.
constexpr float inputLimit = 1.0e6f;

// Nearest tone of `scale` to each of `length` positions in semitones above the
// root; a tie goes to the lower tone. Candidates
// run in the outer loop, so the samples share vector lanes.
LW_INLINE void snapRow(const Scale& scale, const float* semitones, float* snappedRow, int length)
{
    alignas(32) float octave[subBlockSize], within[subBlockSize], best[subBlockSize], chosen[subBlockSize];
    for (int s = 0; s < length; ++s)
    {
        octave[s] = std::floor(semitones[s] / 12.0f) * 12.0f;
        within[s] = semitones[s] - octave[s];
        best[s] = 1.0e9f;
        chosen[s] = 0.0f;
    }
    // Lowest candidate first, so ties go down; the neighbouring octaves let a
    // position snap across the octave boundary.
    for (float shift : { -12.0f, 0.0f, 12.0f })
        for (int i = 0; i < scale.count; ++i)
        {
            const float candidate = scale.offsets[i] + shift;
            for (int s = 0; s < length; ++s)
            {
                const float distance = std::fabs(candidate - within[s]);
                const bool closer = distance < best[s];
                best[s] = closer ? distance : best[s];
                chosen[s] = closer ? candidate : chosen[s];
            }
        }
    for (int s = 0; s < length; ++s)
        snappedRow[s] = octave[s] + chosen[s];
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
    const Scale& scale = scaleTable[k];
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
            snapRow(scale, semitones, out, length);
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
        for (int s = 0; s < context.numSamples; ++s)
        {
            const float y = out[s];
            if (std::fabs(y - lastPitch[v]) > 0.0001f)
            {
                lastPitch[v] = y;
                changeCount[v] = pulse;
            }
            outputs[trigOutput].data[v][s] = countDownPulse(changeCount[v]);
        }
        for (int s = 0; s < length; ++s)
            out[s] /= 12.0f;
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
