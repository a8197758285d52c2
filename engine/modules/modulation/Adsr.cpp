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
    // The attack is a straight line covering the full range in `a` seconds.
    const double attackStep = (1.0 / fs) / std::max(static_cast<double>(param(0)), 0.0005);
    const double decayCoef = onePoleCoefficient(timeToTau(param(1)), fs);
    const double sustain = param(2);
    const double releaseCoef = onePoleCoefficient(timeToTau(param(3)), fs);
    // Within half a step of the top counts as arrived, so the attack ends on
    // the sample nearest to its set time.
    const double attackEnd = 1.0 - 0.5 * attackStep;

    double highest = 0.0;
    for (int v = 0; v < voices; ++v)
    {
        VoiceState& state = voiceStates[v];
        double level = state.level;
        bool attacking = state.attacking;
        GateDetector gateState { gateOpen[v] };
        GateDetector retrigState { retrigHigh[v] };
        float* env = outputs[0].data[v];
        float* inv = outputs[1].data[v];

        for (int s = 0; s < context.numSamples; ++s)
        {
            const bool wasOpen = gateState.on;
            const bool opened = gateState.update(readInput(gate, v, s));
            if (wasOpen && gateState.on)
            {
                // The retrigger is only watched while the gate stays open.
                if (retrigState.update(readInput(retrig, v, s)))
                    attacking = true;
            }
            else
            {
                attacking = opened;
            }

            if (attacking)
            {
                level += attackStep;
                if (level >= attackEnd)
                {
                    level = 1.0;
                    attacking = false;
                }
            }
            else if (gateState.on)
            {
                level += (sustain - level) * decayCoef;
            }
            else
            {
                level -= level * releaseCoef;
            }
            if (level < silentLevel)
                level = 0.0;

            const float out = 10.0f * static_cast<float>(level);
            env[s] = out;
            inv[s] = -out;
        }

        state.level = level;
        state.attacking = attacking;
        gateOpen[v] = gateState.on;
        retrigHigh[v] = retrigState.on;
        highest = std::max(highest, state.level);
    }
    setMeter(0, static_cast<float>(highest));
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
