/*
 * Checks the per-voice effects "drive", "folder", "crush" and "ring" through the harness at 48
 * kHz. A table of SettledCase rows sets parameters and holds constant volts at inputs. Each row
 * renders 4800 samples and compares the last one with the transfer curve worked out by hand in the
 * row. Separate tests measure the drive's tone filter with sines and check that polyphonic voices
 * keep apart. Others cover the crusher's quantizer levels, its fractional hold lengths and its
 * handling of a NaN caught by a hold, and the ring modulator's own carrier.
 */
#include "engine/Denormals.h"
#include "tests/kit/EffectsKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace lwtest;

namespace
{
// Gain of -3 dB, about 0.708. drive_mix0_default_level shows that an unset drive level applies it,
// so cases that want unity gain set level to 0.
const float minus3dB = std::pow(10.0f, -3.0f / 20.0f);

// One id and value pair, used both for a parameter and for constant volts at an input jack.
struct Setting
{
    const char* id;
    float value;
};

struct SettledCase
{
    const char* name;
    const char* type;
    // Applied in order before any input is set.
    std::vector<Setting> params;
    std::vector<Setting> inputs; // constant volts at these jacks
    float expected;              // settled output
    // Zero demands the exact value, which the mix-0 pass-through rows use.
    float tolerance;
};

// Empty fixture that only carries the SettledCase parameter into each test.
class SettledOutput : public ::testing::TestWithParam<SettledCase>
{
};

TEST_P(SettledOutput, ConstantInputGivesTheCurveValue)
{
    const SettledCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h(c.type, 48000.0f);
    // Parameters go in first, so inputs that add to a parameter, such as the drive or fold jack,
    // act on the value already set.
    for (const Setting& p : c.params)
        h.setParam(p.id, p.value);
    for (const Setting& in : c.inputs)
        h.setInput(in.id, in.value);
    // Only the last of 4800 samples (0.1 s) is compared, so any filter in the path must have
    // reached its steady value by then.
    const Samples out = h.render(4800);
    EXPECT_NEAR(out.back(), c.expected, c.tolerance);
    // Constant mono inputs must leave a single output voice.
    EXPECT_EQ(h.outputVoices("out"), 1);
}

// The tube rows take the curve as tanh(0.2·x·60^drive + 0.3) − tanh(0.3), which maps silence to 0.
// At drive 0, +1 V gives tanh(0.5) and −1 V gives tanh(0.1), each less this constant, so the
// negative side comes out smaller.
const float tubeAtZero = static_cast<float>(std::tanh(0.3));

// Each row's expected value is its curve worked by hand. drive_input_10V_is_full_drive adds 10 V
// at the drive jack to drive 0, giving 60^1, so 0.2 × 1 × 60 = 12 is hard-clipped to 1 and scaled
// to 5 V. crush_8_bits takes 1 V to 0.2 × 128 = 25.6, which rounds to 26, then 5 × 26/128.
// folder_input_clamped_at_12 asks for fold 22 but gets 12, so 0.2 × 1 × 12 × 90° = 216°, written
// as 1.2π radians. drive_half_mix averages a clipped 5 V with the dry 2 V, giving 3.5.
INSTANTIATE_TEST_SUITE_P(
    Effects, SettledOutput,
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
                      5.0f * std::sin(1.2f * static_cast<float>(M_PI)),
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

// Each frequency gets a fresh one-second render, so filter state from one measurement never
// reaches the next.
TEST(Drive, ToneFilterRollsOffTheHighs)
{
    lw::ScopedFlushDenormals flush;
    auto level = [](double f)
    {
        ModuleHarness h("drive", 48000.0f);
        h.setParam("type", 1); // hard clip at unity drive: linear below 5 V
        h.setParam("drive", 0);
        h.setParam("level", 0);
        // Puts the filter corner at 500 Hz, which the assertions below measure against.
        h.setParam("tone", 500);
        h.setInputFunction("in", 1, sineWave(f, 48000.0));
        // Only the component at f is measured, from the one-second render of that sine.
        return amplitudeAt(h.render(48000), 48000.0, f, 24000);
    };
    // A one-pole low-pass at 500 Hz: about -3 dB at its corner, -20 dB a decade up.
    EXPECT_NEAR(level(50.0), 1.0, 0.01);
    // A one-pole filter is 3 dB down at its corner.
    EXPECT_NEAR(toDb(level(500.0)), -3.0, 0.5);
    EXPECT_NEAR(toDb(level(5000.0)), -20.0, 1.0);
}

// Three constant voices of different sign pass a linear hard-clip path. Each voice must settle on
// its own value, so filter state shared between voices would pull them together.
TEST(Drive, EachVoiceKeepsItsOwnTone)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("drive", 48000.0f);
    h.setParam("type", 1);
    h.setParam("drive", 0);
    h.setParam("level", 0);
    h.setInputVoices("in", { 1.0f, -2.0f, 3.0f });
    h.render(4800);
    ASSERT_EQ(h.outputVoices("out"), 3);
    EXPECT_NEAR(h.output("out", 0).back(), 1.0f, 1e-4);
    EXPECT_NEAR(h.output("out", 1).back(), -2.0f, 1e-4);
    EXPECT_NEAR(h.output("out", 2).back(), 3.0f, 1e-4);
}

// At 1 bit the step is 2^0 = 1, so the output is 5 × round(x/5), which allows only −5, 0 and 5 V.
// The ramp starts below −5 V, so the clamp is exercised too.
TEST(Bitcrusher, OneBitGivesThreeLevelsOnEverySample)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("crush", 48000.0f);
    h.setParam("bits", 1);
    h.setParam("downsample", 1);
    // The ramp runs from −6 V up by 0.01 V per sample, reaching about +5.99 V at sample 1199.
    h.setInputFunction("in", 1, [](int, long t) { return -6.0f + 0.01f * static_cast<float>(t); });
    const Samples out = h.render(1200);
    // The set of distinct values must be exactly the three levels, with nothing between them.
    std::set<float> levels(out.begin(), out.end());
    EXPECT_EQ(levels, (std::set<float> { -5.0f, 0.0f, 5.0f }));
    // Halves round away from zero: 2.5 V is half a step up.
    for (size_t t = 0; t < out.size(); ++t)
    {
        const float x = -6.0f + 0.01f * static_cast<float>(t);
        const float expected = x >= 2.5f ? 5.0f : x <= -2.5f ? -5.0f : 0.0f;
        // Samples within 0.006 V of ±2.5 V are skipped, because the float ramp can land just
        // either side of the halfway point.
        if (std::abs(std::abs(x) - 2.5f) > 0.006f)
        {
            ASSERT_EQ(out[t], expected) << x;
        }
    }
}

