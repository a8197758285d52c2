/*
 * Tests the delay module through the harness and, where internal state matters, through the
 * lw::Echo fields for the smoothed delay, both delay lines and both tone filter states. echoAt and
 * impulseThroughEcho build configured harnesses. The tests cover the delay time in free and synced
 * modes, with and without the time input; fractional delays that split an impulse across two
 * samples; the saturation bound under feedback above 1; the ping-pong order; the glide of the time
 * knob; and recovery from non-finite input. Impulse tests find the echo with firstLoud at a 0.1
 * threshold and compare its height with firstEchoLevel.
 */
#include "engine/Denormals.h"
#include "engine/ModuleRules.h"
#include "engine/modules/effects/Echo.h"
#include "tests/kit/EffectsKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lwtest;

namespace
{
// A 1 V impulse enters the line as 5·tanh(0.2 V).
const float firstEchoLevel = 5.0f * std::tanh(0.2f);

// An echo at 48 kHz with its time, feedback and mix set.
ModuleHarness echoAt(float seconds, float feedback, float mix)
{
    ModuleHarness h("delay", 48000.0f);
    h.setParam("time", seconds);
    h.setParam("feedback", feedback);
    h.setParam("mix", mix);
    return h;
}

// A fully wet echo without feedback, hearing a 1 V impulse on "l".
ModuleHarness impulseThroughEcho(float sampleRate, float timeKnob, int sync, double bpm)
{
    ModuleHarness h("delay", sampleRate);
    h.setParam("time", timeKnob);
    h.setParam("sync", static_cast<float>(sync));
    h.setParam("mix", 1.0f);
    h.setParam("feedback", 0.0f);
    // Synced cases take their note length from the tempo given here.
    h.setTransport(bpm, true, 0.0);
    h.setInputFunction("l", 1, impulseAt(0));
    return h;
}

struct DelayCase
{
    const char* name;
    float sampleRate;
    float timeKnob;
    int sync; // index into the note values; 0 = free
    double bpm;
    bool timeInputPatched;
    float timeVolts;
    long latency; // samples from input to first echo
};

class EchoDelayTime : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(EchoDelayTime, FirstEchoArrivesAfterExactlyTheSetTime)
{
    const DelayCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h = impulseThroughEcho(c.sampleRate, c.timeKnob, c.sync, c.bpm);
    if (c.timeInputPatched)
        h.setInput("time", c.timeVolts);

