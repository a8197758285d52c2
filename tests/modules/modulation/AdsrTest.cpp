// Envelope generator: what a patch hears at "env" and "inv" for gate patterns.

#include "engine/Denormals.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

// Remaining fraction of a one-pole move after its set time (the time covers 99 %).
const double remainingAfterSetTime = std::exp(-4.6);

// A gate that is high (10 V) from `on` (inclusive) to `off` (exclusive).
std::function<float(int, long)> gateWindow(long on, long off)
{
    return [on, off](int, long t) { return t >= on && t < off ? 10.0f : 0.0f; };
}

std::function<float(int, long)> pulseAt(long at, long length = 10)
{
    return gateWindow(at, at + length);
}

struct AttackCase
{
    float sampleRate;
    float attack;
    long samplesToTop;
};

class AdsrAttack : public ::testing::TestWithParam<AttackCase>
{
};

// The attack is a straight line over its set time: it reaches 10 V on the
// sample a·fs after the gate edge (counting the edge's own sample as the first).
TEST_P(AdsrAttack, ReachesTheTopOnTheSampleItsTimeImplies)
{
    const AttackCase c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr", c.sampleRate);
    h.setParam("a", c.attack);
    h.setParam("s", 1.0f);
    const long onset = 37;
    h.setInputFunction("gate", 1, gateWindow(onset, 1L << 40));
    const Samples env = h.render(onset + c.samplesToTop + 100, "env");

    EXPECT_EQ(env[static_cast<size_t>(onset - 1)], 0.0f);
    EXPECT_EQ(lwtest::firstCrossing(env, 10.0f), onset + c.samplesToTop - 1);
    // A straight line: after k samples of the attack, k/N of the way.
    for (long k : { 1L, c.samplesToTop / 4, c.samplesToTop / 2, c.samplesToTop - 2 })
        EXPECT_NEAR(env[static_cast<size_t>(onset + k - 1)], 10.0 * k / static_cast<double>(c.samplesToTop), 1e-4) << k;
}

INSTANTIATE_TEST_SUITE_P(Times, AdsrAttack,
                         ::testing::Values(AttackCase { 48000.0f, 0.01f, 480 }, AttackCase { 44100.0f, 0.01f, 441 },
                                           AttackCase { 96000.0f, 0.001f, 96 }, AttackCase { 48000.0f, 0.5f, 24000 },
                                           AttackCase { 96000.0f, 2.0f, 192000 }, AttackCase { 48000.0f, 10.0f, 480000 }));

// 499.2 samples of attack: the top is reached on the next whole sample.
TEST(Adsr, FractionalAttackReachesTheTopOnTheNextWholeSample)
{
    ModuleHarness h("adsr");
    h.setParam("a", 0.0104f);
    h.setParam("s", 1.0f);
    h.setInputFunction("gate", 1, gateWindow(0, 1L << 40));
    const Samples env = h.render(1000, "env");
    EXPECT_EQ(lwtest::firstCrossing(env, 10.0f), 499);
    EXPECT_LT(env[498], 10.0f);
}

struct SegmentCase
{
    const char* name;
    const char* param;
    float seconds;
};

class AdsrSegmentTimes : public ::testing::TestWithParam<SegmentCase>
{
};

// Decay and release are one-pole moves that cover 99 % of their way in the set
// time, and 1 - 1/e of it in a 4.6th of that time.
TEST_P(AdsrSegmentTimes, CoverNinetyNinePercentInTheSetTime)
{
    const SegmentCase c = GetParam();
    lw::ScopedFlushDenormals flush;
    const float fs = 48000.0f;
    ModuleHarness h("adsr", fs);
    h.setParam("a", 0.01f);
    h.setParam("s", 0.6f);
    h.setParam(c.param, c.seconds);
    const bool decay = std::string(c.param) == "d";
    // The decay starts after the 480-sample attack; the release at a gate off
    // long after the level settled at sustain.
    const long gateOff = 48000 * 12;
    h.setInputFunction("gate", 1, gateWindow(0, gateOff));
    const long start = decay ? 480 : gateOff;
    const double from = decay ? 10.0 : 6.0;
    const double to = decay ? 6.0 : 0.0;
    const long span = static_cast<long>(std::lround(c.seconds * fs));
    const Samples env = h.render(start + span + 1000, "env");

    auto at = [&](long samplesIn) { return static_cast<double>(env[static_cast<size_t>(start + samplesIn - 1)]); };
    const double step = from - to;
    if (! decay)
    {
        EXPECT_NEAR(env[static_cast<size_t>(start - 1)], 6.0, 1e-4);
    }
    EXPECT_NEAR(at(span), to + step * remainingAfterSetTime, 0.002 * step);
    const long tauSamples = static_cast<long>(std::lround(c.seconds / 4.6 * fs));
    EXPECT_NEAR(at(tauSamples), to + step * std::exp(-1.0), 0.002 * step);
}

