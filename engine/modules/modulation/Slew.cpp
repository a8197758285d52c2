/*
 * Follows each input voice with a one-pole lag whose coefficient depends on direction: rise when
 * the input is above the current value, fall otherwise. Both coefficients are memoised on their
 * time and the sample rate. The per-voice double state in value carries over between blocks
 * through runVoices.
 */
#include "engine/modules/modulation/Slew.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/VoiceRecursion.h"
#include "engine/block/Lanes.h"

#include <cmath>

namespace lw
{
void Slew::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Slew::render(const ProcessContext& context)
{
    const Signal* in = patchedInput(*this, inInput);
    const int voices = voiceCount({ in });
    outputs[outOutput].voices = voices;

    const float fs = context.sampleRate;
    const float rise = param(riseParam), fall = param(fallParam);
    // timeToTau turns the knob's seconds into the time constant for onePoleCoefficient, recomputed
    // only when the time or the sample rate changes.
    const double riseCoef = riseCoefficient({ rise, fs }, [&] { return onePoleCoefficient(timeToTau(rise), fs); });
    const double fallCoef = fallCoefficient({ fall, fs }, [&] { return onePoleCoefficient(timeToTau(fall), fs); });

    const float* rows[maxVoices];
    laneRows(in, voices, rows);
    runVoices(rows, outputs[outOutput], value, voices, context.numSamples,
              [riseCoef, fallCoef](double& y, float input) LW_LAMBDA_INLINE
              {
                  const double goal = input;
                  // An input equal to the value takes the fall coefficient, which changes nothing
                  // because goal - y is 0. With a coefficient of 0.01 and a step from 0 to 1 V, y
                  // becomes 0.01, then 0.0199.
                  const double coef = goal > y ? riseCoef : fallCoef;
                  // A time of 0 passes the input through unchanged.
                  const double next = coef >= 1.0 ? goal : y + (goal - y) * coef;
                  // A non-finite input would stick forever; start over from the input.
                  y = std::isfinite(next) ? next : std::isfinite(goal) ? goal : 0.0;
                  // The state keeps double precision; only the written sample is rounded to float.
                  return static_cast<float>(y);
              });
}

ModuleSpec Slew::record()
{
    return moduleRecord<Slew>("slew", "Gleiter",
                              "Portamento und Glättung: Sprünge werden zu Gleitbewegungen. Zwischen Klaviatur-V/Okt und Oszillator "
                              "ergibt das Glide.")
        .category(modulation)
        .width(7)
        .columns(1)
        .param(riseParam, ParamSpec("rise", "Anstieg", 0.0f, 5.0f, 0.1f, Unit::seconds).withCentre(0.3f).withSmallKnob())
        .param(fallParam, ParamSpec("fall", "Abfall", 0.0f, 5.0f, 0.1f, Unit::seconds).withCentre(0.3f).withSmallKnob())
        .input(inInput, PortSpec("in", "Eingang"))
        .output(outOutput, PortSpec("out", "Ausgang"));
}

std::unique_ptr<Module> makeSlew()
{
    return makeModule<Slew>();
}
} // namespace lw