    // Rendering 64 samples past the expected latency keeps the first echo inside the returned
    // block.
    const Samples left = h.render(c.latency + 64, "l");
    const Samples right = h.output("r");
    EXPECT_EQ(firstLoud(left, 0.1f), c.latency);
    EXPECT_EQ(firstLoud(right, 0.1f), c.latency) << "the unpatched right input reads the left";
    EXPECT_NEAR(left[static_cast<size_t>(c.latency)], firstEchoLevel, 2e-3);
    // Nothing may sound before the echo, up to and including sample latency - 1.
    EXPECT_EQ(peak(left, 0, static_cast<size_t>(c.latency - 1)), 0.0) << "mix 1 carries no dry signal";
}

// Free delay is time × rate, so 0.35 s at 48 kHz is 16800 samples. At 120 BPM a quarter note is
// 0.5 s (24000), a dotted eighth 0.375 s (18000) and an eighth triplet 1/6 s (8000). 10 BPM reads
// as 20, giving 3 s (144000). The ceiling is 192000 samples, which is 4 s at 48 kHz. 10 V scales
// the time by 4 and 5 V by 2. -50 V bottoms out at 48 samples, the same as the shortest knob.
INSTANTIATE_TEST_SUITE_P(Echo, EchoDelayTime,
                         ::testing::Values(DelayCase { "free_default_48k", 48000.0f, 0.35f, 0, 120.0, false, 0.0f, 16800 },
                                           DelayCase { "free_default_44k", 44100.0f, 0.35f, 0, 120.0, false, 0.0f, 15435 },
                                           DelayCase { "free_half_second_96k", 96000.0f, 0.5f, 0, 120.0, false, 0.0f, 48000 },
                                           DelayCase { "quarter_at_120", 48000.0f, 0.35f, 7, 120.0, false, 0.0f, 24000 },
                                           DelayCase { "dotted_eighth_at_120", 48000.0f, 0.35f, 5, 120.0, false, 0.0f, 18000 },
                                           DelayCase { "eighth_triplet_at_120", 48000.0f, 0.35f, 3, 120.0, false, 0.0f, 8000 },
                                           DelayCase { "quarter_at_10_bpm_reads_20", 48000.0f, 0.35f, 7, 10.0, false, 0.0f, 144000 },
                                           DelayCase { "whole_at_20_bpm_clamped", 48000.0f, 0.35f, 10, 20.0, false, 0.0f, 192000 },
                                           DelayCase { "input_minus_50V_clamped", 48000.0f, 0.35f, 0, 120.0, true, -50.0f, 48 },
                                           DelayCase { "input_plus_10V_quadruples", 48000.0f, 0.35f, 0, 120.0, true, 10.0f, 67200 },
                                           DelayCase { "input_plus_10V_capped", 48000.0f, 1.5f, 0, 120.0, true, 10.0f, 192000 },
                                           DelayCase { "input_plus_5V_doubles_synced", 48000.0f, 0.35f, 7, 120.0, true, 5.0f, 48000 },
                                           DelayCase { "shortest_knob", 48000.0f, 0.001f, 0, 120.0, false, 0.0f, 48 }),
                         [](const ::testing::TestParamInfo<DelayCase>& paramInfo) { return std::string(paramInfo.param.name); });

struct FractionCase
{
    const char* name;
    float sampleRate;
    float timeKnob;
    int sync;
    long before; // the sample before the fractional delay
    float share; // of the echo on that sample; the rest comes one sample later
};

class EchoFractionalDelay : public ::testing::TestWithParam<FractionCase>
{
};

TEST_P(EchoFractionalDelay, SplitsAnImpulseBetweenNeighbouringSamples)
{
    const FractionCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h = impulseThroughEcho(c.sampleRate, c.timeKnob, c.sync, 120.0);
    const Samples left = h.render(c.before + 64, "l");
    const size_t at = static_cast<size_t>(c.before);
    // For 480.25 samples, 0.75 of the echo falls on sample 480 and 0.25 on sample 481. For 16537.5
    // samples the echo splits in half.
    EXPECT_NEAR(left[at], c.share * firstEchoLevel, 1e-4);
    EXPECT_NEAR(left[at + 1], (1.0f - c.share) * firstEchoLevel, 1e-4);
    // Every sample outside the two neighbours must be exactly silent.
    EXPECT_EQ(peak(left, 0, at - 1), 0.0);
    EXPECT_EQ(peak(left, at + 2, left.size() - 1), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Echo, EchoFractionalDelay,
                         ::testing::Values(FractionCase { "quarter_sample_48k", 48000.0f, 480.25f / 48000.0f, 0, 480, 0.75f },
                                           // A dotted eighth at 120 BPM is 16537.5 samples at 44.1 kHz.
                                           FractionCase { "dotted_eighth_44k", 44100.0f, 0.35f, 5, 16537, 0.5f }),
                         [](const ::testing::TestParamInfo<FractionCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Echo, TimeKnobGlidesAndThenLandsExactly)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h = echoAt(0.1f, 0.0f, 1.0f);
    h.setInput("l", 0.0f);
    // 0.1 s at 48 kHz is a 4800-sample target, and the first render takes it without a glide.
    h.render(480);
    auto& echo = moduleAs<lw::Echo>(h);
    EXPECT_FLOAT_EQ(echo.smoothedDelay, 4800.0f) << "the first target is taken at once";

    h.setParam("time", 0.2f);
    h.render(32);
    EXPECT_GT(echo.smoothedDelay, 4800.0f);
    // The bound allows 32 steps, each at most 0.0006 of the 4800-sample gap, plus one sample of
    // slack.
    EXPECT_LT(echo.smoothedDelay, 4800.0f + 32 * 4800 * 0.0006f + 1.0f) << "a knob move glides, it does not jump";
    // About 35 ms time constant: 63 % of the way after 1/0.0006 samples.
    h.render(1667 - 32);
    EXPECT_NEAR(echo.smoothedDelay, 4800.0f + 0.632f * 4800.0f, 15.0f);

    // Long after the move an impulse takes exactly the new time.
    h.render(96000);
    // After two more seconds the glide must land exactly on 9600, not merely near it.
    EXPECT_EQ(echo.smoothedDelay, 9600.0f);
    const long start = h.samplesRendered();
    // The impulse starts at the current sample count, so firstLoud measures the echo from the
    // start of this render.
    h.setInputFunction("l", 1, impulseAt(start));
    const Samples out = h.render(9700, "l");
    EXPECT_EQ(firstLoud(out, 0.1f), 9600);
}

TEST(Echo, LongTimesLandExactlyAfterAGlide)
{
    // Near 4 s a float step of the glide rounds to nothing well before the target.
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("delay", 48000.0f);
    h.setParam("time", 2.0f);
    h.setInput("l", 0.0f);
    h.render(64);
    h.setParam("time", 3.9f);
    h.render(48000 * 3);
    // The delay must still land exactly on 187200 samples, even where the float glide stalls.
    EXPECT_EQ(moduleAs<lw::Echo>(h).smoothedDelay, 3.9f * 48000.0f);
}

struct LineBound
{
    bool pingPong;
    float leftLimit;
    float rightLimit;
};

class EchoFeedbackBound : public ::testing::TestWithParam<LineBound>
{
};

TEST_P(EchoFeedbackBound, EverySampleWrittenStaysWithinTheSaturation)
{
    const LineBound& c = GetParam();
    lw::ScopedFlushDenormals flush;
    // 0.01 s is 480 samples. With feedback of 1.05 the loop gains on each pass, so only the
    // saturation keeps it bounded.
    ModuleHarness h = echoAt(0.01f, 1.05f, 1.0f);
    h.setParam("tone", 18000.0f);
    h.setParam("pingpong", c.pingPong ? 1.0f : 0.0f);
    lw::Xorshift noise;
    // One generator feeds eight voices of ±100 V noise to each side, which is far beyond the
    // line's saturation.
    h.setInputFunction("l", 8, [&noise](int, long) { return 100.0f * noise.nextBipolar(); });
    h.setInputFunction("r", 8, [&noise](int, long) { return 100.0f * noise.nextBipolar(); });
    auto& echo = moduleAs<lw::Echo>(h);

    double leftMax = 0.0, rightMax = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        if (block == 20)
        {
            // After 20 blocks of 2400 samples, one second in all, both inputs fall silent.
            h.setInput("l", 0.0f); // the loop rings on by itself
            h.setInput("r", 0.0f);
        }
        h.render(2400);
        // The whole buffer is scanned after each block, so every value ever written is checked.
        for (float x : echo.left.buffer)
            leftMax = std::max(leftMax, static_cast<double>(std::abs(x)));
        for (float x : echo.right.buffer)
            rightMax = std::max(rightMax, static_cast<double>(std::abs(x)));
    }
    EXPECT_LE(leftMax, c.leftLimit);
    EXPECT_LE(rightMax, c.rightLimit);
    EXPECT_GT(leftMax, 4.5) << "the loud input drives the line into saturation";
    EXPECT_GT(peak(h.output("l")), 0.3) << "feedback above 1 keeps ringing";
}

INSTANTIATE_TEST_SUITE_P(Echo, EchoFeedbackBound, ::testing::Values(LineBound { false, 5.0f, 5.0f }, LineBound { true, 5.0f, 5.25f }),
                         [](const ::testing::TestParamInfo<LineBound>& paramInfo)
                         { return paramInfo.param.pingPong ? "pingpong" : "normal"; });

TEST(Echo, PingPongAlternatesSidesStartingLeft)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h = echoAt(0.1f, 0.8f, 1.0f);
    h.setParam("tone", 18000.0f);
    h.setParam("pingpong", 1.0f);
    h.setInputFunction("l", 1, impulseAt(0)); // only "l" patched
    const Samples left = h.render(5 * 4800, "l");
    const Samples right = h.output("r");

