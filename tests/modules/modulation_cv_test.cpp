// Sample and hold, slew limiter and envelope follower, as a patch hears them.

#include "engine/Denormals.h"
#include "engine/ModuleRules.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
const double remainingAfterSetTime = std::exp(-4.6);

// Builds an input function that ignores the voice: it gives before for samples below at, and after
// from at onward. For example, stepAt(10, 0, 10) is 0 V for samples 0 to 9 and 10 V from sample
// 10.
std::function<float(int, long)> stepAt(long at, float before, float after)
{
    return [=](int, long t) { return t < at ? before : after; };
}

// The sample and hold's own generator, from its seed.
lw::Xorshift sampleHoldNoise()
{
    // Seeded as the module seeds its own generator, so replaying draws reproduces its noise and
    // held values exactly.
    lw::Xorshift rng;
    rng.state = 0x9e3779b9u;
    return rng;
}

// ---- Sample and hold ----

TEST(SampleHold, GeneratorFeedsTheNoiseFirstThenTriggeredVoicesInOrder)
{
    ModuleHarness h("sh", 48000.0f, 3);
    // Keys are down on voices 0 and 2 only; voice 1 stays unpressed.
    h.setKeyboard(0, 0.0f, true);
    h.setKeyboard(2, 0.0f, true);
    h.render(32);
    lw::Xorshift expected = sampleHoldNoise();
    const Samples noise = h.output("noise");
    // All 32 noise samples come first, one draw each, times 5.
    for (size_t j = 0; j < 32; ++j)
        ASSERT_EQ(noise[j], expected.nextBipolar() * 5.0f) << j;
    // Then voice 0 takes the next draw, voice 1 takes none, and voice 2 takes the one after.
    EXPECT_EQ(h.output("out", 0)[0], expected.nextBipolar() * 5.0f);
    EXPECT_EQ(h.output("out", 1)[31], 0.0f);
    EXPECT_EQ(h.output("out", 2)[0], expected.nextBipolar() * 5.0f);
    // The next sub-block's noise continues the same sequence.
    h.render(32);
    EXPECT_EQ(h.output("noise")[0], expected.nextBipolar() * 5.0f);
}

TEST(SampleHold, WithNothingPatchedEachKeyPressGivesThatVoiceANewRandomValue)
{
    ModuleHarness h("sh", 48000.0f, 2);
    std::vector<float> values;
    for (int press = 0; press < 20; ++press)
    {
        // Only voice 1 is pressed, twenty times over, with 64 samples held and 64 released each
        // time.
        h.setKeyboard(1, 0.0f, true);
        h.render(64);
        const Samples voice1 = h.output("out", 1);
        // Held for as long as the key, then beyond its release.
        EXPECT_EQ(voice1.front(), voice1.back());
        h.setKeyboard(1, 0.0f, false);
        EXPECT_EQ(h.render(64, "out", 1).back(), voice1.back());
        values.push_back(voice1.back());
        EXPECT_EQ(h.output("out", 0).back(), 0.0f) << "voice 0 was never pressed";
    }
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Every held value lies in the noise range, from -5 V up to but not including 5 V.
        EXPECT_GE(values[i], -5.0f);
        EXPECT_LT(values[i], 5.0f);
        if (i > 0)
        {
            // Neighbouring presses must differ, so each press draws a new value.
            EXPECT_NE(values[i], values[i - 1]);
        }
    }
}

