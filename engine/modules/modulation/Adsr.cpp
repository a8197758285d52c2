#include "engine/modules/modulation/Adsr.h"

#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"

#include <algorithm>

namespace lw
{
namespace
{
constexpr float silentLevel = 0.000001f;

// The settings of one sub-block.
struct Shape
{
    double attackStep, attackEnd, decayCoef, sustain, releaseCoef;
};

// The gate and retrigger edges of one sample start or end the attack; returns
// whether the gate opened.
LW_INLINE bool takeEdges(bool& attacking, GateDetector& gate, GateDetector& retrig, float gateValue, float retrigValue)
{
    const bool wasOpen = gate.on;
    const bool opened = gate.update(gateValue);
    if (wasOpen && gate.on)
    {
        // The retrigger is only watched while the gate stays open.
        if (retrig.update(retrigValue))
            attacking = true;
    }
    else
    {
        attacking = opened;
    }
    return opened;
}

// One sample: the edges pick the stage, which then moves the level.
LW_INLINE double advance(double level, bool& attacking, GateDetector& gate, GateDetector& retrig, float gateValue, float retrigValue,
                         const Shape& shape)
{
    takeEdges(attacking, gate, retrig, gateValue, retrigValue);
    const double before = level;
    if (attacking)
    {
        level += shape.attackStep;
        if (level >= shape.attackEnd)
        {
            level = 1.0;
            attacking = false;
        }
    }
    else if (gate.on)
    {
        level += (shape.sustain - level) * shape.decayCoef;
    }
    else
    {
        level -= level * shape.releaseCoef;
    }
    // Only a falling level snaps to silence: a slow attack or a rise towards a
    // raised sustain starts with steps below the snap and must still move.
    return level < silentLevel && level <= before ? 0.0 : level;
}

// A decay or release from `target + span` towards `target`, as output volts
// (times `sign`), from the powers of its one-pole factor. Falling towards its
// target, a level that passes the snap stays below it.
LW_INLINE void approachRow(float target, float span, const float* powers, bool falling, float sign, float* out, int rows)
{
    for (int s = 0; s < rows; ++s)
    {
        const float x = target + span * powers[s];
        out[s] = sign * (10.0f * (falling && x < silentLevel ? 0.0f : x));
    }
}
} // namespace

const Adsr::Powers& Adsr::Powers::of(double c)
{
    if (c != coefficient)
    {
        coefficient = c;
        double p = 1.0;
        for (int k = 0; k < subBlockSize; ++k)
        {
            remaining[k] = p *= 1.0 - c;
            rounded[k] = static_cast<float>(p);
        }
    }
    return *this;
}

void Adsr::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Adsr::render(const ProcessContext& context)
{
    const Signal* gate = lw::gateOrKeyboard(*this, gateInput, context);
    const Signal* retrig = patchedInput(*this, retrigInput);
    const bool keyboardGate = isSteadyKeyboard(gate, context);
    const int voices = voiceCount({ gate, retrig });
    setOutputVoices(*this, voices);
    const int numSamples = context.numSamples;
    if (numSamples < 1)
        return;
    const int rows = rowLength(numSamples);

    const float attack = param(attackParam);
    const float decay = param(decayParam);
    const float release = param(releaseParam);
    const float fs = context.sampleRate;
    Shape shape;
    // The attack is a straight line covering the full range in `a` seconds.
    shape.attackStep = attackStep({ attack, fs }, [&] { return (1.0 / fs) / std::max(static_cast<double>(attack), 0.0005); });
    shape.decayCoef = decayCoefficient({ decay, fs }, [&] { return onePoleCoefficient(timeToTau(decay), fs); });
    shape.sustain = param(sustainParam);
    shape.releaseCoef = releaseCoefficient({ release, fs }, [&] { return onePoleCoefficient(timeToTau(release), fs); });
    // Times are stored as floats (0.001 is a hair above a millisecond): a
    // level within that rounding of the top counts as arrived, so a whole
    // number of samples is not stretched by one.
    shape.attackEnd = 1.0 - 1e-6;

    // Looked up once here: a call inside the voice loop saves every vector register around it.
    const Powers& decayShares = decayPowers.of(shape.decayCoef);
    const Powers& releaseShares = releasePowers.of(shape.releaseCoef);

    double highest = 0.0;
    for (int v = 0; v < voices; ++v)
    {
        VoiceState& state = voiceStates[v];
        const float* gateRow = inputRow(gate, v);
        const float* retrigRow = inputRow(retrig, v);
        GateDetector gateState = gateOpen[v];
        GateDetector retrigState = retrigHigh[v];
        alignas(32) double level[subBlockSize];

        // With both inputs steady over the sub-block (a held or released key),
        // edges can only fall on its first samples, and the stage they pick
        // runs to its end in closed form: a line for the attack, a power of
        // the one-pole factor for decay and release.
        bool closedForm = false;
        bool written = false;
        if ((keyboardGate || isConstant(gateRow, numSamples)) && (retrig == nullptr || isConstant(retrigRow, numSamples)))
        {
            GateDetector gateAfter = gateState;
            GateDetector retrigAfter = retrigState;
            bool attacking = state.attacking;
            const bool opened = takeEdges(attacking, gateAfter, retrigAfter, gateRow[0], retrigRow[0]);
            // A gate opening on the first sample has the retrigger watched
            // from the second; an edge there only restarts an attack still running.
            if (opened && numSamples > 1)
                retrigAfter.update(retrigRow[0]);

            const double from = state.level;
            if (attacking)
            {
                // Only while the top stays out of reach.
                closedForm = from + numSamples * shape.attackStep < shape.attackEnd;
                if (closedForm)
                    for (int s = 0; s < rows; ++s)
                        level[s] = from + (s + 1) * shape.attackStep;
            }
            else
            {
                const double target = gateAfter.on ? shape.sustain : 0.0;
                const bool falling = target <= from;
                closedForm = true;
                written = true;
                const Powers& powers = gateAfter.on ? decayShares : releaseShares;
                // The level carried on in double; the samples in float, twice
                // as wide a vector, within a few parts in 1e7 of the level.
                const double after = target + (from - target) * powers.remaining[numSamples - 1];
                state.level = falling && after < silentLevel ? 0.0 : after;
                const float targetLevel = static_cast<float>(target);
                const float span = static_cast<float>(from - target);
                if (outputRead(envOutput))
                    approachRow(targetLevel, span, powers.rounded, falling, 1.0f, outputs[envOutput].data[v], rows);
                if (outputRead(invOutput))
                    approachRow(targetLevel, span, powers.rounded, falling, -1.0f, outputs[invOutput].data[v], rows);
            }
            if (closedForm)
            {
                gateState = gateAfter;
                retrigState = retrigAfter;
                state.attacking = attacking;
            }
        }

        if (! closedForm)
        {
            double current = state.level;
            bool attacking = state.attacking;
            for (int s = 0; s < numSamples; ++s)
                level[s] = current = advance(current, attacking, gateState, retrigState, gateRow[s], retrigRow[s], shape);
            std::fill(level + numSamples, level + rows, current);
            state.attacking = attacking;
        }

        auto write = [&](OutputId port, float sign) LW_LAMBDA_INLINE
        {
            if (! outputRead(port))
                return;
            float* out = outputs[static_cast<size_t>(port)].data[v];
            for (int s = 0; s < rows; ++s)
                out[s] = sign * (10.0f * static_cast<float>(level[s]));
        };
        if (! written)
        {
            write(envOutput, 1.0f);
            write(invOutput, -1.0f);
            state.level = level[numSamples - 1];
        }
        gateOpen[v] = gateState;
        retrigHigh[v] = retrigState;
        highest = std::max(highest, state.level);
    }
    setMeter(levelMeter, static_cast<float>(highest));
}

ModuleSpec Adsr::record()
{
    return moduleRecord<Adsr>("adsr", "Hüllkurve", "ADSR-Hüllkurve. Ohne Kabel am Gate startet sie bei jedem Tastenanschlag, pro Stimme.")
        .category(modulation)
        .width(12)
        .columns(4)
        .display(DisplayKind::envelope, 62)
        .param(attackParam, ParamSpec("a", "Attack", 0.001f, 10.0f, 0.01f, Unit::seconds).withCentre(0.3f).withSmallKnob())
        .param(decayParam, ParamSpec("d", "Decay", 0.001f, 10.0f, 0.3f, Unit::seconds).withCentre(0.4f).withSmallKnob())
        .param(sustainParam, ParamSpec("s", "Sustain", 0.0f, 1.0f, 0.6f, Unit::percent).withSmallKnob())
        .param(releaseParam, ParamSpec("r", "Release", 0.001f, 10.0f, 0.4f, Unit::seconds).withCentre(0.5f).withSmallKnob())
        .input(gateInput, PortSpec("gate", "Gate", "Frei: Tastenanschlag (pro Stimme)", levelMeter))
        .input(retrigInput, PortSpec("retrig", "Retrig", "Startet den Attack neu, während das Gate offen ist"))
        .output(envOutput, PortSpec("env", "Hüllkurve", "0 bis 10 V"))
        .output(invOutput, PortSpec("inv", "Invers", "0 bis -10 V"));
}

std::unique_ptr<Module> makeAdsr()
{
    return makeModule<Adsr>();
}
} // namespace lw
