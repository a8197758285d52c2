#include "engine/modules/effects/Overdrive.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/modules/VoiceBlock.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
enum Curve
{
    soft = 0,
    hard = 1,
    tube = 2,
    fuzz = 3
};

LW_INLINE float clampUnit(float y)
{
    return std::min(std::max(y, -1.0f), 1.0f);
}

const float tubeBias = fast::tanh(0.3f);

template <int curve>
LW_INLINE float shape(float y)
{
    if constexpr (curve == hard)
        return clampUnit(y);
    else if constexpr (curve == tube)
        return fast::tanh(y + 0.3f) - tubeBias; // 0 at 0, leaning one way
    else if constexpr (curve == fuzz)
        return 0.3f * fast::tanh(4.0f * y) + 0.7f * clampUnit(2.0f * y);
    else
        return fast::tanh(y);
}

struct DriveBlock
{
    const Signal* in;
    const Signal* cvIn;
    float drive;
    float lnMaxGain;
    float fixedGain; // the drive knob's gain, when no cable modulates it
    float toneCoefficient;
    float wet;
    float dry;
    int numSamples;
};

// One voice through one curve; the curve is fixed for the whole call. The
// curve runs over the whole row, only the tone low-pass sample by sample.
template <int curve>
LW_INLINE void renderVoice(const DriveBlock& b, int v, float& toneState, float* out)
{
    const int length = rowLength(b.numSamples);
    const float* x = inputRow(b.in, v);
    alignas(32) float shaped[subBlockSize];
    if (b.cvIn != nullptr)
    {
        const float* cv = inputRow(b.cvIn, v);
        for (int s = 0; s < length; ++s)
        {
            const float amount = std::min(std::max(b.drive + 0.1f * cv[s], 0.0f), 1.0f);
            shaped[s] = shape<curve>(0.2f * x[s] * fast::exp(b.lnMaxGain * amount)); // 60^amount
        }
    }
    else
    {
        for (int s = 0; s < length; ++s)
            shaped[s] = shape<curve>(0.2f * x[s] * b.fixedGain);
    }

    float tone = toneState;
    for (int s = 0; s < b.numSamples; ++s)
    {
        tone = smoothTowards(tone, shaped[s], b.toneCoefficient);
        // A non-finite input must not leave the tone memory poisoned.
        tone = finiteOr(tone, 0.0f);
        out[s] = b.wet * tone + b.dry * x[s];
    }
    toneState = tone;
}
} // namespace

void Overdrive::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Overdrive::render(const ProcessContext& context)
{
    const int voices = voiceCount(*this);
    setOutputVoices(*this, voices);

    const float mix = param(mixParam);
    const float level = param(levelParam), tone = param(toneParam);
    const float gain = levelGain({ level }, [&] { return std::pow(10.0f, level * 0.05f); });
    DriveBlock block;
    block.in = inputs[inInput];
    block.cvIn = inputs[driveInput];
    block.drive = param(driveParam);
    block.lnMaxGain = std::log(60.0f);
    block.fixedGain = driveGain({ block.drive }, [&] { return std::exp(block.lnMaxGain * std::min(std::max(block.drive, 0.0f), 1.0f)); });
    block.toneCoefficient
        = toneCoefficient({ tone, context.sampleRate }, [&] { return onePoleLowpassCoefficient(tone, context.sampleRate); });
    block.wet = 5.0f * mix * gain;
    block.dry = (1.0f - mix) * gain;
    block.numSamples = context.numSamples;

    const int curve = static_cast<int>(param(typeParam));
    for (int v = 0; v < voices; ++v)
    {
        float* out = outputs[outOutput].data[v];
        switch (curve)
        {
            case hard:
                renderVoice<hard>(block, v, toneState[v], out);
                break;
            case tube:
                renderVoice<tube>(block, v, toneState[v], out);
                break;
            case fuzz:
                renderVoice<fuzz>(block, v, toneState[v], out);
                break;
            default:
                renderVoice<soft>(block, v, toneState[v], out);
                break;
        }
    }
}

ModuleSpec Overdrive::record()
{
    ModuleSpec spec = moduleRecord<Overdrive>({ "drive", "Verzerrer", "Sättigung bis Fuzz, mit Klangfarbe und Pegel.", effects, 10, 2 });
    spec.params = {
        ParamSpec("drive", "Drive", 0.0f, 1.0f, 0.4f, Unit::percent),
        ParamSpec::choice("type", "Art", { "Weich", "Hart", "Röhre", "Fuzz" }, 0),
        ParamSpec("tone", "Farbe", 500.0f, 18000.0f, 7000.0f, Unit::hertz).withCentre(3500.0f).withSmallKnob(),
        ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob(),
        ParamSpec("level", "Pegel", -24.0f, 6.0f, -3.0f, Unit::decibels).withSmallKnob(),
    };
    spec.inputs = { PortSpec("in", "Eingang", "", -1), PortSpec("drive", "Drive", "10 V = voller Drive", -1) };
    spec.outputs = { PortSpec("out", "Ausgang", "", -1) };
    return spec;
}
} // namespace lw
