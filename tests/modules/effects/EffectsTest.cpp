// What several effects share. The echo and the reverb work a whole row at a
// time and skip work while they hold only silence. Neither may change what
// they play: short sub-blocks must give the samples of whole ones, and silent
// lines must move on exactly as if every zero had been written, so the next
// sound comes out where it would have. The per-voice effects settle on their
// curve's value for a constant input.

#include "engine/Denormals.h"
#include "engine/ModuleSpec.h"
#include "engine/modules/effects/Echo.h"
#include "engine/modules/effects/Reverb.h"
#include "tests/kit/EffectsKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

// Looks up the spec by type name, makes the module from its factory, initialises it and prepares
// it at the given rate. The type must name a known spec, because the spec pointer is dereferenced
// at once. The caller owns the result.
std::unique_ptr<lw::Module> makePrepared(const char* type, float rate)
{
    const lw::ModuleSpec* spec = lw::findSpec(type);
    auto module = spec->factory();
    module->init(*spec, 1);
    module->prepare(rate);
    return module;
}

TEST(Effects, EchoAndReverbLinesAdvanceThroughSilenceAsIfWritten)
{
    lw::ScopedFlushDenormals flush;
    const float rate = 44100.0f;
    auto echo = makePrepared("delay", rate);
    auto reverb = makePrepared("reverb", rate);
    lw::Signal silence, sound;
    // Only the first row of the sound signal is filled, with a constant 1.0; the silence signal
    // stays as constructed.
    for (float& x : sound.data[0])
        x = 1.0f;
    // The same context serves both modules; run sets numSamples before each call.
    lw::ProcessContext context;
    context.sampleRate = rate;
    context.invSampleRate = 1.0f / rate;

    // A sound, its tail, then long silence in sub-blocks of two lengths.
    long written = 0;
    // Points both modules' left input at the given signal, processes n samples and adds n to the
    // running total that the positions are checked against.
    auto run = [&](const lw::Signal* in, int n)
    {
        context.numSamples = n;
        echo->inputs[lw::Echo::leftInput] = in;
        reverb->inputs[lw::Reverb::leftInput] = in;
        echo->process(context);
        reverb->process(context);
        written += n;
    };
    // 32 samples of sound come first. Then 100000 silent blocks follow, one of 17 samples in every
    // three and 32 otherwise, so written ends at 32 + 33334 × 17 + 66666 × 32 = 2700022.
    run(&sound, 32);
    for (int k = 0; k < 100000; ++k)
        run(&silence, k % 3 == 0 ? 17 : 32);

    const auto& e = static_cast<const lw::Echo&>(*echo);
    // The echo lines wrap by a mask, so after any amount of silence the write position must equal
    // written & mask.
    EXPECT_EQ(e.left.writePos, written & e.left.mask);
    EXPECT_EQ(e.right.writePos, written & e.right.mask);
    const auto& r = static_cast<const lw::Reverb&>(*reverb);
    // Combs and allpasses wrap by their length, so pos must equal written modulo that length, as
    // if every zero had been stored.
    for (const auto& c : r.combs)
        EXPECT_EQ(c.pos, written % c.length);
    for (const auto& a : r.allpasses)
        EXPECT_EQ(a.pos, written % a.length);
    // The predelay line wraps by a mask, like the echo lines.
    EXPECT_EQ(r.predelay.writePos, written & r.predelay.mask);
    // About 61 s of silence at 44.1 kHz have passed, and the last block's first 17 output samples
    // must be exact zeros.
    for (int s = 0; s < 17; ++s)
    {
        EXPECT_EQ(echo->outputs[lw::Echo::leftOutput].data[0][s], 0.0f);
        EXPECT_EQ(reverb->outputs[lw::Reverb::leftOutput].data[0][s], 0.0f);
    }
}

struct SplitCase
{
    const char* name;
    const char* type;
    float sampleRate;
    std::vector<std::pair<const char*, float>> params;
    // When true, setUp patches a slow sine into the time jack, so the delay length changes on
    // every sample.
    bool modulatedTime = false; // the time input keeps the echo gliding, sample by sample
};

class EffectSplits : public ::testing::TestWithParam<SplitCase>
{
};