TEST(SampleHold, PatchedInputIsTakenPerVoiceOnTheTriggerSample)
{
    ModuleHarness h("sh", 48000.0f, 1);
    // The input is v minus 1 mV per sample, so each sample has its own value. For example, voice 2
    // at sample 200 gives 1.8 V.
    h.setInputFunction("in", 3, [](int v, long t) { return static_cast<float>(v) - 0.001f * static_cast<float>(t); });
    const long at[3] = { 40, 77, 200 };
    // Each voice's trigger rises once, at 40, 77 or 200, and stays high.
    h.setInputFunction("trig", 3, [&at](int v, long t) { return t >= at[v] ? 10.0f : 0.0f; });
    h.render(400);
    // The patched inputs give three voices, while the noise stays one voice.
    EXPECT_EQ(h.outputVoices("out"), 3);
    EXPECT_EQ(h.outputVoices("noise"), 1);
    for (int v = 0; v < 3; ++v)
    {
        const Samples out = h.output("out", v);
        const float taken = static_cast<float>(v) - 0.001f * static_cast<float>(at[v]);
        EXPECT_EQ(out[static_cast<size_t>(at[v] - 1)], 0.0f) << v;
        // A held-high trigger samples once: the value stays while the input moves on.
        for (size_t i = static_cast<size_t>(at[v]); i < out.size(); ++i)
            ASSERT_EQ(out[i], taken) << v << " " << i;
    }
}

TEST(SampleHold, GlideTimeConstantIsThreeTenthsOfASecondAtFullSlew)
{
    lw::ScopedFlushDenormals flush;
    for (float slew : { 1.0f, 0.5f, 0.1f })
    {
        ModuleHarness h("sh");
        h.setParam("slew", slew);
        h.setInput("in", 4.0f);
        h.setInputFunction("trig", 1, stepAt(10, 0.0f, 10.0f));
        // Slew 1 gives 14400 samples and slew 0.1 gives 1440.
        const long tau = std::lround(slew * 0.3 * 48000.0);
        const Samples out = h.render(10 + 3 * tau, "out");
        // Index 10 + tau - 1 is tau samples after the trigger at 10, where 4 V × (1 - 1/e) ≈ 2.53
        // V is due.
        EXPECT_NEAR(out[static_cast<size_t>(10 + tau - 1)], 4.0 * (1.0 - std::exp(-1.0)), 0.005) << slew;
        EXPECT_NEAR(out[static_cast<size_t>(10 + 3 * tau - 1)], 4.0 * (1.0 - std::exp(-3.0)), 0.005) << slew;
    }
}

TEST(SampleHold, ScaleInvertsOrSilencesTheHeldValueButNotTheNoise)
{
    for (float scale : { 1.0f, -1.0f, 0.0f, 0.5f })
    {
        ModuleHarness h("sh");
        h.setParam("scale", scale);
        h.setInput("in", 3.0f);
        h.setInputFunction("trig", 1, stepAt(5, 0.0f, 10.0f));
        const Samples out = h.render(64, "out");
        // The held value is 3 V times scale, exactly: -3, 0, 1.5 or 3 V.
        EXPECT_EQ(out.back(), 3.0f * scale) << scale;
        // The noise output keeps its level whatever the scale.
        EXPECT_GT(lwtest::rms(h.output("noise")), 2.0) << scale;
    }
}

TEST(SampleHold, NoiseIsOneVoiceOfWhiteNoiseWithinFiveVolts)
{
    ModuleHarness h("sh", 48000.0f, 6);
    // One second of noise from a harness with six keyboard voices. The held output takes the six
    // voices, while the noise stays one.
    const Samples noise = h.render(48000, "noise");
    EXPECT_EQ(h.outputVoices("noise"), 1);
    EXPECT_EQ(h.outputVoices("out"), 6);
    for (float v : noise)
        ASSERT_TRUE(v >= -5.0f && v < 5.0f);
    EXPECT_NEAR(lwtest::mean(noise), 0.0, 0.05);
    // Uniform noise over ±5 V has an RMS of 5/√3, about 2.89 V.
    EXPECT_NEAR(lwtest::rms(noise), 5.0 / std::sqrt(3.0), 0.05);
    // White: neighbouring samples are uncorrelated.
    double lag = 0.0;
    for (size_t i = 1; i < noise.size(); ++i)
        lag += static_cast<double>(noise[i]) * noise[i - 1];
    // The lag-one sum, averaged and divided by the variance 25/3, is the neighbour correlation.
    EXPECT_NEAR(lag / static_cast<double>(noise.size()) / (25.0 / 3.0), 0.0, 0.02);
}