INSTANTIATE_TEST_SUITE_P(Segments, AdsrSegmentTimes,
                         ::testing::Values(SegmentCase { "decay_0_3s", "d", 0.3f }, SegmentCase { "decay_2s", "d", 2.0f },
                                           SegmentCase { "release_0_4s", "r", 0.4f }, SegmentCase { "release_5s", "r", 5.0f }),
                         [](const ::testing::TestParamInfo<SegmentCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Adsr, SustainOneHoldsTheTopAndSustainZeroFallsToExactlyZero)
{
    lw::ScopedFlushDenormals flush;
    for (float sustain : { 1.0f, 0.0f })
    {
        ModuleHarness h("adsr");
        h.setParam("s", sustain);
        h.setParam("d", 0.05f);
        h.setInputFunction("gate", 1, gateWindow(0, 1L << 40));
        const Samples env = h.render(48000, "env");
        if (sustain == 1.0f)
        {
            for (size_t i = 479; i < env.size(); ++i)
                ASSERT_EQ(env[i], 10.0f) << i;
        }
        else
        {
            // The gate is still open, yet the level reaches a true zero.
            EXPECT_EQ(env.back(), 0.0f);
            EXPECT_FALSE(lwtest::anySubnormal(env));
        }
    }
}

// Steps smaller than the silence snap must still move a rising level.
TEST(Adsr, SlowestAttackAtTheHighestRateStillRises)
{
    ModuleHarness h("adsr", 192000.0f);
    h.setParam("a", 10.0f);
    h.setInputFunction("gate", 1, gateWindow(0, 1L << 40));
    const Samples env = h.render(192000, "env");
    EXPECT_NEAR(env.back(), 1.0f, 0.01f); // a tenth of the way after one second
}

TEST(Adsr, RaisedSustainLiftsALevelThatHadDecayedToSilence)
{
    ModuleHarness h("adsr");
    h.setParam("s", 0.0f);
    h.setParam("d", 0.05f);
    h.setInputFunction("gate", 1, gateWindow(0, 1L << 40));
    h.render(48000, "env");
    h.setParam("d", 10.0f);
    h.setParam("s", 0.05f);
    const Samples env = h.render(48000 * 10, "env");
    // A 10 s decay covers 99 % of the way to 0.5 V in its set time.
    EXPECT_NEAR(env.back(), 0.5f * 0.99f, 0.01f);
}

TEST(Adsr, RetriggerRestartsTheLinearAttackFromThePresentLevel)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr");
    h.setParam("a", 0.01f);
    h.setParam("d", 0.1f);
    h.setParam("s", 0.6f);
    h.setInputFunction("gate", 1, gateWindow(0, 1L << 40));
    const long retrigAt = 24000 + 5;
    // A long retrigger pulse: only its rising edge counts.
    h.setInputFunction("retrig", 1, pulseAt(retrigAt, 8000));
    const Samples env = h.render(retrigAt + 7000, "env");

    EXPECT_NEAR(env[static_cast<size_t>(retrigAt - 1)], 6.0, 1e-4);
    // From 6 V the attack's slope of 10 V per 480 samples needs 192 samples.
    EXPECT_NEAR(env[static_cast<size_t>(retrigAt)], 6.0 + 10.0 / 480.0, 1e-3);
    EXPECT_EQ(lwtest::firstCrossing(env, 10.0f, true, static_cast<size_t>(retrigAt)), retrigAt + 191);
    // Then it decays again, over its set time, while the retrigger is still high.
    EXPECT_NEAR(env[static_cast<size_t>(retrigAt + 191 + 4800)], 6.0 + 4.0 * remainingAfterSetTime, 0.01);
    EXPECT_LT(lwtest::peak(env, static_cast<size_t>(retrigAt + 200)), 9.99);
}