    for (int k = 1; k <= 4; ++k)
    {
        SCOPED_TRACE(k);
        // The window spans 20 samples either side of each 4800-sample multiple, that is, each 0.1
        // s echo.
        const size_t from = static_cast<size_t>(k * 4800 - 20), to = static_cast<size_t>(k * 4800 + 20);
        // Odd echoes must be heard on the left and even ones on the right.
        const Samples& heard = k % 2 == 1 ? left : right;
        const Samples& quiet = k % 2 == 1 ? right : left;
        EXPECT_GT(peak(heard, from, to), 0.1);
        EXPECT_LT(peak(quiet, from, to), 1e-3);
    }
    EXPECT_NEAR(peak(left, 4780, 4820), firstEchoLevel, 2e-3);
    // The second echo crosses to the right without saturation: feedback × low-passed first echo.
    const float alpha = 1.0f - std::exp(-2.0f * static_cast<float>(lw::piOf<double>) * 18000.0f / 48000.0f);
    EXPECT_NEAR(peak(right, 9580, 9620), 0.8 * alpha * firstEchoLevel, 2e-3);
}

TEST(Echo, NonFiniteInputNeverReachesTheLinesAndEchoesResume)
{
    lw::ScopedFlushDenormals flush;
    for (float poison : { nanValue, infValue, -infValue })
    {
        SCOPED_TRACE(poison);
        ModuleHarness h = echoAt(0.01f, 0.9f, 1.0f); // 480 samples
        // Both voices of "l" carry the poison for 32 samples and then silence.
        h.setInputFunction("l", 2, [poison](int, long t) { return t < 32 ? poison : 0.0f; });
        h.render(4800);
        auto& echo = moduleAs<lw::Echo>(h);
        // No NaN or infinity may be found anywhere in either line buffer.
        for (const lw::DelayLine* line : { &echo.left, &echo.right })
            for (float x : line->buffer)
                ASSERT_TRUE(std::isfinite(x));
        EXPECT_TRUE(std::isfinite(echo.toneLeft) && std::isfinite(echo.toneRight));

        // Let the ringing die away, then the echo works as new.
        h.setParam("feedback", 0.0f);
        h.render(4800);
        const long start = h.samplesRendered();
        h.setInputFunction("l", 1, impulseAt(start));
        const Samples out = h.render(1000, "l");
        EXPECT_TRUE(allFinite(out));
        // With feedback at zero and the lines clean, the new impulse must echo after exactly 480
        // samples.
        EXPECT_EQ(firstLoud(out, 0.1f), 480);
        EXPECT_NEAR(out[480], firstEchoLevel, 2e-3);
    }
}

TEST(Echo, NonFiniteTimeInputLeavesTheDelayWhereTheKnobSetsIt)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h = echoAt(0.01f, 0.0f, 1.0f);
    h.setInput("l", 0.0f);
    // For the first 64 samples the time input is NaN; 0 V after that leaves the knob's 480 samples
    // in force.
    h.setInputFunction("time", 1, [](int, long t) { return t < 64 ? nanValue : 0.0f; });
    h.render(48000);
    EXPECT_EQ(moduleAs<lw::Echo>(h).smoothedDelay, 480.0f);
    const long start = h.samplesRendered();
    h.setInputFunction("l", 1, impulseAt(start));
    const Samples out = h.render(600, "l");
    EXPECT_EQ(firstLoud(out, 0.1f), 480);
}
} // namespace