TEST(SampleHold, TriggerLampLightsForTheSubBlockAndFadesPerSubBlock)
{
    ModuleHarness h("sh");
    h.render(64);
    // No trigger yet, so the lamp is dark.
    EXPECT_EQ(h.module().meter(0), 0.0f);
    // The rising edge at sample 84 falls inside the next block, samples 64 to 95.
    h.setInputFunction("trig", 1, stepAt(64 + 20, 0.0f, 10.0f));
    h.render(32);
    EXPECT_EQ(h.module().meter(0), 1.0f);
    float expected = 1.0f;
    for (int block = 0; block < 10; ++block)
    {
        h.render(32);
        // Each further 32-sample block scales the lamp by 0.85.
        expected *= 0.85f;
        EXPECT_NEAR(h.module().meter(0), expected, 1e-6) << block;
    }
}

TEST(SampleHold, VoiceCountIsTheWiderOfInputAndTrigger)
{
    ModuleHarness h("sh", 48000.0f, 4);
    h.setInputVoices("in", { 1.0f, 2.0f });
    h.render(32);
    EXPECT_EQ(h.outputVoices("out"), 4); // the keyboard's four voices
    // Patching one trigger voice hands the voice count to the three-voice input.
    h.setInput("trig", 0.0f);
    h.setInputVoices("in", { 1.0f, 2.0f, 3.0f });
    h.render(32);
    EXPECT_EQ(h.outputVoices("out"), 3);
}

TEST(SampleHold, NonFiniteSampleDoesNotOutliveTheNextTrigger)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("sh");
    h.setParam("slew", 0.2f);
    // The input is NaN until sample 1000, then 3 V.
    h.setInputFunction("in", 1, stepAt(1000, nan, 3.0f));
    // The trigger is high over 500 to 999, 1500 to 1999 and so on. The first edge samples NaN and
    // the second samples 3 V.
    h.setInputFunction("trig", 1, [](int, long t) { return (t / 500) % 2 == 1 ? 10.0f : 0.0f; });
    const Samples out = h.render(48000, "out");
    EXPECT_TRUE(lwtest::allFinite(out));
    // Slew 0.2 gives a 0.06 s constant, so the glide from the edge at 1500 ends within 1 mV of 3
    // V.
    EXPECT_NEAR(out.back(), 3.0, 1e-3);
}

// ---- Slew limiter ----

struct SlewCase
{
    const char* name;
    float rise, fall;
    float from, to;
    float seconds; // the time that applies to this jump
};

class SlewTimes : public ::testing::TestWithParam<SlewCase>
{
};

TEST_P(SlewTimes, JumpIsNinetyNinePercentThereAfterItsSetTime)
{
    const SlewCase c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("slew");
    h.setParam("rise", c.rise);
    h.setParam("fall", c.fall);
    // Settle at the start value first.
    const long jump = 48000 * 6;
    h.setInputFunction("in", 1, stepAt(jump, c.from, c.to));
    // The set time in samples, for example 0.5 s gives 24000.
    const long span = std::lround(c.seconds * 48000.0);
    const Samples out = h.render(jump + span + 32, "out");
    const double step = c.to - c.from;
    // Before the jump, the output sits at the start value within 0.1 mV.
    EXPECT_NEAR(out[static_cast<size_t>(jump - 1)], c.from, 1e-4);
    if (span == 0)
    {
        EXPECT_EQ(out[static_cast<size_t>(jump)], c.to);
        return;
    }
    EXPECT_NEAR(out[static_cast<size_t>(jump + span - 1)], c.to - step * remainingAfterSetTime, 0.003 * std::abs(step));
    // One time constant is the set time divided by 4.6: 2 s gives 20870 samples, where 1/e of the
    // step is left.
    const long tau = std::lround(c.seconds / 4.6 * 48000.0);
    EXPECT_NEAR(out[static_cast<size_t>(jump + tau - 1)], c.to - step * std::exp(-1.0), 0.003 * std::abs(step));
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Jumps, SlewTimes,
                         ::testing::Values(SlewCase { "rise_0_1s", 0.1f, 3.0f, 0.0f, 5.0f, 0.1f },
                                           SlewCase { "rise_2s", 2.0f, 0.0f, -2.0f, 1.0f, 2.0f },
                                           SlewCase { "fall_0_5s", 0.0f, 0.5f, 5.0f, -5.0f, 0.5f },
                                           SlewCase { "fall_5s", 0.01f, 5.0f, 1.0f, 0.0f, 5.0f },
                                           SlewCase { "rise_0_passes_at_once", 0.0f, 1.0f, -1.0f, 4.0f, 0.0f },
                                           SlewCase { "fall_0_passes_at_once", 1.0f, 0.0f, 4.0f, -1.0f, 0.0f }),
                         [](const ::testing::TestParamInfo<SlewCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Slew, RiseZeroFallOnePassesUpwardJumpsAndGlidesDownward)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("slew");
    h.setParam("rise", 0.0f);
    h.setParam("fall", 1.0f);
    // A square between 0 and 5 V with two-second halves.
    h.setInputFunction("in", 1, [](int, long t) { return (t / 96000) % 2 == 0 ? 5.0f : 0.0f; });
    const Samples out = h.render(96000 * 3, "out");
    // The upward jump at the start passes at once.
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[96000 * 2], 5.0f);
    // Right after the drop at sample 96000 the output has barely moved. After 1 s, the fall time,
    // 1 % of 5 V remains.
    EXPECT_GT(out[96000], 4.9f);
    EXPECT_NEAR(out[96000 + 47999], 5.0 * remainingAfterSetTime, 0.01);
}