// Sound on both inputs that differs between the sides and stops half way.
void setUp(lwtest::ModuleHarness& h, const SplitCase& c)
{
    // The left side has two voices with phases 7 samples apart; the right has one voice at another
    // frequency. Both stop at sample 3000 of the 6000 rendered.
    h.setInputFunction("l", 2, [](int v, long t) { return t < 3000 ? std::sin(0.05f * static_cast<float>(t + 7 * v)) : 0.0f; });
    h.setInputFunction("r", 1, [](int, long t) { return t < 3000 ? std::sin(0.013f * static_cast<float>(t)) : 0.0f; });
    for (const auto& [id, value] : c.params)
        h.setParam(id, value);
    if (c.modulatedTime)
        h.setInputFunction("time", 1, [](int, long t) { return 2.0f * std::sin(0.002f * static_cast<float>(t)); });
}

// A short sub-block leaves stale samples at the end of every row it reads;
// none of them may reach a line, a filter or an output sample.
TEST_P(EffectSplits, ShortSubBlocksGiveTheSamplesOfWholeOnes)
{
    const SplitCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    const long total = 6000;
    // Two harnesses built and set up the same way. One renders all 6000 samples at once, and the
    // other renders them through renderInPieces.
    lwtest::ModuleHarness whole(c.type, c.sampleRate), split(c.type, c.sampleRate);
    setUp(whole, c);
    setUp(split, c);
    const lwtest::Samples referenceL = whole.render(total, "l");
    const lwtest::Samples referenceR = whole.output("r");

    lwtest::Samples piecesL, piecesR;
    // Each piece is rendered with the length passed in, and its left and right samples are
    // appended, so the joined pieces line up with the reference.
    lwtest::renderInPieces(total,
                           [&](long n)
                           {
                               const lwtest::Samples partL = split.render(n, "l");
                               const lwtest::Samples partR = split.output("r");
                               piecesL.insert(piecesL.end(), partL.begin(), partL.end());
                               piecesR.insert(piecesR.end(), partR.begin(), partR.end());
                           });
    // The comparison is exact equality, so any stale sample that leaks from a short sub-block
    // fails the test.
    EXPECT_EQ(piecesL, referenceL);
    EXPECT_EQ(piecesR, referenceR);
    // The second half comes after the input stops, so the check also makes sure the tail being
    // compared is not silence.
    EXPECT_GT(lwtest::peak(referenceL, static_cast<size_t>(total / 2), static_cast<size_t>(total)), 0.05) << "the tail rings";
}

// The cases cover whole and fractional delays, a moving delay, lines shorter than a sub-block, and
// reverb with whole and fractional predelay, so every read path of both effects meets the short
// sub-blocks.
INSTANTIATE_TEST_SUITE_P(
    EchoAndReverb, EffectSplits,
    ::testing::Values(
        // 480 samples, a whole number: the line is read as plain stretches.
        SplitCase { "echo_whole_delay", "delay", 48000.0f, { { "time", 0.01f }, { "feedback", 0.7f } } },
        SplitCase {
            "echo_fractional_delay", "delay", 48000.0f, { { "time", 480.5f / 48000.0f }, { "feedback", 0.7f }, { "pingpong", 1.0f } } },
        SplitCase { "echo_modulated_time", "delay", 48000.0f, { { "time", 0.004f }, { "feedback", 0.8f } }, true },
        // 8 samples: shorter than a sub-block, so writes feed reads within one.
        SplitCase { "echo_shorter_than_a_sub_block", "delay", 8000.0f, { { "time", 0.001f }, { "feedback", 0.9f } } },
        SplitCase { "reverb", "reverb", 48000.0f, { { "mix", 1.0f }, { "width", 0.3f } } },
        SplitCase { "reverb_fractional_predelay", "reverb", 44100.0f, { { "predelay", 100.5f / 44100.0f }, { "mix", 0.7f } } },
        // Combs of 25 to 37 samples: whole sub-blocks take the sample-by-sample path.
        SplitCase { "reverb_lines_shorter_than_a_sub_block", "reverb", 1000.0f, { { "mix", 1.0f }, { "size", 1.0f } } }),
    [](const ::testing::TestParamInfo<SplitCase>& paramInfo) { return std::string(paramInfo.param.name); });

