/*
 * Tests the "follower" module through ModuleHarness at its 48 kHz default: the "env" output is a
 * one-pole envelope that moves toward twice the rectified, gain-scaled input, so 5 V of either
 * sign aims at 10 V. Each test builds its own harness, sets parameters and inputs (constants,
 * per-voice values or stepAt functions), renders, and then reads "env", "gate", the voice counts
 * or meter 0. Most tests hold a ScopedFlushDenormals for the whole render.
 */
#include "engine/Denormals.h"
#include "tests/kit/ModulationKit.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;
using lwtest::stepAt;

const float nan = lwtest::nanValue;
const float inf = lwtest::infValue;

TEST(EnvelopeFollower, SlowAttackReachesItsTarget)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    h.setParam("attack", 0.2f);
    h.setInput("in", 4.0f);
    // 4 V aims at 8 V; 10 s is 50 time constants of a 0.2 s attack, so what remains (e^-50) is far
    // inside 1e-5.
    EXPECT_NEAR(h.render(48000 * 10, "env").back(), 8.0, 1e-5);
}

TEST(EnvelopeFollower, FullLevelInputOfEitherSignDrivesTheEnvelopeToTenVolts)
{
    lw::ScopedFlushDenormals flush;
    for (float level : { 5.0f, -5.0f })
    {
        ModuleHarness h("follower");
        h.setInput("in", level);
        const Samples env = h.render(4800, "env");
        // Attack 5 ms, without the 99 % rule: 1 - 1/e of the way after 240 samples.
        EXPECT_NEAR(env[239], 10.0 * (1.0 - std::exp(-1.0)), 0.01) << level;
        // 4800 samples is 20 time constants of the 240-sample attack.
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
            // The step to 0 V comes after 20 attack time constants plus 10 samples, so the level
            // has settled at 10 V first; for example, a 0.05 s attack puts the step at 48010.
            const long stop = std::lround(attack * 48000.0 * 20.0) + 10;
            h.setInputFunction("in", 1, stepAt(stop, 5.0f, 0.0f));
            const long releaseSamples = std::lround(release * 48000.0);
            const Samples env = h.render(stop + releaseSamples + 10, "env");
            const long attackSamples = std::lround(attack * 48000.0);
            // The 0.1 V tolerance covers rounding on short attacks: 0.0005 s is only 24 samples.
            EXPECT_NEAR(env[static_cast<size_t>(attackSamples - 1)], 10.0 * (1.0 - std::exp(-1.0)), 0.1);
            EXPECT_NEAR(env[static_cast<size_t>(stop - 1)], 10.0, 1e-3);
            // Release is timed from the step: after release times fs samples the level is 10/e,
            // about 3.68 V.
            EXPECT_NEAR(env[static_cast<size_t>(stop + releaseSamples - 1)], 10.0 * std::exp(-1.0), 0.01);
        }
}

TEST(EnvelopeFollower, GainScalesTheTarget)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    h.setParam("gain", -12.0f);
    h.setInput("in", 5.0f);
    // -12 dB scales the 10 V target to about 2.512 V; 9600 samples is 40 default attack time
    // constants.
    EXPECT_NEAR(h.render(9600, "env").back(), 10.0 * std::pow(10.0, -12.0 / 20.0), 1e-3);
}

TEST(EnvelopeFollower, EnvelopeStaysAtTenUntilTheUnlimitedStateDecaysBelowIt)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    h.setParam("gain", 24.0f);
    const long stop = 9600;
    h.setInputFunction("in", 1, stepAt(stop, 5.0f, 0.0f));
    const Samples env = h.render(stop + 24000, "env");
    EXPECT_EQ(lwtest::peak(env), 10.0);
    // The state reached 10^(24/20) x 10 V; it needs release x ln(15.85) to fall below 10.
    const double below = 0.15 * std::log(std::pow(10.0, 24.0 / 20.0)) * 48000.0;
    // The 9.9999 V level keeps float rounding at the 10 V ceiling from counting as a fall; the
    // search starts at the step. With the 0.15 s release used in the computation above, the fall
    // takes about 19894 samples.
    const long firstBelow = lwtest::firstCrossing(env, 9.9999f, false, static_cast<size_t>(stop));
    EXPECT_NEAR(static_cast<double>(firstBelow - stop), below, 3.0);
    for (long i = stop; i < firstBelow; ++i)
        ASSERT_EQ(env[static_cast<size_t>(i)], 10.0f) << i;
}

TEST(EnvelopeFollower, MeterIsTheLargestStateOverTenCappedAtOne)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("follower");
    h.setParam("gain", 24.0f);
    h.setInputVoices("in", { 0.0f, 5.0f });
    h.render(9600);
    // The loudest voice's state, about 158 V, divided by 10 is capped at 1.
    EXPECT_EQ(h.module().meter(0), 1.0f);
    h.setParam("gain", 0.0f);
    h.setInputVoices("in", { 1.0f, 2.0f });
    h.render(48000 * 3);
    // Voices at 1 V and 2 V aim at 2 V and 4 V; the larger one over 10 gives 0.4.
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
                           // The level steps through 0, 1, 2, 3 and 4 V, each held for 4800
                           // samples.
                           const float level = static_cast<float>((t / 4800) % 5) * 1.0f;
                           return level * std::sin(2.0f * 3.14159265f * 200.0f * static_cast<float>(t) / 48000.0f);
                       });
    h.render(48000);
    const Samples env = h.output("env"), gate = h.output("gate");
    long high = 0, low = 0;
    for (size_t i = 0; i < env.size(); ++i)
    {
        // The test is strictly greater than: equal to the threshold counts as low.
        ASSERT_EQ(gate[i], env[i] > 2.0f ? 10.0f : 0.0f) << i;
        (gate[i] > 0.0f ? high : low) += 1;
    }
    EXPECT_GT(high, 1000);
    EXPECT_GT(low, 1000);

    // An envelope that rises to the threshold itself never opens the gate.
    ModuleHarness exact("follower");
    // 1 V aims at exactly 2 V, equal to the threshold.
    exact.setInput("in", 1.0f);
    exact.render(48000);
    EXPECT_EQ(lwtest::peak(exact.output("gate")), 0.0);
    EXPECT_EQ(exact.output("env").back(), 2.0f);
}

TEST(EnvelopeFollower, VoicesFollowTheInput)
{
    ModuleHarness h("follower", 48000.0f, 8);
    h.render(32);
    // With nothing patched there is still one voice.
    EXPECT_EQ(h.outputVoices("env"), 1);
    EXPECT_EQ(h.outputVoices("gate"), 1);
    h.setInputVoices("in", { 5.0f, 0.0f, -5.0f });
    h.render(4800);
    EXPECT_EQ(h.outputVoices("env"), 3);
    EXPECT_EQ(h.outputVoices("gate"), 3);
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
        // The bad value lasts 256 samples, then 5 V follows; only samples from the step onward
        // must be finite.
        h.setInputFunction("in", 1, stepAt(256, bad, 5.0f));
        h.render(4800);
        const Samples env = h.output("env"), gate = h.output("gate");
        EXPECT_TRUE(lwtest::allFinite(Samples(env.begin() + 256, env.end()))) << bad;
        EXPECT_NEAR(env.back(), 10.0, 1e-3) << bad;
        EXPECT_EQ(gate.back(), 10.0f) << bad;
    }
}
} // namespace
