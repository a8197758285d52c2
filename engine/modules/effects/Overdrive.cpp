/*
 * Saturates each input voice through one of four curves, smooths the result with a one-pole
 * low-pass, then blends it with the dry input and scales both by the level gain. render computes
 * the gains and the tone coefficient through Memo objects given the values they depend on, shapes
 * every voice into a local row, and runs the tone recursion through runVoices with toneState as
 * each voice's memory. A cable on the drive input replaces the fixed drive gain with one worked
 * out per sample.
 */
#include "engine/modules/effects/Overdrive.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"
#include "engine/block/VoiceRecursion.h"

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
    // Chosen at compile time, so each curve's loop carries no branch. Fuzz blends a steep tanh
    // with a doubled hard clip: y = 0.5 gives 0.3·tanh(2) + 0.7·1 ≈ 0.99.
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

// One voice through one curve into `shaped`; the curve is fixed for the whole
// call and runs over the whole row.
template <int curve>
LW_INLINE void shapeVoice(const DriveBlock& b, int v, float* shaped)
{
    const int length = rowLength(b.numSamples);
    const float* x = inputRow(b.in, v);
    if (b.cvIn != nullptr)
    {
        const float* cv = inputRow(b.cvIn, v);
        for (int s = 0; s < length; ++s)
        {
            // The cable adds a tenth of its value to the knob, clamped to [0, 1]. Drive 0.4 with 3
            // on the cable gives 0.7, a gain of 60^0.7 ≈ 17.6.
            const float amount = std::min(std::max(b.drive + 0.1f * cv[s], 0.0f), 1.0f);
            shaped[s] = shape<curve>(0.2f * x[s] * fast::exp(b.lnMaxGain * amount)); // 60^amount
        }
    }
    else
    {
        // No cable: the same precomputed gain for every sample.
        for (int s = 0; s < length; ++s)
            shaped[s] = shape<curve>(0.2f * x[s] * b.fixedGain);
    }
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
    const float level = param(levelParam), toneFrequency = param(toneParam);
    // Level in decibels to a linear gain: the default -3 dB gives about 0.708.
    const float gain = levelGain({ level }, [&] { return std::pow(10.0f, level * 0.05f); });
    DriveBlock block;
    block.in = inputs[inInput];
    block.cvIn = inputs[driveInput];
    block.drive = param(driveParam);
    block.lnMaxGain = std::log(60.0f);
    // 60 raised to the clamped drive: the default 0.4 gives about 5.14.
    block.fixedGain = driveGain({ block.drive }, [&] { return std::exp(block.lnMaxGain * std::min(std::max(block.drive, 0.0f), 1.0f)); });
    block.toneCoefficient = toneCoefficient({ toneFrequency, context.sampleRate },
                                            [&] { return onePoleLowpassCoefficient(toneFrequency, context.sampleRate); });
    // The curves keep their output near ±1 whatever the drive. The factor 5 offsets the 0.2
    // applied before shaping. With mix 1 and level -3 dB, wet ≈ 3.54 and dry 0.
    block.wet = 5.0f * mix * gain;
    block.dry = (1.0f - mix) * gain;
    block.numSamples = context.numSamples;

    // Truncated to an index. Any value that is not hard, tube or fuzz falls to the soft curve.
    const int curve = static_cast<int>(param(typeParam));
    alignas(32) float shaped[maxVoices][subBlockSize];
    const float* rows[maxVoices];
    for (int v = 0; v < maxVoices; ++v)
    {
        // Voices past the count point at the shared silent row, so every entry of rows is set.
        rows[v] = v < voices ? shaped[v] : silentRow();
        if (v >= voices)
            continue;
        switch (curve)
        {
            case hard:
                shapeVoice<hard>(block, v, shaped[v]);
                break;
            case tube:
                shapeVoice<tube>(block, v, shaped[v]);
                break;
            case fuzz:
                shapeVoice<fuzz>(block, v, shaped[v]);
                break;
            default:
                shapeVoice<soft>(block, v, shaped[v]);
                break;
        }
    }

    // The tone low-pass, then the dry mix.
    const int n = context.numSamples;
    Signal& out = outputs[outOutput];
    // A cable from "out" back to "in" is heard as it was before this
    // sub-block: the dry mix reads a copy taken before the low-pass writes.
    alignas(32) float heldIn[maxVoices][subBlockSize];
    const float* dryRows[maxVoices];
    for (int v = 0; v < voices; ++v)
    {
        dryRows[v] = inputRow(block.in, v);
        // The input is this module's own output, which the low-pass is about to overwrite.
        if (block.in == &out)
        {
            copyRow(dryRows[v], heldIn[v], rowLength(n));
            dryRows[v] = heldIn[v];
        }
    }
    const float coefficient = block.toneCoefficient;
    // One step of the one-pole recursion. Its state is the voice's toneState entry, and the
    // returned value is the filtered sample.
    runVoices(rows, out, toneState, voices, n,
              [coefficient](float& tone, float driven) LW_LAMBDA_INLINE
              {
                  // A non-finite input must not leave the tone memory poisoned.
                  tone = finiteOr(smoothTowards(tone, driven, coefficient), 0.0f);
                  return tone;
              });
    for (int v = 0; v < voices; ++v)
    {
        const float* dryRow = dryRows[v];
        // Covers the whole padded row, including samples past n.
        for (int s = 0; s < rowLength(n); ++s)
            out.data[v][s] = block.wet * out.data[v][s] + block.dry * dryRow[s];
    }
}

ModuleSpec Overdrive::record()
{
    // The type choice labels follow Curve's order, so the default index 0 is the soft curve.
    return moduleRecord<Overdrive>("drive", "Verzerrer", "Sättigung bis Fuzz, mit Klangfarbe und Pegel.")
        .category(effects)
        .width(10)
        .columns(2)
        .param(driveParam, ParamSpec("drive", "Drive", 0.0f, 1.0f, 0.4f, Unit::percent))
        .param(typeParam, ParamSpec::choice("type", "Art", { "Weich", "Hart", "Röhre", "Fuzz" }, 0))
        .param(toneParam, ParamSpec("tone", "Farbe", 500.0f, 18000.0f, 7000.0f, Unit::hertz).withCentre(3500.0f).withSmallKnob())
        .param(mixParam, ParamSpec("mix", "Mix", 0.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .param(levelParam, ParamSpec("level", "Pegel", -24.0f, 6.0f, -3.0f, Unit::decibels).withSmallKnob())
        .input(inInput, PortSpec("in", "Eingang"))
        .input(driveInput, PortSpec("drive", "Drive", "10 V = voller Drive"))
        .output(outOutput, PortSpec("out", "Ausgang"));
}

std::unique_ptr<Module> makeOverdrive()
{
    return makeModule<Overdrive>();
}
} // namespace lw