// A float glide with a long time would stall millivolts (cents of pitch) short.
TEST(Slew, LongGlidesArriveAtTheirTarget)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("slew");
    // 5 s each way; each target is held for 20 s, four set times.
    h.setParam("rise", 5.0f);
    h.setParam("fall", 5.0f);
    for (float target : { 1.0f, 1.0f + 1.0f / 12.0f, -0.5f })
    {
        h.setInput("in", target);
        const Samples out = h.render(48000 * 20, "out");
        EXPECT_NEAR(out.back(), target, 1e-5) << target;
    }
}

TEST(SampleHold, LongGlideArrivesAtTheHeldValue)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("sh");
    h.setParam("slew", 1.0f);
    h.setInput("in", 4.0f + 1.0f / 12.0f);
    h.setInputFunction("trig", 1, stepAt(10, 0.0f, 10.0f));
    // Full slew means 0.3 s per time constant, so 10 s is over 33 of them.
    EXPECT_NEAR(h.render(48000 * 10, "out").back(), 4.0 + 1.0 / 12.0, 1e-5);
}

TEST(EnvelopeFollower, SlowAttackReachesItsTarget)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    // An attack of 0.2 s with 4 V in settles at 8 V, twice the input at 0 dB, after 50 attack
    // constants.
    h.setParam("attack", 0.2f);
    h.setInput("in", 4.0f);
    EXPECT_NEAR(h.render(48000 * 10, "env").back(), 8.0, 1e-5);
}

TEST(Slew, VoicesFollowTheInputAndGlideIndependently)
{
    ModuleHarness h("slew", 48000.0f, 8);
    h.render(32);
    EXPECT_EQ(h.outputVoices("out"), 1);
    EXPECT_EQ(h.output("out").back(), 0.0f);
    h.setParam("rise", 0.0f);
    h.setInputVoices("in", { 1.0f, 2.0f, 3.0f });
    h.render(32);
    EXPECT_EQ(h.outputVoices("out"), 3);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(h.output("out", v).back(), static_cast<float>(v + 1));
}

TEST(Slew, RecoversFromNonFiniteInput)
{
    lw::ScopedFlushDenormals flush;
    for (float bad : { nan, inf, -inf })
    {
        ModuleHarness h("slew");
        h.setInputFunction("in", 1, stepAt(256, bad, 2.0f));
        const Samples out = h.render(48000, "out");
        EXPECT_TRUE(lwtest::allFinite(Samples(out.begin() + 256, out.end()))) << bad;
        EXPECT_NEAR(out.back(), 2.0, 1e-3) << bad;
    }
}

// ---- Envelope follower ----