// -3 dB as a linear factor, about 0.708. The drive cases that leave "level" at its default expect
// this factor.
const float minus3dB = std::pow(10.0f, -3.0f / 20.0f);

struct Setting
{
    const char* id;
    float value;
};

struct SettledCase
{
    const char* name;
    const char* type;
    std::vector<Setting> params;
    std::vector<Setting> inputs; // constant volts at these jacks
    float expected;              // settled output
    float tolerance;
};

class EffectSettledOutput : public ::testing::TestWithParam<SettledCase>
{
};

TEST_P(EffectSettledOutput, ConstantInputGivesTheCurveValue)
{
    const SettledCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h(c.type, 48000.0f);
    for (const Setting& p : c.params)
        h.setParam(p.id, p.value);
    for (const Setting& in : c.inputs)
        h.setInput(in.id, in.value);
    // 4800 samples, 0.1 s at 48 kHz, for the tone filter and any smoothing to settle on a constant
    // input.
    const Samples out = h.render(4800);
    EXPECT_NEAR(out.back(), c.expected, c.tolerance);
    // Every module here must give one output voice for the one-voice constant inputs.
    EXPECT_EQ(h.outputVoices("out"), 1);
}

// tanh(0.3) is subtracted in the tube cases, so the curve passes through zero and silence gives
// silence.
const float tubeAtZero = static_cast<float>(std::tanh(0.3));