TEST(Adsr, RetriggerWhileTheGateIsClosedDoesNothing)
{
    ModuleHarness h("adsr");
    h.setInputFunction("gate", 1, gateWindow(0, 0));
    h.setInputFunction("retrig", 1, [](int, long t) { return (t / 100) % 2 == 1 ? 10.0f : 0.0f; });
    const Samples env = h.render(4800, "env");
    EXPECT_EQ(lwtest::peak(env), 0.0);
}

TEST(Adsr, RetriggerHeldHighAcrossTheGateEdgeGivesNoSecondAttack)
{
    ModuleHarness h("adsr");
    h.setParam("a", 0.01f);
    h.setParam("s", 0.6f);
    h.setInputFunction("retrig", 1, [](int, long) { return 10.0f; });
    h.setInputFunction("gate", 1, gateWindow(100, 1L << 40));
    const Samples env = h.render(100 + 480 + 4800, "env");
    EXPECT_EQ(lwtest::firstCrossing(env, 10.0f), 100 + 479);
    // No second peak once the decay has begun.
    EXPECT_LT(lwtest::peak(env, 100 + 480 + 10), 9.99);
}

TEST(Adsr, GateFallingDuringTheAttackReleasesFromTheLevelReached)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr");
    h.setParam("a", 0.01f);
    h.setParam("r", 0.4f);
    // 240 samples of a 480-sample attack: half way.
    h.setInputFunction("gate", 1, gateWindow(0, 240));
    const Samples env = h.render(240 + 19200 + 100, "env");
    EXPECT_NEAR(env[239], 5.0, 1e-4);
    EXPECT_LT(env[240], env[239]);
    EXPECT_LT(lwtest::peak(env, 240), 5.0);
    EXPECT_NEAR(env[static_cast<size_t>(239 + 19200)], 5.0 * remainingAfterSetTime, 0.01);
}

TEST(Adsr, NewGateDuringTheReleaseAttacksFromTheCurrentLevel)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr");
    h.setParam("a", 0.01f);
    h.setParam("s", 0.6f);
    h.setParam("r", 0.4f);
    const long secondOn = 24000 + 4000;
    h.setInputFunction("gate", 1, [&](int, long t) { return (t < 24000 || t >= secondOn) ? 10.0f : 0.0f; });
    const Samples env = h.render(secondOn + 1000, "env");
    const double before = env[static_cast<size_t>(secondOn - 1)];
    EXPECT_GT(before, 1.0);
    EXPECT_LT(before, 6.0);
    EXPECT_NEAR(env[static_cast<size_t>(secondOn)], before + 10.0 / 480.0, 1e-3);
    // Straight up from there: 10 V after (10 - before) / (10/480) samples.
    const long expected = secondOn + static_cast<long>(std::lround((10.0 - before) * 48.0)) - 1;
    EXPECT_NEAR(static_cast<double>(lwtest::firstCrossing(env, 10.0f, true, static_cast<size_t>(secondOn))), static_cast<double>(expected),
                1.0);
}

// The gate opens at 1 V or more, stays open above 0.5 V and closes at 0.5 V.
TEST(Adsr, GateThresholds)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr");
    h.setParam("s", 1.0f);
    h.setParam("r", 0.01f);
    h.setInputFunction("gate", 1,
                       [](int, long t)
                       {
                           if (t < 100)
                               return 0.99f;
                           if (t < 2000)
                               return 1.0f;
                           if (t < 3000)
                               return 0.7f;
                           return 0.5f;
                       });
    const Samples env = h.render(4000, "env");
    EXPECT_EQ(lwtest::peak(env, 0, 100), 0.0);
    EXPECT_GT(env[100], 0.0f);
    EXPECT_EQ(env[2999], 10.0f);
    EXPECT_LT(env[3000], 10.0f);
    EXPECT_LT(env[3999], 0.1f);
}