// With 16 bits the quantizer barely alters the 0.01 V-per-sample ramp, so the output changes only
// when a new hold is taken. A divider of 4.5 must alternate holds of 4 and 5 samples.
TEST(Bitcrusher, FractionalDividerAlternatesHoldLengths)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("crush", 48000.0f);
    h.setParam("bits", 16);
    h.setParam("downsample", 4.5f);
    h.setInputFunction("in", 1, [](int, long t) { return 0.01f * static_cast<float>(t); });
    const Samples out = h.render(64);
    std::vector<long> changes;
    for (size_t t = 1; t < out.size(); ++t)
        if (out[t] != out[t - 1])
            changes.push_back(static_cast<long>(t));
    // Six changes are needed for the five gaps checked below.
    ASSERT_GE(changes.size(), 6u);
    EXPECT_EQ(changes[0], 4) << "the first hold is taken on the fifth sample";
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(changes[i] - changes[i - 1], i % 2 == 1 ? 4 : 5) << i;
}

// Left to itself the carrier must run at 220 Hz with a 5 V peak, and its RMS must be peak/√2 as
// for a pure sine.
TEST(RingModulator, BuiltInCarrierIsAFiveVoltSine)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ring", 48000.0f);
    h.setInput("a", 5.0f);
    const Samples out = h.render(48000);
    EXPECT_NEAR(frequencyByZeroCrossings(out, 48000.0), 220.0, 0.1);
    EXPECT_NEAR(peak(out), 5.0, 1e-3);
    EXPECT_NEAR(rms(out), 5.0 / std::sqrt(2.0), 0.01);
}

// Voice v carries v + 1 volts, so every voice must be voice 0 times v + 1. Any per-voice carrier
// phase would break that equality.
TEST(RingModulator, AllVoicesShareOneCarrier)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ring", 48000.0f);
    h.setInputVoices("a", { 1.0f, 2.0f, 3.0f, 4.0f });
    h.render(500);
    ASSERT_EQ(h.outputVoices("out"), 4);
    const Samples first = h.output("out", 0);
    // Voice 0 at 1 V can peak at 0.2 × 1 × 5 = 1 V, so a peak above 0.9 shows the carrier is
    // already swinging within 500 samples.
    EXPECT_GT(peak(first), 0.9);
    for (int v = 1; v < 4; ++v)
    {
        const Samples voice = h.output("out", v);
        for (size_t s = 0; s < first.size(); ++s)
            ASSERT_FLOAT_EQ(voice[s], first[s] * static_cast<float>(v + 1));
    }
}

// While "b" is patched it replaces the built-in carrier, but that carrier's phase must keep
// moving. Once "b" is removed, the output picks up the sine at absolute sample 100.
TEST(RingModulator, CarrierRunsOnWhileReplaced)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ring", 48000.0f);
    h.setParam("freq", 1000);
    h.setInput("a", 5.0f);
    h.setInputVoices("b", { 5.0f, 5.0f, 5.0f }); // a patched carrier widens the output too
    h.render(100);
    EXPECT_EQ(h.outputVoices("out"), 3);
    h.unpatch("b");
    const Samples out = h.render(20);
    for (size_t s = 0; s < out.size(); ++s)
        EXPECT_NEAR(out[s], 5.0 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(100 + s) / 48000.0), 2e-3);
}
} // namespace

namespace
{
// A hold that lands on a NaN sample must not pass it on.
TEST(Bitcrusher, NonFiniteSampleIsNotHeldPastItsMoment)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("crush", 48000.0f);
    // A divider of 64 means each hold would normally last 64 samples, so a held NaN would
    // otherwise persist well past sample 64.
    h.setParam("downsample", 64);
    h.setParam("mix", 1.0f);
    // The counter reaches 64 on sample 63: that hold takes the NaN.
    h.setInputFunction("in", 1, [](int, long t) { return t == 63 ? nanValue : 1.0f; });
    const Samples out = h.render(200);
    // From sample 64 on, the hold taken at sample 63 is in force, and none of it may be
    // non-finite.
    EXPECT_TRUE(allFinite(Samples(out.begin() + 64, out.end())));
    // 1 V with the bits parameter left alone gives the same 5 × 26/128 as crush_8_bits, so a later
    // hold restores the normal quantized value.
    EXPECT_NEAR(out[199], 5.0f * 26.0f / 128.0f, 1e-6);
}
} // namespace
