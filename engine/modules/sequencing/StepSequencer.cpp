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

    const int length = std::max(1, static_cast<int>(param(lengthParam)));
    const float gateLength = param(gateLengthParam);
    const bool snap = param(snapParam) < 0.5f;
    const double beatsPerStep = stepBeats(param(divisionParam));
    const Signal* transpose = patchedInput(*this, transposeInput);

    const bool quiet = clock.skipQuietRow(inputs[clockInput], inputs[resetInput], context, context.numSamples, beatsPerStep);
    for (int s = 0; s < context.numSamples; ++s)
    {
        const StepClock::Edges edges
            = quiet ? StepClock::Edges {} : clock.advance(inputs[clockInput], inputs[resetInput], context, s, beatsPerStep, true);
        if (edges.reset)
            step = -1;
        if (edges.tick)
        {
            // A step beyond a shortened length wraps by the remainder.
            step = (step + 1) % length;
            if (param(firstGateParam + step) > 0.5f)
                clock.openGate(gateLength);
            else
                clock.gateCount = 0;
            if (step == length - 1)
                endCount = pulseSamples(context.sampleRate, markerSeconds);
        }

        float semitones = param(firstStepParam + std::max(step, 0));
        if (snap)
            semitones = std::round(semitones);
        outputs[voctOutput].data[0][s] = semitones / 12.0f + readInput(transpose, 0, s);
        outputs[gateOutput].data[0][s] = clock.gateOutput();
        outputs[endOutput].data[0][s] = countDownPulse(endCount);
    }

    for (int k = 0; k < steps && k < meterCount; ++k)
        setMeter(k, k == step ? 1.0f : 0.0f);
}

ModuleSpec StepSequencer::record()
{
    ModuleSpec spec = moduleRecord<StepSequencer>(
        { "seq", "Sequenzer", "Acht Schritte mit Tonhöhe und Gate. Ohne Takt-Kabel läuft er im Tempo der DAW.", sequencing, 30, 8, 8 });

    std::vector<ParamSpec> params;
    for (int k = 1; k <= steps; ++k)
        params.push_back(ParamSpec("step" + std::to_string(k), std::to_string(k), -12.0f, 24.0f, 0.0f, Unit::semitones)
                             .withSmallKnob()
                             .withMeter(k - 1));
    for (int k = 1; k <= steps; ++k)
        params.push_back(ParamSpec::choice("gate" + std::to_string(k), "Gate", { "Aus", "An" }, 1));
    params.push_back(ParamSpec("length", "Schritte", 1.0f, 8.0f, 8.0f, Unit::integer).withSmallKnob());
    params.push_back(ParamSpec("gatelen", "Gatelänge", 0.05f, 1.0f, 0.5f, Unit::percent).withSmallKnob());
    params.push_back(ParamSpec::choice("quant", "Raster", { "Halbtöne", "Frei" }, 0));
    params.push_back(ParamSpec::choice("div", "Takt", stepDivisions(), 1).withDescription("Notenwert der internen Uhr (ohne Takt-Kabel)"));
    spec.params = params;

    spec.inputs = {
        PortSpec("clock", "Takt", "Frei: interne Uhr im DAW-Tempo", -1),
        PortSpec("reset", "Reset", "", -1),
        PortSpec("transpose", "Transp.", "Wird zur Tonhöhe addiert (1 V/Okt)", -1),
    };
    spec.outputs = {
        PortSpec("voct", "V/Okt", "", -1),
        PortSpec("gate", "Gate", "", -1),
        PortSpec("eoc", "Ende", "Impuls am letzten Schritt", -1),
    };
    return spec;
}

std::unique_ptr<Module> makeStepSequencer()
{
    return makeModule<StepSequencer>();
}
} // namespace lw
