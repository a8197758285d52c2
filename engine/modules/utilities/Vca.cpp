#include "engine/modules/utilities/Vca.h"

#include "engine/ModuleRecord.h"
#include "engine/dsp/Peak.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"

#include <algorithm>

namespace lw
{
namespace
{
// The gain from a CV (0 to 10 V, clamped) or a gate level, optionally cubed,
// for eight samples.
template <bool fromCv, bool expo>
LW_INLINE void gainOf(const RowVector& level, RowVector& gain)
{
    gain = level * (fromCv ? 0.1f : 1.0f);
    if (fromCv) // std::clamp lane by lane: a NaN passes through
        gain = gain < 0.0f ? RowVector {} : (1.0f < gain ? RowVector {} + 1.0f : gain);
    if (expo)
        gain = gain * gain * gain;
}

// Every voice's audio times its gain and the level ramp, eight samples at a
// time with the voices in turn, so the meter's running peaks stay in a
// register and each output row is written once. Returns the largest gain of
// any voice and sample, which the meter shows. A cable from the output back
// to an input reads each sample before it is written.
template <bool fromCv, bool expo>
LW_INLINE float amplify(const float* const* audio, const float* const* levels, const float* ramp, int voices, float (*out)[subBlockSize],
                        int numSamples)
{
    RowVector peaks = {};
    for (int s = 0; s < rowLength(numSamples); s += 8)
    {
        RowVector peak = {};
        for (int v = 0; v < voices; ++v)
        {
            RowVector gain;
            gainOf<fromCv, expo>(rowVector(levels[v], s), gain);
            rowVector(out[v], s) = rowVector(audio[v], s) * gain * rowVector(ramp, s);
            peak = peak < gain ? gain : peak;
        }
        gatherPeaks(peaks, peak, s, numSamples);
    }
    return peakOfVector(peaks);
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
        cvLevel,
        keyPerVoice,
        anyKey
    };
    GainSource source = GainSource::cvLevel;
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
    fillRamp(ramp, lastLevel, step, rows);
    lastLevel = level;

    const float* audio[maxVoices];
    const float* levels[maxVoices];
    inputRows(in, n, audio);
    if (source == GainSource::anyKey)
        std::fill(levels, levels + n, monoGate);
    else
        inputRows(source == GainSource::cvLevel ? cv : keys, n, levels);
    float(*out)[subBlockSize] = outputs[outOutput].data;
    float peak;
    if (source == GainSource::cvLevel)
        peak = expo ? amplify<true, true>(audio, levels, ramp, n, out, numSamples)
                    : amplify<true, false>(audio, levels, ramp, n, out, numSamples);
    else
        peak = expo ? amplify<false, true>(audio, levels, ramp, n, out, numSamples)
                    : amplify<false, false>(audio, levels, ramp, n, out, numSamples);
    setMeter(levelMeter, peak);
}

ModuleSpec Vca::record()
{
    return moduleRecord<Vca>("vca", "VCA",
                             "Spannungsgesteuerter Verstärker: macht aus dem Dauerton eines Oszillators eine Note. "
                             "Ohne CV-Kabel öffnet er bei gedrückter Taste (pro Stimme), mit Hüllkurve am CV-Eingang folgt er ihr.")
        .category(utilities)
        .width(7)
        .columns(1)
        .param(levelParam, ParamSpec("level", "Pegel", 0.0f, 1.0f, 1.0f, Unit::percent))
        .param(curveParam, ParamSpec::choice("curve", "Kennlinie", { "Linear", "Expo" }, 0))
        .input(inInput, PortSpec("in", "Eingang"))
        .input(cvInput, PortSpec("cv", "CV", "0 bis 10 V, z. B. von einer Hüllkurve. Frei: öffnet bei gedrückter Taste", levelMeter))
        .output(outOutput, PortSpec("out", "Ausgang"));
}

std::unique_ptr<Module> makeVca()
{
    return makeModule<Vca>();
}
} // namespace lw
