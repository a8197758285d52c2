#include "engine/modules/utilities/Vca.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/Peak.h"
#include "engine/ModuleRules.h"
#include "engine/modules/VoiceBlock.h"

#include <algorithm>

namespace lw
{
namespace
{
// One voice's rows: the gain from a CV (0 to 10 V, clamped) or a gate level,
// optionally cubed, times the level ramp. Rows that overlap none of the others,
// so the loop vectorises.
LW_INLINE void amplify(const float* __restrict audio, const float* __restrict gains, const float* __restrict ramp, bool fromCv, bool expo,
                       float* __restrict out, float* __restrict peaks, int rows)
{
    const float scale = fromCv ? 0.1f : 1.0f;
    for (int s = 0; s < rows; ++s)
    {
        float gain = gains[s] * scale;
        if (fromCv)
            gain = std::clamp(gain, 0.0f, 1.0f);
        if (expo)
            gain = gain * gain * gain;
        out[s] = audio[s] * gain * ramp[s];
        peaks[s] = std::max(peaks[s], gain);
    }
}
} // namespace

void Vca::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Vca::render(const ProcessContext& context)
{
    const int numSamples = context.numSamples;
    const int rows = rowLength(numSamples);
    const Signal* in = patchedInput(*this, inInput);
    const Signal* cv = patchedInput(*this, cvInput);
    const Signal* keys = context.gateLevel;

    enum class GainSource
    {
        cv,
        keyPerVoice,
        anyKey
    };
    GainSource source = GainSource::cv;
    int n = 1;
    // Largest keyboard gate level per sample (one-voice use).
    alignas(32) float monoGate[subBlockSize];
    if (cv != nullptr)
    {
        n = voiceCount({ in, cv });
    }
    else if (in != nullptr && in->voices > 1)
    {
        source = GainSource::keyPerVoice;
        n = voiceCount({ in });
    }
    else
    {
        source = GainSource::anyKey;
        clearRow(monoGate, rows);
        if (keys != nullptr)
            for (int v = 0; v < keys->voices && v < maxVoices; ++v)
                for (int s = 0; s < rows; ++s)
                    monoGate[s] = std::max(monoGate[s], keys->data[v][s]);
    }
    setOutputVoices(*this, n);

    const bool expo = param(curveParam) > 0.5f;
    const float level = param(levelParam);
    const float step = (level - lastLevel) / static_cast<float>(numSamples);
    alignas(32) float ramp[subBlockSize];
    fillRamp(ramp, lastLevel, step);

    alignas(32) float peaks[subBlockSize];
    startPeaks(peaks);
    const bool fromCv = source == GainSource::cv;
    for (int v = 0; v < n; ++v)
    {
        const float* audio = inputRow(in, v);
        const float* gains = fromCv ? inputRow(cv, v) : source == GainSource::keyPerVoice ? inputRow(keys, v) : monoGate;
        float* out = outputs[outOutput].data[v];
        // A cable from the output back to an input reads the row being written:
        // that voice is worked out in a local row first.
        if (out != audio && out != gains)
        {
            amplify(audio, gains, ramp, fromCv, expo, out, peaks, rows);
        }
        else
        {
            alignas(32) float row[subBlockSize];
            amplify(audio, gains, ramp, fromCv, expo, row, peaks, rows);
            copyRow(row, out, rows);
        }
    }
    lastLevel = level;
    setMeter(0, rowPeak(peaks, numSamples));
}

ModuleSpec Vca::record()
{
    ModuleSpec spec
        = moduleRecord<Vca>({ "vca", "VCA",
                              "Spannungsgesteuerter Verstärker: macht aus dem Dauerton eines Oszillators eine Note. "
                              "Ohne CV-Kabel öffnet er bei gedrückter Taste (pro Stimme), mit Hüllkurve am CV-Eingang folgt er ihr.",
                              utilities, 7, 1, 1 });
    spec.params = {
        ParamSpec("level", "Pegel", 0.0f, 1.0f, 1.0f, Unit::percent),
        ParamSpec::choice("curve", "Kennlinie", { "Linear", "Expo" }, 0),
    };
    spec.inputs = {
        PortSpec("in", "Eingang", "", -1),
        PortSpec("cv", "CV", "0 bis 10 V, z. B. von einer Hüllkurve. Frei: öffnet bei gedrückter Taste", 0),
    };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    return spec;
}
} // namespace lw
