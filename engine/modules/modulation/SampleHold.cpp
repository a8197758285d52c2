/*
 * Samples a per-voice input, or its own noise when the input is unpatched, at each rising trigger
 * edge and holds the value, optionally gliding towards it. render first fills the mono noise
 * output from a copy of the generator. It then walks the voices: a fast path for a steady trigger
 * row without glide, otherwise a serial pass that writes the held values into the output row. When
 * glide is on, glideVoices runs afterwards over all voices, reading those rows as targets and
 * keeping its double state in smoothed.
 */
#include "engine/modules/modulation/SampleHold.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"
#include "engine/block/VoiceRecursion.h"
#include "engine/block/Lanes.h"

#include <cmath>

namespace lw
{
namespace
{
// Per-block decay of the trigger lamp: blocks without a trigger take it from 1 to 0.85, then to
// about 0.72, and so on.
constexpr float lampFade = 0.85f;
// The glide time passed to onePoleCoefficient is slew times this, so a slew of 0.5 gives 0.15 s.
constexpr float glideSecondsAtFull = 0.3f;
} // namespace

void SampleHold::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void SampleHold::render(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const Signal* trig = lw::gateOrKeyboard(*this, trigInput, context);
    const int voices = voiceCount({ in, trig });
    outputs[outOutput].voices = voices;
    outputs[noiseOutput].voices = 1;

    const float slew = param(slewParam), fs = context.sampleRate;
    // Memoised on slew and sample rate; a coefficient of 1 or more is treated as no glide
    // everywhere below.
    const double glide = glideCoefficient({ slew, fs }, [&] { return onePoleCoefficient(slew * glideSecondsAtFull, fs); });
    const double scale = param(scaleParam);

    // One generator serves the noise output first, then the sampled values.
    Xorshift random = rng;
    // The noise row is drawn before any voice samples, so noise values sampled by the voices
    // continue the same sequence after the noise output's draws.
    float* noise = outputs[noiseOutput].data[0];
    for (int j = 0; j < context.numSamples; ++j)
        noise[j] = random.nextBipolar() * 5.0f;

    // Set by an edge on any voice; it only drives the lamp.
    bool triggered = false;
    // The padded row can be longer than numSamples; the tail is filled with the held value so
    // whole rows can be scaled or glided.
    const int length = rowLength(context.numSamples);
    for (int v = 0; v < voices; ++v)
    {
        float target = held[v];
        // Worked on as a copy and stored back after the voice, like held.
        GateDetector trigger = trigHigh[v];
        float* out = outputs[outOutput].data[v];
        const float* trigRow = inputRow(trig, v);
        // Without glide and with a steady trigger row, an edge can come only
        // at the first sample and the output is one value.
        if (glide >= 1.0 && isConstant(trigRow, context.numSamples))
        {
            // With a constant row, one update decides the edge for the whole block; a trigger row
            // held high from the first sample fires once.
            if (trigger.update(trigRow[0]))
            {
                triggered = true;
                // Without an input the value is fresh noise in ±5 V; a non-finite input sample is
                // held as 0.
                target = in != nullptr ? finiteOr(inputRow(in, v)[0], 0.0f) : random.nextBipolar() * 5.0f;
            }
            const float y = static_cast<float>(static_cast<double>(target) * scale);
            for (int s = 0; s < length; ++s)
                out[s] = y;
        }
        else
        {
            // The held values follow the edges serially into the output row,
            // which is then scaled, or glided below for every voice at once.
            const float* inRow = inputRow(in, v);
            for (int s = 0; s < context.numSamples; ++s)
            {
                if (trigger.update(trigRow[s]))
                {
                    triggered = true;
                    // A non-finite sample would be held until the next trigger.
                    target = in != nullptr ? finiteOr(inRow[s], 0.0f) : random.nextBipolar() * 5.0f;
                }
                out[s] = target;
            }
            for (int s = context.numSamples; s < length; ++s)
                out[s] = target;
            // Scaling happens here only without glide; with glide, glideVoices scales while it
            // smooths.
            if (glide >= 1.0)
                for (int s = 0; s < length; ++s)
                    out[s] = static_cast<float>(static_cast<double>(out[s]) * scale);
        }
        held[v] = target;
        // Without glide the smoothed state jumps to the target, so glide switched on later starts
        // from the current held value.
        if (glide >= 1.0)
            smoothed[v] = target;
        trigHigh[v] = trigger;
    }
    // The output rows still hold the unscaled held values, which serve as per-sample targets.
    if (glide < 1.0)
        glideVoices(glide, scale, voices, context.numSamples);
    // Storing the advanced copy keeps the noise sequence continuous across blocks.
    rng = random;

    // The lamp is full on any block with a trigger and otherwise fades by lampFade.
    setMeter(triggerMeter, triggered ? 1.0f : meter(triggerMeter) * lampFade);
}

// The glide of every voice towards the held values in its output row.
LW_VECTOR_CLONES void SampleHold::glideVoices(double glide, double scale, int voices, int numSamples)
{
    Signal& out = outputs[outOutput];
    const float* rows[maxVoices];
    // The output's own rows are both the targets and the destination, so each sample is read
    // before it is overwritten.
    laneRows(&out, voices, rows);
    runVoices(rows, out, smoothed, voices, numSamples,
              [glide, scale](double& value, float target) LW_LAMBDA_INLINE
              {
                  // With glide 0.1, a value of 0 and a target of 5, the value becomes 0.5; the
                  // state stays unscaled and only the returned sample is scaled.
                  value = value + (target - value) * glide;
                  return static_cast<float>(value * scale);
              });
}

ModuleSpec SampleHold::record()
{
    return moduleRecord<SampleHold>("sh", "Abtaster",
                                    "Sample & Hold: hält bei jedem Trigger den Eingang fest. Ohne Kabel: Zufall bei jedem Tastenanschlag.")
        .category(modulation)
        .width(8)
        .columns(1)
        .param(slewParam, ParamSpec("slew", "Glätten", 0.0f, 1.0f, 0.0f, Unit::percent).withSmallKnob())
        .param(scaleParam, ParamSpec("scale", "Stärke", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .input(inInput, PortSpec("in", "Eingang", "Frei: internes Rauschen"))
        .input(trigInput, PortSpec("trig", "Trigger", "Frei: Tastenanschlag", triggerMeter))
        .output(outOutput, PortSpec("out", "Ausgang"))
        .output(noiseOutput, PortSpec("noise", "Rauschen"));
}

std::unique_ptr<Module> makeSampleHold()
{
    return makeModule<SampleHold>();
}
} // namespace lw