INSTANTIATE_TEST_SUITE_P(
    Effects, EffectSettledOutput,
    ::testing::Values(
        // Drive: 5 × curve(0.2 × x × 60^drive) through the tone filter, then the level.
        SettledCase { "drive_mix0_level0_passes", "drive", { { "mix", 0 }, { "level", 0 } }, { { "in", 2.5f } }, 2.5f, 0.0f },
        SettledCase { "drive_mix0_default_level", "drive", { { "mix", 0 } }, { { "in", 2.5f } }, 2.5f * minus3dB, 1e-6f },
        SettledCase { "drive_hard_full_clips", "drive", { { "type", 1 }, { "drive", 1 } }, { { "in", 5.0f } }, 5.0f * minus3dB, 1e-4f },
        SettledCase {
            "drive_hard_full_clips_negative", "drive", { { "type", 1 }, { "drive", 1 } }, { { "in", -5.0f } }, -5.0f * minus3dB, 1e-4f },
        SettledCase { "drive_input_10V_is_full_drive",
                      "drive",
                      { { "type", 1 }, { "drive", 0 }, { "level", 0 } },
                      { { "in", 1.0f }, { "drive", 10.0f } },
                      5.0f,
                      1e-4f },
        SettledCase { "drive_input_clamped_below_0",
                      "drive",
                      { { "type", 1 }, { "drive", 0.5f }, { "level", 0 } },
                      { { "in", 1.0f }, { "drive", -20.0f } },
                      1.0f,
                      1e-4f },
        SettledCase {
            "drive_hard_unity_gain", "drive", { { "type", 1 }, { "drive", 0 }, { "level", 0 } }, { { "in", 2.0f } }, 2.0f, 1e-4f },
        SettledCase { "drive_soft", "drive", { { "drive", 0 }, { "level", 0 } }, { { "in", 0.5f } }, 5.0f * std::tanh(0.1f), 1e-4f },
        SettledCase { "drive_tube_silence", "drive", { { "type", 2 }, { "drive", 1 } }, { { "in", 0.0f } }, 0.0f, 0.0f },
        SettledCase { "drive_tube_positive",
                      "drive",
                      { { "type", 2 }, { "drive", 0 }, { "level", 0 } },
                      { { "in", 1.0f } },
                      5.0f * (std::tanh(0.5f) - tubeAtZero),
                      1e-4f },
        SettledCase { "drive_tube_negative_leans",
                      "drive",
                      { { "type", 2 }, { "drive", 0 }, { "level", 0 } },
                      { { "in", -1.0f } },
                      5.0f * (std::tanh(0.1f) - tubeAtZero),
                      1e-4f },
        SettledCase { "drive_fuzz",
                      "drive",
                      { { "type", 3 }, { "drive", 0 }, { "level", 0 } },
                      { { "in", 0.5f } },
                      5.0f * (0.3f * std::tanh(0.4f) + 0.7f * 0.2f),
                      1e-4f },
        SettledCase { "drive_fuzz_clipped",
                      "drive",
                      { { "type", 3 }, { "drive", 0 }, { "level", 0 } },
                      { { "in", 5.0f } },
                      5.0f * (0.3f * std::tanh(4.0f) + 0.7f),
                      1e-3f },
        SettledCase { "drive_half_mix",
                      "drive",
                      { { "type", 1 }, { "drive", 1 }, { "mix", 0.5f }, { "level", 0 } },
                      { { "in", 2.0f } },
                      2.5f + 1.0f,
                      1e-4f },
        SettledCase { "drive_level_plus6",
                      "drive",
                      { { "type", 1 }, { "drive", 0 }, { "level", 6 } },
                      { { "in", 1.0f } },
                      std::pow(10.0f, 0.3f),
                      1e-4f },
        // Folder: 5 × sin((0.2 × x × fold + symmetry) × 90°).
        SettledCase { "folder_5V_at_fold1", "folder", { { "fold", 1 } }, { { "in", 5.0f } }, 5.0f, 1e-5f },
        SettledCase { "folder_10V_folds_back", "folder", { { "fold", 1 } }, { { "in", 10.0f } }, 0.0f, 1e-5f },
        SettledCase { "folder_half_way", "folder", { { "fold", 1 } }, { { "in", 2.5f } }, 5.0f * std::sqrt(0.5f), 1e-5f },
        SettledCase { "folder_fold2", "folder", { { "fold", 2 } }, { { "in", 5.0f } }, 0.0f, 1e-5f },
        SettledCase { "folder_symmetry_shifts", "folder", { { "fold", 1 }, { "symmetry", 1 } }, { { "in", 0.0f } }, 5.0f, 1e-5f },
        SettledCase { "folder_input_2V_adds_a_fold", "folder", { { "fold", 1 } }, { { "in", 5.0f }, { "fold", 2.0f } }, 0.0f, 1e-5f },
        SettledCase { "folder_input_clamped_at_1", "folder", { { "fold", 2 } }, { { "in", 5.0f }, { "fold", -10.0f } }, 5.0f, 1e-5f },
        SettledCase { "folder_input_clamped_at_12",
                      "folder",
                      { { "fold", 12 } },
                      { { "in", 1.0f }, { "fold", 10.0f } },
                      5.0f * std::sin(1.2f * static_cast<float>(lw::piOf<double>)),
                      1e-4f },
        SettledCase { "folder_mix0_passes", "folder", { { "mix", 0 } }, { { "in", 3.0f } }, 3.0f, 0.0f },
        // Bit reducer: 5 × round(2^(bits-1) × x/5) / 2^(bits-1).
        SettledCase { "crush_8_bits", "crush", { { "bits", 8 }, { "downsample", 1 } }, { { "in", 1.0f } }, 5.0f * 26.0f / 128.0f, 1e-6f },
        SettledCase { "crush_fractional_bits",
                      "crush",
                      { { "bits", 7.5f }, { "downsample", 1 } },
                      { { "in", 1.0f } },
                      5.0f * 18.0f / std::pow(2.0f, 6.5f),
                      1e-5f },
        SettledCase { "crush_clamps_loud_input", "crush", { { "bits", 4 } }, { { "in", 40.0f } }, 5.0f, 1e-6f },
        SettledCase { "crush_mix0_passes", "crush", { { "mix", 0 } }, { { "in", 1.234f } }, 1.234f, 0.0f },
        // Ring modulator: 0.2 × a × b.
        SettledCase { "ring_patched_carrier", "ring", {}, { { "a", 5.0f }, { "b", 5.0f } }, 5.0f, 1e-5f },
        SettledCase { "ring_negative_carrier", "ring", {}, { { "a", 2.0f }, { "b", -5.0f } }, -2.0f, 1e-5f },
        SettledCase { "ring_half_mix", "ring", { { "mix", 0.5f } }, { { "a", 2.0f }, { "b", 0.0f } }, 1.0f, 1e-6f },
        SettledCase { "ring_mix0_passes", "ring", { { "mix", 0 } }, { { "a", 2.0f } }, 2.0f, 0.0f }),
    [](const ::testing::TestParamInfo<SettledCase>& paramInfo) { return std::string(paramInfo.param.name); });
} // namespace
