#include "Mixer.h"

#include "UtilitySpec.h"
#include "engine/ModuleRules.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lw
{
int Mixer::visibleChannels() const
{
    int highest = -1;
    for (int c = 0; c < static_cast<int>(inputs.size()) && c < channels; ++c)
        if (inputs[static_cast<size_t>(c)] != nullptr)
            highest = c;
    return std::clamp(highest + 2, 2, channels);
}

int Mixer::width() const
{
    return 3 * visibleChannels() + 6;
}

int Mixer::visibleInputs() const
{
    return visibleChannels();
}

void Mixer::process(const ProcessContext& context)
{
    const int numSamples = context.numSamples;
    const int n = voiceCount(*this);
    setOutputVoices(*this, n);
    Signal& left = outputs[0];
    Signal& right = outputs[1];
    for (int v = 0; v < n; ++v)
    {
        std::fill(left.data[v], left.data[v] + numSamples, 0.0f);
        std::fill(right.data[v], right.data[v] + numSamples, 0.0f);
    }

    const float inv = 1.0f / static_cast<float>(numSamples);
    constexpr float quarterPi = 3.1415927f * 0.25f;
    constexpr float sqrt2 = 1.4142135f;

    for (int c = 0; c < channels; ++c)
    {
        const float level = param(3 * c);
        const float pan = param(3 * c + 1);
        const float g = param(3 * c + 2) > 0.5f ? 0.0f : level;
        // Constant power, unity at the centre: pan -1 gives the level times sqrt 2 on the left.
        const float theta = (pan + 1.0f) * quarterPi;
        const float gL = std::cos(theta) * g * sqrt2;
        const float gR = std::sin(theta) * g * sqrt2;

        if (const Signal* b = inputs[static_cast<size_t>(c)])
        {
            const float startL = channelGain[c][0];
            const float startR = channelGain[c][1];
            const float dL = (gL - startL) * inv;
            const float dR = (gR - startR) * inv;
            const int m = std::min(static_cast<int>(b->voices), n);
            float peakIn = 0.0f;
            for (int v = 0; v < m; ++v)
            {
                float l = startL;
                float r = startR;
                for (int s = 0; s < numSamples; ++s)
                {
                    l += dL;
                    r += dR;
                    const float x = b->data[v][s];
                    left.data[v][s] += x * l;
                    right.data[v][s] += x * r;
                    peakIn = std::max(peakIn, std::abs(x));
                }
            }
            setMeter(c, std::min(peakIn * g / 5.0f, 1.0f));
        }
        else
        {
            setMeter(c, 0.0f);
        }
        channelGain[c][0] = gL;
        channelGain[c][1] = gR;
    }

    const float target = param(masterParam);
    const float step = (target - masterGain) * inv;
    float peakL = 0.0f;
    float peakR = 0.0f;
    for (int s = 0; s < numSamples; ++s)
    {
        masterGain += step;
        for (int v = 0; v < n; ++v)
        {
            const float l = left.data[v][s] * masterGain;
            const float r = right.data[v][s] * masterGain;
            left.data[v][s] = l;
            right.data[v][s] = r;
            peakL = std::max(peakL, std::abs(l));
            peakR = std::max(peakR, std::abs(r));
        }
    }
    masterGain = target;
    setMeter(leftMeter, std::min(peakL / 5.0f, 1.0f));
    setMeter(rightMeter, std::min(peakR / 5.0f, 1.0f));
}

std::unique_ptr<Module> makeMixer()
{
    return std::make_unique<Mixer>();
}

ModuleSpec mixerSpec()
{
    ModuleSpec s = utilitySpec("mixer", "Mischpult",
                               "Stereo-Mischpult: Sobald ein Kanal belegt ist, kommt ein neuer Fader dazu (bis 12). "
                               "Die Ausgänge L und R passen direkt auf den festen Stereo-Ausgang.",
                               12, 0, 14);

    std::vector<ParamSpec> params;
    std::vector<PortSpec> ins;
    for (int k = 1; k <= Mixer::channels; ++k)
    {
        const std::string number = std::to_string(k);
        ParamSpec level("level" + number, "Pegel " + number, 0.0f, 1.4f, 0.8f, Unit::gain);
        level.control = ControlKind::fader;
        params.push_back(level.withMeter(k - 1));
        params.push_back(ParamSpec("pan" + number, "Pan", -1.0f, 1.0f, 0.0f, Unit::pan).withSmallKnob());
        params.push_back(ParamSpec::choice("mute" + number, "Stumm", { "M", "M" }, 0));
        ins.emplace_back("in" + number, number, "", -1);
    }
    ParamSpec master("master", "Summe", 0.0f, 1.4f, 1.0f, Unit::gain);
    master.control = ControlKind::fader;
    params.push_back(master);

    s.params = params;
    s.inputs = ins;
    s.outputs = { PortSpec("l", "L", "", -1), PortSpec("r", "R", "", -1) };
    s.factory = makeMixer;
    return s;
}
} // namespace lw
