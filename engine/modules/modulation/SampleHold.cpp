#include "engine/modules/modulation/SampleHold.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/modules/VoiceBlock.h"
#include "engine/modules/VoiceRecursion.h"
#include "engine/modules/filters/VoiceLanes.h"

#include <cmath>

namespace lw
{
namespace
{
constexpr float lampFade = 0.85f;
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
    const double glide = glideCoefficient({ slew, fs }, [&] { return onePoleCoefficient(slew * glideSecondsAtFull, fs); });
    const double scale = param(scaleParam);

    // One generator serves the noise output first, then the sampled values.
    Xorshift rng { rngState };
    float* noise = outputs[noiseOutput].data[0];
    for (int j = 0; j < context.numSamples; ++j)
        noise[j] = rng.nextBipolar() * 5.0f;

    bool triggered = false;
    const int length = rowLength(context.numSamples);
    for (int v = 0; v < voices; ++v)
    {
        float target = held[v];
        GateDetector trigger { trigHigh[v] };
        float* out = outputs[outOutput].data[v];
        const float* trigRow = inputRow(trig, v);
        // Without glide and with a steady trigger row, an edge can come only
        // at the first sample and the output is one value.
        if (glide >= 1.0 && isConstant(trigRow, context.numSamples))
        {
            if (trigger.update(trigRow[0]))
            {
                triggered = true;
                target = in != nullptr ? finiteOr(inputRow(in, v)[0], 0.0f) : rng.nextBipolar() * 5.0f;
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
                    target = in != nullptr ? finiteOr(inRow[s], 0.0f) : rng.nextBipolar() * 5.0f;
                }
                out[s] = target;
            }
            for (int s = context.numSamples; s < length; ++s)
                out[s] = target;
            if (glide >= 1.0)
                for (int s = 0; s < length; ++s)
                    out[s] = static_cast<float>(static_cast<double>(out[s]) * scale);
        }
        held[v] = target;
        if (glide >= 1.0)
            smoothed[v] = target;
        trigHigh[v] = trigger.on;
    }
    if (glide < 1.0)
        glideVoices(glide, scale, voices, context.numSamples);
    rngState = rng.state;

    setMeter(0, triggered ? 1.0f : meter(0) * lampFade);
}

// The glide of every voice towards the held values in its output row.
LW_VECTOR_CLONES void SampleHold::glideVoices(double glide, double scale, int voices, int numSamples)
{
    Signal& out = outputs[outOutput];
    const float* rows[maxVoices];
    laneRows(&out, voices, rows);
    runVoices(rows, out, smoothed, voices, numSamples,
              [glide, scale](double& value, float target) LW_LAMBDA_INLINE
              {
                  value = value + (target - value) * glide;
                  return static_cast<float>(value * scale);
              });
}

ModuleSpec SampleHold::record()
{
    ModuleSpec spec = moduleRecord<SampleHold>(
        { "sh", "Abtaster", "Sample & Hold: hält bei jedem Trigger den Eingang fest. Ohne Kabel: Zufall bei jedem Tastenanschlag.",
          modulation, 8, 1, 1 });
    spec.params = {
        ParamSpec("slew", "Glätten", 0.0f, 1.0f, 0.0f, Unit::percent).withSmallKnob(),
        ParamSpec("scale", "Stärke", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
    };
    spec.inputs = {
        PortSpec("in", "Eingang", "Frei: internes Rauschen", -1),
        PortSpec("trig", "Trigger", "Frei: Tastenanschlag", 0),
    };
    spec.outputs = {
        PortSpec("out", "Ausgang", "", -1),
        PortSpec("noise", "Rauschen", "", -1),
    };
    return spec;
}

std::unique_ptr<Module> makeSampleHold()
{
    return makeModule<SampleHold>();
}
} // namespace lw
