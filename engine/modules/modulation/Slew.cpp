#include "engine/modules/modulation/Slew.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/modules/LaneCount.h"
#include "engine/modules/filters/VoiceLanes.h"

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
    const double riseCoef = riseCoefficient({ rise, fs }, [&] { return onePoleCoefficient(timeToTau(rise), fs); });
    const double fallCoef = fallCoefficient({ fall, fs }, [&] { return onePoleCoefficient(timeToTau(fall), fs); });

    // In voice lanes one step of the recursion serves every voice.
    const float* rows[maxVoices];
    laneRows(in, voices, rows);
    alignas(32) float lanes[subBlockSize][maxVoices];
    rowsToLanes(rows, lanes, context.numSamples);
    alignas(32) double y[maxVoices];
    for (int v = 0; v < maxVoices; ++v)
        y[v] = v < voices ? value[v] : 0.0;
    const int used = laneCount(voices, 4);
    for (int s = 0; s < context.numSamples; ++s)
        for (int v = 0; v < used; ++v)
        {
            const double x = lanes[s][v];
            const double coef = x > y[v] ? riseCoef : fallCoef;
            // A time of 0 passes the input through unchanged.
            const double next = coef >= 1.0 ? x : y[v] + (x - y[v]) * coef;
            // A non-finite input would stick forever; start over from the input.
            // (z - z is 0 only for a finite z: a test without branches.)
            const double restart = x - x == 0.0 ? x : 0.0;
            y[v] = next - next == 0.0 ? next : restart;
            lanes[s][v] = static_cast<float>(y[v]);
        }
    lanesToSignal(lanes, outputs[outOutput], context.numSamples);
    for (int v = 0; v < voices; ++v)
        value[v] = y[v];
}

ModuleSpec Slew::record()
{
    ModuleSpec spec = moduleRecord<Slew>(
        { "slew", "Gleiter",
          "Portamento und Glättung: Sprünge werden zu Gleitbewegungen. Zwischen Klaviatur-V/Okt und Oszillator ergibt das Glide.",
          modulation, 7, 1 });
    spec.params = {
        ParamSpec("rise", "Anstieg", 0.0f, 5.0f, 0.1f, Unit::seconds).withCentre(0.3f).withSmallKnob(),
        ParamSpec("fall", "Abfall", 0.0f, 5.0f, 0.1f, Unit::seconds).withCentre(0.3f).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1) };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    return spec;
}
} // namespace lw
