#include "engine/modules/sequencing/Quantizer.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/Pulse.h"
#include "engine/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// Far beyond any pitch, and small enough that 12 × x stays finite.
constexpr float inputLimit = 1.0e6f;
} // namespace

const std::vector<std::string>& scaleNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Scale& scale : scaleTable)
            list.emplace_back(scale.name);
        return list;
    }();
    return names;
}

float snapToScale(const Scale& scale, float semitones)
{
    const float octave = std::floor(semitones / 12.0f) * 12.0f;
    const float within = semitones - octave;
    float best = 1.0e9f;
    float chosen = 0.0f;
    // Lowest candidate first, so ties go down; the neighbouring octaves let a
    // position snap across the octave boundary.
    for (float shift : { -12.0f, 0.0f, 12.0f })
        for (int i = 0; i < scale.count; ++i)
        {
            const float candidate = scale.offsets[i] + shift;
            const float distance = std::fabs(candidate - within);
            if (distance < best)
            {
                best = distance;
                chosen = candidate;
            }
        }
    return octave + chosen;
}

void Quantizer::process(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const int n = voiceCount({ in });
    setOutputVoices(*this, n);

    const float scaleValue = param(scaleParam);
    const int k = scaleValue > 0.0f ? static_cast<int>(std::min(scaleValue, static_cast<float>(scaleCount - 1))) : 0;
    const Scale& scale = scaleTable[k];
    const float root = static_cast<float>(static_cast<int>(param(rootParam)));
    const float transpose = param(transposeParam);
    const int32_t pulse = pulseSamples(sampleRate, markerSeconds);
    if (k != snapScale || root != snapRoot || transpose != snapTranspose)
    {
        std::fill(std::begin(snapped), std::end(snapped), false);
        snapScale = k;
        snapRoot = root;
        snapTranspose = transpose;
    }

    for (int v = 0; v < n; ++v)
    {
        for (int s = 0; s < context.numSamples; ++s)
        {
            float x = readInput(in, v, s);
            // A non-finite input must not poison lastPitch, which would silence
            // the change pulses for good.
            if (! (std::fabs(x) <= inputLimit))
                x = 0.0f;
            if (! snapped[v] || x != snappedInput[v])
            {
                snappedInput[v] = x;
                snappedPitch[v] = snapToScale(scale, 12.0f * x - root) + root + transpose;
                snapped[v] = true;
            }
            const float y = snappedPitch[v];
            if (std::fabs(y - lastPitch[v]) > 0.0001f)
            {
                lastPitch[v] = y;
                changeCount[v] = pulse;
            }
            outputs[outOutput].data[v][s] = y / 12.0f;
            outputs[trigOutput].data[v][s] = countDownPulse(changeCount[v]);
        }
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
