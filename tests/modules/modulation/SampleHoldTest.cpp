/*
 * Exercises the sample and hold module through the test harness. Each test builds a fresh "sh"
 * module, feeds it constant, stepped or per-voice inputs and keyboard gates, then renders samples
 * and checks the held output, the free noise output and the trigger meter. Expected random values
 * are replayed from a copy of the module's generator. The tests therefore depend on the order in
 * which the module draws: the noise block first, then each triggered voice in voice order. Glide
 * checks turn the slew knob into a time constant of slew times 0.3 s at 48 kHz and compare against
 * an exponential approach.
 */
#include "engine/Denormals.h"
#include "engine/dsp/Xorshift.h"
#include "tests/kit/ModulationKit.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;
using lwtest::stepAt;

const float nan = lwtest::nanValue;

// The sample and hold's own generator, from its seed.
lw::Xorshift sampleHoldNoise()
{
    // A fresh generator per call, so each test replays the module's draws from the first one.
    lw::Xorshift rng;
    rng.state = 0x9e3779b9u;
    return rng;
}

TEST(SampleHold, GeneratorFeedsTheNoiseFirstThenTriggeredVoicesInOrder)
{
    ModuleHarness h("sh", 48000.0f, 3);
    h.setKeyboard(0, 0.0f, true);
    h.setKeyboard(2, 0.0f, true);
    h.render(32);
    // The first 32 draws fill the noise block, each scaled by 5 into the ±5 V range.
    lw::Xorshift expected = sampleHoldNoise();
    const Samples noise = h.output("noise");
    for (size_t j = 0; j < 32; ++j)
        ASSERT_EQ(noise[j], expected.nextBipolar() * 5.0f) << j;
    // The next draw is held by voice 0. Unpressed voice 1 takes none and stays at 0, so voice 2
    // gets the draw after.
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
        EXPECT_GE(values[i], -5.0f);
        EXPECT_LT(values[i], 5.0f);
        if (i > 0)
        {
            // Each press draws anew, so no two presses in a row hold the same value.
            EXPECT_NE(values[i], values[i - 1]);
        }
    }
}

TEST(SampleHold, PatchedInputIsTakenPerVoiceOnTheTriggerSample)
{
    ModuleHarness h("sh", 48000.0f, 1);
    // The input falls by 1 mV per sample, so the held value reveals the exact trigger sample. For
    // example, voice 1 triggered at sample 77 holds 1 - 0.077 = 0.923 V.
    h.setInputFunction("in", 3, [](int v, long t) { return static_cast<float>(v) - 0.001f * static_cast<float>(t); });
    const long at[3] = { 40, 77, 200 };
    h.setInputFunction("trig", 3, [&at](int v, long t) { return t >= at[v] ? 10.0f : 0.0f; });
    h.render(400);
    EXPECT_EQ(h.outputVoices("out"), 3);
    EXPECT_EQ(h.outputVoices("noise"), 1);
    for (int v = 0; v < 3; ++v)
    {
        const Samples out = h.output("out", v);
        const float taken = static_cast<float>(v) - 0.001f * static_cast<float>(at[v]);
        // Nothing is held before the trigger sample.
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
        // The time constant in samples: slew 0.5 gives 0.15 s, or 7200 samples. After one constant
        // the 4 V step is 1 - 1/e of the way, about 2.53 V; after three it is about 3.80 V. The
        // trigger sample counts as the first glide sample.
        const long tau = std::lround(slew * 0.3 * 48000.0);
        const Samples out = h.render(10 + 3 * tau, "out");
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
        // A scale of -1 holds -3 V, 0.5 holds 1.5 V, and 0 holds silence.
        EXPECT_EQ(out.back(), 3.0f * scale) << scale;
        EXPECT_GT(lwtest::rms(h.output("noise")), 2.0) << scale;
    }
}

TEST(SampleHold, NoiseIsOneVoiceOfWhiteNoiseWithinFiveVolts)
{
    ModuleHarness h("sh", 48000.0f, 6);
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
    // Lag-one products, averaged and divided by the variance 25/3, give the neighbour correlation.
    EXPECT_NEAR(lag / static_cast<double>(noise.size()) / (25.0 / 3.0), 0.0, 0.02);
}

TEST(SampleHold, TriggerLampLightsForTheSubBlockAndFadesPerSubBlock)
{
    ModuleHarness h("sh");
    h.render(64);
    EXPECT_EQ(h.module().meter(0), 0.0f);
    // The trigger goes high at sample 84, inside the 32-sample block from 64 to 95, and stays
    // high. Only that rising edge lights the lamp.
    h.setInputFunction("trig", 1, stepAt(64 + 20, 0.0f, 10.0f));
    h.render(32);
    EXPECT_EQ(h.module().meter(0), 1.0f);
    float expected = 1.0f;
    for (int block = 0; block < 10; ++block)
    {
        h.render(32);
        // After that the lamp falls by a factor of 0.85 per further block: 0.85, 0.7225 and so on.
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
    // With one trigger voice patched, the three input voices decide the count instead.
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
    h.setInputFunction("in", 1, stepAt(1000, nan, 3.0f));
    // The input is NaN until sample 1000, and the trigger is high from 500 to 999, 1500 to 1999
    // and so on. The first edge takes NaN and the second takes 3 V, and not even the first hold
    // may show up in the output.
    h.setInputFunction("trig", 1, [](int, long t) { return (t / 500) % 2 == 1 ? 10.0f : 0.0f; });
    const Samples out = h.render(48000, "out");
    EXPECT_TRUE(lwtest::allFinite(out));
    EXPECT_NEAR(out.back(), 3.0, 1e-3);
}

TEST(SampleHold, LongGlideArrivesAtTheHeldValue)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("sh");
    h.setParam("slew", 1.0f);
    h.setInput("in", 4.0f + 1.0f / 12.0f);
    h.setInputFunction("trig", 1, stepAt(10, 0.0f, 10.0f));
    // Full slew gives 0.3 s per time constant. 10 s is over 33 of them, so the output must land
    // within 1e-5 V.
    EXPECT_NEAR(h.render(48000 * 10, "out").back(), 4.0 + 1.0 / 12.0, 1e-5);
}
} // namespace
