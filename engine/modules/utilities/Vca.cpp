#include "Vca.h"

#include "UtilitySpec.h"
#include "engine/ModuleRules.h"

#include <algorithm>

namespace lw
{
void Vca::process(const ProcessContext& context)
{
    const int numSamples = context.numSamples;
    const Signal* in = patchedInput(*this, 0);
    const Signal* cv = patchedInput(*this, 1);
    const Signal* keys = context.gateLevel;

    enum class GainSource
    {
        cv,
        keyPerVoice,
        anyKey
    };
    GainSource source = GainSource::cv;
    int n = 1;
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
        for (int s = 0; s < numSamples; ++s)
        {
            float g = 0.0f;
            if (keys != nullptr)
                for (int v = 0; v < keys->voices && v < maxVoices; ++v)
                    g = std::max(g, keys->data[v][s]);
            monoGate[s] = g;
        }
    }
    setOutputVoices(*this, n);

    const bool expo = param(1) > 0.5f;
    const float level = param(0);
    const float step = (level - lastLevel) / static_cast<float>(numSamples);
    Signal& out = outputs[0];
    float peak = 0.0f;

    for (int v = 0; v < n; ++v)
    {
        float a = lastLevel;
        for (int s = 0; s < numSamples; ++s)
        {
            a += step;
            float gain;
            if (source == GainSource::cv)
                gain = std::clamp(readInput(cv, v, s) * 0.1f, 0.0f, 1.0f);
            else if (source == GainSource::keyPerVoice)
                gain = readInput(keys, v, s);
            else
                gain = monoGate[s];
            if (expo)
                gain = gain * gain * gain;
            out.data[v][s] = readInput(in, v, s) * gain * a;
            peak = std::max(peak, gain);
        }
    }
    lastLevel = level;
    setMeter(0, peak);
}

std::unique_ptr<Module> makeVca()
{
    return std::make_unique<Vca>();
}

ModuleSpec vcaSpec()
{
    ModuleSpec s = utilitySpec("vca", "VCA",
                               "Spannungsgesteuerter Verstärker: macht aus dem Dauerton eines Oszillators eine Note. "
                               "Ohne CV-Kabel öffnet er bei gedrückter Taste (pro Stimme), mit Hüllkurve am CV-Eingang folgt er ihr.",
                               7, 1, 1);
    s.params = {
        ParamSpec("level", "Pegel", 0.0f, 1.0f, 1.0f, Unit::percent),
        ParamSpec::choice("curve", "Kennlinie", { "Linear", "Expo" }, 0),
    };
    s.inputs = {
        PortSpec("in", "Eingang", "", -1),
        PortSpec("cv", "CV", "0 bis 10 V, z. B. von einer Hüllkurve. Frei: öffnet bei gedrückter Taste", 0),
    };
    s.outputs = { PortSpec("out", "Ausgang", "", -1) };
    s.factory = makeVca;
    return s;
}
} // namespace lw
