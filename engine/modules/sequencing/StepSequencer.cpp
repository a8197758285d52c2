/*
 * Steps through up to eight pitch-and-gate steps, one per tick of a StepClock that follows the
 * clock cable or, unpatched, the host's beat or the internal tempo. For each sample, render takes
 * the clock's reset and tick edges, moves the step, opens or closes the gate and writes pitch,
 * gate and end pulse. The step, end counter and clock keep their state from one sub-block to the
 * next.
 */
#include "engine/modules/sequencing/StepSequencer.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/dsp/Pulse.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lw
{
void StepSequencer::process(const ProcessContext& context)
{
    render(context);
}

// Unfused clones: the clock positions must round as in the plain build.
LW_UNFUSED_CLONES void StepSequencer::render(const ProcessContext& context)
{
    setOutputVoices(*this, 1);

    // The length is at least 1, so the modulo below never divides by zero.
    const int length = std::max(1, static_cast<int>(param(lengthParam)));
    const float gateLength = param(gateLengthParam);
    // Choice 0 ("Halbtöne") rounds each step's pitch to whole semitones.
    const bool snap = param(snapParam) < 0.5f;
    const double beatsPerStep = stepBeats(param(divisionParam));
    const Signal* transpose = patchedInput(*this, transposeInput);

    // When true, the clock has already moved over the whole sub-block with no tick or reset, so
    // each sample takes empty edges and only the outputs run.
    const bool quiet = clock.skipQuietRow(inputs[clockInput], inputs[resetInput], context, context.numSamples, beatsPerStep);
    for (int s = 0; s < context.numSamples; ++s)
    {
        const StepClock::Edges edges
            = quiet ? StepClock::Edges {} : clock.advance(inputs[clockInput], inputs[resetInput], context, s, beatsPerStep, true);
        // Reset is handled before the tick, so a reset and a tick on the same sample land on step
        // 0.
        if (edges.reset)
            step = -1;
        // Example: at step 6 with the length cut to 3, the next tick gives (6 + 1) % 3 = 1.
        if (edges.tick)
        {
            // A step beyond a shortened length wraps by the remainder.
            step = (step + 1) % length;
            if (param(firstGateParam + step) > 0.5f)
                clock.openGate(gateLength);
            else
                clock.gateCount = 0;
            // The end pulse starts on the tick that enters the last step of the current length.
            if (step == length - 1)
                endCount = pulseSamples(context.sampleRate, markerSeconds);
        }

        // Before the first tick, or after a reset, step is -1, and the first step's pitch is held.
        float semitones = param(firstStepParam + std::max(step, 0));
        if (snap)
            semitones = std::round(semitones);
        // Semitones become volts at 12 per volt, and the transpose input is added as volts.
        outputs[voctOutput].data[0][s] = semitones / 12.0f + readInput(transpose, 0, s);
        outputs[gateOutput].data[0][s] = clock.gateOutput();
        outputs[endOutput].data[0][s] = countDownPulse(endCount);
    }

    // Only the current step's lamp is lit; at step -1 every lamp is dark.
    for (int k = 0; k < steps && k < meterCount; ++k)
        setMeter(firstStepMeter + k, k == step ? 1.0f : 0.0f);
}

ModuleSpec StepSequencer::record()
{
    auto record
        = moduleRecord<StepSequencer>("seq", "Sequenzer", "Acht Schritte mit Tonhöhe und Gate. Ohne Takt-Kabel läuft er im Tempo der DAW.")
              .category(sequencing)
              .width(30)
              .columns(8);
    for (int k = 0; k < steps; ++k)
    {
        const std::string number = std::to_string(k + 1);
        record.param(
            static_cast<ParamId>(firstStepParam + k),
            ParamSpec("step" + number, number, -12.0f, 24.0f, 0.0f, Unit::semitones).withSmallKnob().withMeter(firstStepMeter + k));
        // Each gate defaults to choice 1, "An".
        record.param(static_cast<ParamId>(firstGateParam + k), ParamSpec::choice("gate" + number, "Gate", { "Aus", "An" }, 1));
    }
    return record.param(lengthParam, ParamSpec("length", "Schritte", 1.0f, 8.0f, 8.0f, Unit::integer).withSmallKnob())
        .param(gateLengthParam, ParamSpec("gatelen", "Gatelänge", 0.05f, 1.0f, 0.5f, Unit::percent).withSmallKnob())
        .param(snapParam, ParamSpec::choice("quant", "Raster", { "Halbtöne", "Frei" }, 0))
        .param(divisionParam,
               ParamSpec::choice("div", "Takt", stepDivisions(), 1).withDescription("Notenwert der internen Uhr (ohne Takt-Kabel)"))
        .input(clockInput, PortSpec("clock", "Takt", "Frei: interne Uhr im DAW-Tempo"))
        .input(resetInput, PortSpec("reset", "Reset"))
        .input(transposeInput, PortSpec("transpose", "Transp.", "Wird zur Tonhöhe addiert (1 V/Okt)"))
        .output(voctOutput, PortSpec("voct", "V/Okt"))
        .output(gateOutput, PortSpec("gate", "Gate"))
        .output(endOutput, PortSpec("eoc", "Ende", "Impuls am letzten Schritt"));
}

std::unique_ptr<Module> makeStepSequencer()
{
    return makeModule<StepSequencer>();
}
} // namespace lw
