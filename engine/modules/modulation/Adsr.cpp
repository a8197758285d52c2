#include "Adsr.h"

#include "engine/ModuleRules.h"

#include <algorithm>

namespace lw
{
namespace
{
constexpr float silentLevel = 0.000001f;
}

void Adsr::process(const ProcessContext& context)
{
    const Signal* gate = gateInput(*this, 0, context);
    const Signal* retrig = patchedInput(*this, 1);
    const int voices = voiceCount({ gate, retrig });
    setOutputVoices(*this, voices);

    const float fs = sampleRate;
    // The attack is a straight line covering the full range in `a` seconds. It
    // runs in double within a block: float steps of a long attack would round
    // away a noticeable part of its length.
    const double attackStep = (1.0 / fs) / std::max(static_cast<double>(param(0)), 0.0005);
    const double decayCoef = onePoleCoefficient(timeToTau(param(1)), fs);
    const double sustain = param(2);
    const double releaseCoef = onePoleCoefficient(timeToTau(param(3)), fs);
    // Within half a step of the top counts as arrived, so the attack ends on
    // the sample nearest to its set time.
    const double attackEnd = 1.0 - 0.5 * attackStep;

    float highest = 0.0f;
    for (int v = 0; v < voices; ++v)
    {
        VoiceState& state = voiceStates[v];
        double level = state.level;
        bool attacking = state.attacking;
        bool open = gateOpen[v];
        bool retrigOn = retrigHigh[v];
        float* env = outputs[0].data[v];
        float* inv = outputs[1].data[v];

        for (int s = 0; s < context.numSamples; ++s)
        {
            const float g = readInput(gate, v, s);
            if (open)
            {
                if (g <= gateOffLevel)
                {
                    open = false;
                    attacking = false;
                }
                else
                {
                    // The retrigger is only watched while the gate is open.
                    const float t = readInput(retrig, v, s);
                    if (retrigOn)
                    {
                        if (t <= gateOffLevel)
                            retrigOn = false;
                    }
                    else if (t >= gateOnLevel)
                    {
                        retrigOn = true;
                        attacking = true;
                    }
                }
            }
            else
            {
                if (g >= gateOnLevel)
                {
                    open = true;
                    attacking = true;
                }
                else
                {
                    attacking = false;
                }
            }

            if (attacking)
            {
                level += attackStep;
                if (level >= attackEnd)
                {
                    level = 1.0f;
                    attacking = false;
                }
            }
            else if (open)
            {
                level += (sustain - level) * decayCoef;
            }
            else
            {
                level -= level * releaseCoef;
            }
            if (level < silentLevel)
                level = 0.0f;

            const float out = 10.0f * static_cast<float>(level);
            env[s] = out;
            inv[s] = -out;
        }

        state.level = static_cast<float>(level);
        state.attacking = attacking;
        gateOpen[v] = open;
        retrigHigh[v] = retrigOn;
        highest = std::max(highest, state.level);
    }
    setMeter(0, highest);
}

std::unique_ptr<Module> makeAdsr()
{
    return std::make_unique<Adsr>();
}

ModuleSpec makeAdsrSpec()
{
    ModuleSpec spec;
    spec.id = "adsr";
    spec.name = "Hüllkurve";
    spec.description = "ADSR-Hüllkurve. Ohne Kabel am Gate startet sie bei jedem Tastenanschlag, pro Stimme.";
    spec.category = modulation;
    spec.width = 12;
    spec.columns = 4;
    spec.display = DisplayKind::envelope;
    spec.displayHeight = 62;
    spec.meterCount = 1;
    spec.params = {
        ParamSpec("a", "Attack", 0.001f, 10.0f, 0.01f, Unit::seconds).withCentre(0.3f).withSmallKnob(),
        ParamSpec("d", "Decay", 0.001f, 10.0f, 0.3f, Unit::seconds).withCentre(0.4f).withSmallKnob(),
        ParamSpec("s", "Sustain", 0.0f, 1.0f, 0.6f, Unit::percent).withSmallKnob(),
        ParamSpec("r", "Release", 0.001f, 10.0f, 0.4f, Unit::seconds).withCentre(0.5f).withSmallKnob(),
    };
    spec.inputs = {
        PortSpec("gate", "Gate", "Frei: Tastenanschlag (pro Stimme)", 0),
        PortSpec("retrig", "Retrig", "Startet den Attack neu, während das Gate offen ist", -1),
    };
    spec.outputs = {
        PortSpec("env", "Hüllkurve", "0 bis 10 V", -1),
        PortSpec("inv", "Invers", "0 bis -10 V", -1),
    };
    spec.factory = makeAdsr;
    return spec;
}
} // namespace lw