TEST(Adsr, InverseIsAlwaysTheExactNegative)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr", 48000.0f, 3);
    h.setParam("a", 0.003f);
    h.setParam("d", 0.02f);
    h.setParam("r", 0.03f);
    h.setInputFunction("gate", 3, [](int v, long t) { return ((t + 700 * v) / 1500) % 2 == 0 ? 10.0f : 0.0f; });
    h.setInputFunction("retrig", 1, [](int, long t) { return (t % 400) < 5 ? 10.0f : 0.0f; });
    h.render(12000);
    for (int v = 0; v < 3; ++v)
    {
        const Samples env = h.output("env", v), inv = h.output("inv", v);
        EXPECT_GT(lwtest::peak(env), 1.0);
        for (size_t i = 0; i < env.size(); ++i)
            ASSERT_EQ(inv[i], -env[i]) << v << " " << i;
    }
}

TEST(Adsr, WithoutGateCableEachKeyboardVoiceRunsItsOwnEnvelope)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr", 48000.0f, 3);
    h.setParam("a", 0.01f);
    h.setParam("s", 0.6f);
    h.setKeyboard(0, 0.0f, true);
    h.render(960);
    h.setKeyboard(2, 0.5f, true);
    h.render(960);
    EXPECT_EQ(h.outputVoices("env"), 3);
    EXPECT_EQ(h.outputVoices("inv"), 3);
    const Samples v0 = h.output("env", 0), v1 = h.output("env", 1), v2 = h.output("env", 2);
    EXPECT_LT(v0.back(), 10.0f); // decaying, its attack lay in the first render
    EXPECT_GT(v0.back(), 6.0f);
    EXPECT_EQ(lwtest::peak(v1), 0.0);
    EXPECT_EQ(lwtest::firstCrossing(v2, 10.0f), 479);

    // The voice count follows the keyboard.
    h.setKeyboardVoices(5);
    h.render(32);
    EXPECT_EQ(h.outputVoices("env"), 5);
}

TEST(Adsr, VoiceCountIsTheWidestOfGateAndRetrigger)
{
    ModuleHarness h("adsr", 48000.0f, 8);
    h.setInputVoices("gate", { 10.0f, 0.0f });
    h.setInputVoices("retrig", { 0.0f, 0.0f, 0.0f, 0.0f });
    h.render(64);
    EXPECT_EQ(h.outputVoices("env"), 4);
    // A two-voice gate read by four voices: voices 2 and 3 get no gate.
    EXPECT_GT(h.output("env", 0).back(), 0.0f);
    EXPECT_EQ(h.output("env", 2).back(), 0.0f);
    EXPECT_EQ(h.output("env", 3).back(), 0.0f);
}

TEST(Adsr, VoicesAboveTheCountKeepTheirStateUntilTheCountGrows)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr", 48000.0f, 4);
    h.setParam("s", 0.6f);
    h.setKeyboard(3, 0.0f, true);
    h.render(48000);
    EXPECT_NEAR(h.output("env", 3).back(), 6.0, 1e-4);
    // While only two voices run, voice 3 neither releases nor restarts.
    h.setKeyboard(3, 0.0f, false);
    h.setKeyboardVoices(2);
    h.render(48000);
    h.setKeyboard(3, 0.0f, true);
    h.setKeyboardVoices(4);
    const Samples v3 = h.render(64, "env", 3);
    EXPECT_NEAR(v3.front(), 6.0, 1e-4);
    EXPECT_NEAR(v3.back(), 6.0, 1e-4);
}

TEST(Adsr, MeterShowsTheHighestVoiceLevel)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("adsr", 48000.0f, 2);
    h.setParam("s", 0.6f);
    h.setInputVoices("gate", { 10.0f, 0.0f });
    h.render(240);
    EXPECT_NEAR(h.module().meter(0), 0.5, 1e-3);
    h.render(48000);
    EXPECT_NEAR(h.module().meter(0), 0.6, 1e-4);
    h.unpatch("gate");
    h.render(48000 * 3);
    EXPECT_EQ(h.module().meter(0), 0.0f);
}
} // namespace