TEST(EnvelopeFollower, FullLevelInputOfEitherSignDrivesTheEnvelopeToTenVolts)
{
    lw::ScopedFlushDenormals flush;
    // Either sign gives the same envelope, and 5 V maps to 10 V.
    for (float level : { 5.0f, -5.0f })
    {
        ModuleHarness h("follower");
        h.setInput("in", level);
        const Samples env = h.render(4800, "env");
        // Attack 5 ms, without the 99 % rule: 1 - 1/e of the way after 240 samples.
        EXPECT_NEAR(env[239], 10.0 * (1.0 - std::exp(-1.0)), 0.01) << level;
        // After 4800 samples, 20 attack constants, the envelope sits at 10 V.
        EXPECT_NEAR(env.back(), 10.0, 1e-3) << level;
    }
}

TEST(EnvelopeFollower, AttackAndReleaseAreTimeConstants)
{
    lw::ScopedFlushDenormals flush;
    for (float attack : { 0.0005f, 0.05f, 0.2f })
        for (float release : { 0.01f, 0.15f, 2.0f })
        {
            SCOPED_TRACE(::testing::Message() << attack << " " << release);
            ModuleHarness h("follower");
            h.setParam("attack", attack);
            h.setParam("release", release);
            // The input stays at 5 V for 20 attack constants plus 10 samples, for example 48010
            // samples at 50 ms, so the envelope is full before release begins.
            const long stop = std::lround(attack * 48000.0 * 20.0) + 10;
            h.setInputFunction("in", 1, stepAt(stop, 5.0f, 0.0f));
            const long releaseSamples = std::lround(release * 48000.0);
            const Samples env = h.render(stop + releaseSamples + 10, "env");
            const long attackSamples = std::lround(attack * 48000.0);
            // The tolerance here is 0.1 V; the shortest attack is only 24 samples long.
            EXPECT_NEAR(env[static_cast<size_t>(attackSamples - 1)], 10.0 * (1.0 - std::exp(-1.0)), 0.1);
            EXPECT_NEAR(env[static_cast<size_t>(stop - 1)], 10.0, 1e-3);
            // One release constant after the stop, 10/e ≈ 3.68 V is due.
            EXPECT_NEAR(env[static_cast<size_t>(stop + releaseSamples - 1)], 10.0 * std::exp(-1.0), 0.01);
        }
}

TEST(EnvelopeFollower, GainScalesTheTarget)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    h.setParam("gain", -12.0f);
    h.setInput("in", 5.0f);
    // -12 dB scales the 10 V target to about 2.51 V. 9600 samples are 40 default attack constants.
    EXPECT_NEAR(h.render(9600, "env").back(), 10.0 * std::pow(10.0, -12.0 / 20.0), 1e-3);
}

TEST(EnvelopeFollower, EnvelopeStaysAtTenUntilTheUnlimitedStateDecaysBelowIt)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    // +24 dB lifts the internal state to about 158 V, 15.85 times 10 V, while the output is capped
    // at 10 V.
    h.setParam("gain", 24.0f);
    const long stop = 9600;
    h.setInputFunction("in", 1, stepAt(stop, 5.0f, 0.0f));
    const Samples env = h.render(stop + 24000, "env");
    EXPECT_EQ(lwtest::peak(env), 10.0);
    // The state reached 10^(24/20) x 10 V; it needs release x ln(15.85) to fall below 10.
    const double below = 0.15 * std::log(std::pow(10.0, 24.0 / 20.0)) * 48000.0;
    // The first sample, from the stop on, where the envelope is below 9.9999.
    const long firstBelow = lwtest::firstCrossing(env, 9.9999f, false, static_cast<size_t>(stop));
    // With the default 0.15 s release, that is about 19900 samples after the stop, within 3.
    EXPECT_NEAR(static_cast<double>(firstBelow - stop), below, 3.0);
    // Until then the output holds exactly 10 V.
    for (long i = stop; i < firstBelow; ++i)
        ASSERT_EQ(env[static_cast<size_t>(i)], 10.0f) << i;
}

TEST(EnvelopeFollower, MeterIsTheLargestStateOverTenCappedAtOne)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    h.setParam("gain", 24.0f);
    // Voice 1 at 5 V with +24 dB drives its state far past 10 V, so the meter caps at 1.
    h.setInputVoices("in", { 0.0f, 5.0f });
    h.render(9600);
    EXPECT_EQ(h.module().meter(0), 1.0f);
    h.setParam("gain", 0.0f);
    // At 0 dB, 1 V and 2 V settle at states of 2 V and 4 V. Three seconds let the old state
    // release, and the meter reads the larger one: 4/10 = 0.4.
    h.setInputVoices("in", { 1.0f, 2.0f });
    h.render(48000 * 3);
    EXPECT_NEAR(h.module().meter(0), 0.4, 1e-3);
}

TEST(EnvelopeFollower, GateIsTenVoltsExactlyWhileTheEnvelopeIsAboveTheThreshold)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    h.setParam("threshold", 2.0f);
    // Bursts of a 200 Hz tone at changing levels.
    h.setInputFunction("in", 1,
                       [](int, long t)
                       {
                           // The level steps through 0, 1, 2, 3 and 4 V every 4800 samples,
                           // repeating every half second.
                           const float level = static_cast<float>((t / 4800) % 5) * 1.0f;
                           return level * std::sin(2.0f * 3.14159265f * 200.0f * static_cast<float>(t) / 48000.0f);
                       });
    h.render(48000);
    const Samples env = h.output("env"), gate = h.output("gate");
    long high = 0, low = 0;
    for (size_t i = 0; i < env.size(); ++i)
    {
        // The gate is exactly 10 V where the envelope is strictly above 2 V and exactly 0
        // elsewhere, checked sample by sample.
        ASSERT_EQ(gate[i], env[i] > 2.0f ? 10.0f : 0.0f) << i;
        (gate[i] > 0.0f ? high : low) += 1;
    }
    // Both gate states must last more than 1000 samples, so the bursts do cross the threshold.
    EXPECT_GT(high, 1000);
    EXPECT_GT(low, 1000);

    // An envelope that rises to the threshold itself never opens the gate.
    ModuleHarness exact("follower");
    // 1 V DC settles the envelope at exactly 2 V, which equals the threshold.
    exact.setInput("in", 1.0f);
    exact.render(48000);
    EXPECT_EQ(lwtest::peak(exact.output("gate")), 0.0);
    EXPECT_EQ(exact.output("env").back(), 2.0f);
}

TEST(EnvelopeFollower, VoicesFollowTheInput)
{
    ModuleHarness h("follower", 48000.0f, 8);
    h.render(32);
    // Unpatched, both outputs are one voice despite eight keyboard voices.
    EXPECT_EQ(h.outputVoices("env"), 1);
    EXPECT_EQ(h.outputVoices("gate"), 1);
    h.setInputVoices("in", { 5.0f, 0.0f, -5.0f });
    h.render(4800);
    EXPECT_EQ(h.outputVoices("env"), 3);
    EXPECT_EQ(h.outputVoices("gate"), 3);
    // The ±5 V voices both sit near 10 V after 20 attack constants, and the silent voice stays at
    // 0.
    EXPECT_GT(h.output("env", 0).back(), 9.9f);
    EXPECT_EQ(h.output("env", 1).back(), 0.0f);
    EXPECT_GT(h.output("env", 2).back(), 9.9f);
}

TEST(EnvelopeFollower, RecoversFromNonFiniteInput)
{
    lw::ScopedFlushDenormals flush;
    for (float bad : { nan, inf, -inf })
    {
        ModuleHarness h("follower");
        // A bad value for 256 samples, then 5 V.
        h.setInputFunction("in", 1, stepAt(256, bad, 5.0f));
        h.render(4800);
        const Samples env = h.output("env"), gate = h.output("gate");
        EXPECT_TRUE(lwtest::allFinite(Samples(env.begin() + 256, env.end()))) << bad;
        EXPECT_NEAR(env.back(), 10.0, 1e-3) << bad;
        // The 10 V envelope is above the default 2 V threshold, so the gate is open.
        EXPECT_EQ(gate.back(), 10.0f) << bad;
    }
}
} // namespace
