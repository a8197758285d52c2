// The oscilloscope as its display sees it: point spacing, trigger and wait
// limit, and whole frames published to another thread.

#include "engine/dsp/Pi.h"
#include "engine/modules/utilities/Scope.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using Frame = lw::ScopeFrame;

// Reaches frameCount, readFrame and traceActive through the harness's generic module. It relies on
// the harness having been built with the id scope.
lw::Scope& scopeOf(ModuleHarness& h)
{
    return static_cast<lw::Scope&>(h.module());
}

// A ramp that counts samples: a point's value tells when it was taken.
float sampleClock(int, long t)
{
    // The voice index is ignored. Sample 1000 reads as 1000.0f, exact because float holds every
    // integer up to 2^24.
    return static_cast<float>(t);
}

// Renders sub-block by sub-block and reads every frame the display would see.
std::vector<Frame> collectFrames(ModuleHarness& h, long numSamples)
{
    lw::Scope& scope = scopeOf(h);
    std::vector<Frame> frames;
    // Counting from what is already published keeps frames made before this call out of the
    // result.
    int32_t seen = scope.frameCount.load();
    // Steps by whole sub-blocks, so the rendered total is numSamples rounded up to a multiple of
    // lw::subBlockSize.
    for (long done = 0; done < numSamples; done += lw::subBlockSize)
    {
        h.render(lw::subBlockSize);
        if (scope.frameCount.load() == seen)
            continue;
        Frame f;
        EXPECT_TRUE(scope.readFrame(f));
        // A number more than one past the last seen means a frame was published and replaced
        // before this loop could read it.
        EXPECT_EQ(f.number, seen + 1) << "one frame per 256 samples at most, none skipped";
        seen = f.number;
        frames.push_back(f);
    }
    return frames;
}

struct StepCase
{
    float time;
    float rate;
    double step;      // samples per point: time x rate / 256, at least 1
    double frameSpan; // samples of input one frame covers
};

TEST(Scope, SpacesPointsSoAFrameSpansTheSetTime)
{
    // For example, 0.03 s at 48 kHz is 1440 samples, and 1440 / 256 = 5.625 per point. 0.005 s at
    // 48 kHz is 240 samples, under 256, so the step is raised to 1 and a frame spans 256.
    const StepCase cases[] = {
        { 0.03f, 48000.0f, 5.625, 1440.0 }, { 0.005f, 48000.0f, 1.0, 256.0 }, // 240 samples would be too few
        { 2.0f, 48000.0f, 375.0, 96000.0 }, { 0.03f, 44100.0f, 5.16796875, 1323.0 }, { 0.005f, 96000.0f, 1.875, 480.0 },
    };
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.time << " s at " << c.rate << " Hz");
        ModuleHarness h("scope", c.rate);
        h.setParam("time", c.time);
        h.setParam("trigger", 0.0f);
        h.setInputFunction("a", 1, sampleClock);
        h.setInputFunction("b", 1, sampleClock);
        // Twice the span plus 64 leaves room for exactly two frames. At 1440 per frame that is
        // 2944 samples, short of the 4320 a third frame needs.
        const std::vector<Frame> frames = collectFrames(h, static_cast<long>(2.0 * c.frameSpan) + 64);
        ASSERT_EQ(frames.size(), 2u);
        const float* t = frames[0].trace[0];

        EXPECT_EQ(t[0], 0.0f) << "the first point is taken at the sample that starts the frame";
        // The gap from point 0 to point 1 is left out. Every later gap must be the step rounded
        // down or up, for example 5 or 6 for 5.625.
        for (int k = 2; k < Frame::points; ++k)
        {
            const double gap = t[k] - t[k - 1];
            ASSERT_TRUE(gap == std::floor(c.step) || gap == std::ceil(c.step)) << "gap " << gap << " at point " << k;
        }
        EXPECT_NEAR(t[255] - t[1], 254.0 * c.step, 1.0);
        // The last point plus one step reaches the span: about 1434.4 + 5.625 ≈ 1440.
        EXPECT_NEAR(t[255] - t[0] + c.step, c.frameSpan, 1.5);
        // Without the trigger the next frame starts at the sample after the last point.
        EXPECT_EQ(frames[1].trace[0][0], t[255] + 1.0f);
        // Both inputs carry the same ramp, so channel 2 must equal channel 1 point for point.
        for (int k = 0; k < Frame::points; ++k)
            ASSERT_EQ(frames[0].trace[1][k], t[k]);
    }
}

TEST(Scope, WithoutTriggerFramesFollowBackToBack)
{
    ModuleHarness h("scope");
    h.setParam("time", 0.005f);
    h.setParam("trigger", 0.0f);
    h.setInputFunction("a", 1, sampleClock);
    const std::vector<Frame> frames = collectFrames(h, 256 * 10);
    // 0.005 s at 48 kHz falls back to the 256-sample minimum frame, so 2560 samples hold exactly
    // ten frames.
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(scopeOf(h).frameCount.load(), 10);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].number, static_cast<int32_t>(i + 1));
        EXPECT_EQ(frames[i].trace[0][0], 256.0f * static_cast<float>(i));
        EXPECT_EQ(frames[i].trace[0][255], 256.0f * static_cast<float>(i) + 255.0f);
    }
}

TEST(Scope, TriggerStartsEveryFrameAtARisingZeroCrossingSoThePictureStandsStill)
{
    // 100 Hz at 48 kHz: 480 samples per cycle, crossing between two samples.
    const auto sine = [](long t) { return 3.0f * std::sin(2.0f * lw::piOf<float> * (static_cast<float>(t % 480) + 0.3f) / 480.0f); };
    // Trigger is not set here, so it runs at its default setting.
    ModuleHarness h("scope");
    h.setInputFunction("a", 1, [sine](int, long t) { return sine(t); });
    h.setInputFunction("b", 1, sampleClock);
    const std::vector<Frame> frames = collectFrames(h, 48000);
    ASSERT_GE(frames.size(), 20u);
    for (const Frame& f : frames)
    {
        // Channel 2 carries the sample clock, so its first point names the sample the frame
        // started on.
        const long start = static_cast<long>(f.trace[1][0]);
        ASSERT_LT(sine(start - 1), 0.0f) << "frame " << f.number;
        ASSERT_GE(sine(start), 0.0f) << "frame " << f.number;
        // Each cycle is 480 samples and every frame starts on the same phase, so each frame's
        // channel 1 equals the first frame's.
        for (int k = 0; k < Frame::points; ++k)
            ASSERT_EQ(f.trace[0][k], frames[0].trace[0][k]) << "frame " << f.number << " point " << k;
    }
}

struct WaitCase
{
    float time;
    std::optional<float> channel1; // nothing: unpatched
    long wait;                     // samples until a frame starts without a crossing
};

TEST(Scope, TriggerGivesUpAfterTheFixedWaitPlusOneFrame)
{
    // 4800 samples plus one frame length, and the frame starts on the sample after.
    const WaitCase cases[] = {
        { 0.03f, 2.0f, 4800 + 1440 + 1 }, { 0.03f, std::nullopt, 4800 + 1440 + 1 }, { 0.03f, -1.0f, 4800 + 1440 + 1 },
        { 0.005f, 2.0f, 4800 + 256 + 1 }, { 2.0f, 2.0f, 4800 + 96000 + 1 },
    };
    for (const WaitCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.time << " s, channel 1 " << (c.channel1 ? "patched" : "unpatched"));
        ModuleHarness h("scope");
        h.setParam("time", c.time);
        // Constant 2 V and -1 V never rise through zero, and an unpatched channel cannot either.
        // So every frame here starts only when the wait runs out.
        if (c.channel1)
            h.setInput("a", *c.channel1);
        h.setInputFunction("b", 1, sampleClock);
        // Mirrors the spacing rule: at least 256 samples, for example 0.03 × 48000 = 1440.
        const long frameLength = static_cast<long>(std::max(256.0f, c.time * 48000.0f));
        const std::vector<Frame> frames = collectFrames(h, 3 * (c.wait + frameLength));
        ASSERT_GE(frames.size(), 2u);
        // The first wait is counted from the first sample.
        EXPECT_EQ(frames[0].trace[1][0], static_cast<float>(c.wait - 1));
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].trace[1][0], frames[i - 1].trace[1][255] + static_cast<float>(c.wait)) << "frame " << i;
        const Frame& last = frames.back();
        EXPECT_EQ(last.active[0], c.channel1.has_value());
        EXPECT_TRUE(last.active[1]);
        EXPECT_EQ(scopeOf(h).traceActive[0].load(), c.channel1.has_value());
        EXPECT_TRUE(scopeOf(h).traceActive[1].load());
        // An unpatched channel 1 draws as 0, and a patched one draws its constant.
        for (int k = 0; k < Frame::points; ++k)
            ASSERT_EQ(last.trace[0][k], c.channel1.value_or(0.0f)) << "point " << k;
    }
}

TEST(Scope, ShowsTheFirstVoiceOnlyWhateverTheVoiceCount)
{
    std::vector<Frame> pictures[2];
    for (int run = 0; run < 2; ++run)
    {
        ModuleHarness h("scope", 48000.0f, run == 0 ? 1 : 8);
        h.setParam("trigger", 0.0f);
        // Voice v has amplitude v + 1, so only voice 0 stays within ±1.
        h.setInputFunction("a", 4, [](int v, long t) { return (v + 1.0f) * std::sin(0.01f * static_cast<float>(t)); });
        h.setInputFunction("b", 2, [](int v, long) { return -1.0f - static_cast<float>(v); });
        // The default time gives 1440-sample frames with the trigger off, so 4000 samples hold two
        // frames and not a third at 4320.
        pictures[run] = collectFrames(h, 4000);
        ASSERT_EQ(pictures[run].size(), 2u);
    }
    for (size_t i = 0; i < 2; ++i)
        for (int k = 0; k < Frame::points; ++k)
        {
            const float t = pictures[0][i].trace[0][k];
            ASSERT_LE(std::abs(t), 1.0f) << "voice 0 only";
            ASSERT_EQ(t, pictures[1][i].trace[0][k]);
            ASSERT_EQ(pictures[0][i].trace[1][k], -1.0f);
            ASSERT_EQ(pictures[1][i].trace[1][k], -1.0f);
        }
}

TEST(Scope, RangeChangesNothingInTheFrames)
{
    std::vector<Frame> pictures[2];
    const float ranges[] = { 1.0f, 12.0f };
    for (int run = 0; run < 2; ++run)
    {
        ModuleHarness h("scope");
        // Range 1 V against 12 V while channel 1 swings 8 V. If range shaped the frames, the 1 V
        // run would differ.
        h.setParam("range", ranges[run]);
        h.setInputFunction("a", 1, [](int, long t) { return 8.0f * std::sin(0.013f * static_cast<float>(t)); });
        h.setInputFunction("b", 1, [](int, long t) { return static_cast<float>(t % 97) * 0.1f; });
        pictures[run] = collectFrames(h, 20000);
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    ASSERT_GE(pictures[0].size(), 5u);
    for (size_t i = 0; i < pictures[0].size(); ++i)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < Frame::points; ++k)
                ASSERT_EQ(pictures[0][i].trace[c][k], pictures[1][i].trace[c][k]);
}

TEST(Scope, PublishesNoNonFinitePointAndRecovers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ModuleHarness h("scope");
    h.setParam("time", 0.005f);
    h.setParam("trigger", 0.0f);
    // At 0.005 s with the trigger off, point k of the first frame is sample k, so the NaN run
    // covers points 100 to 199.
    h.setInputFunction("a", 1, [nan](int, long t) { return t >= 100 && t < 200 ? nan : static_cast<float>(t); });
    h.setInputFunction("b", 1, [inf](int, long t) { return t >= 50 && t < 60 ? -inf : 1.0f; });
    const std::vector<Frame> frames = collectFrames(h, 256 * 3);
    ASSERT_EQ(frames.size(), 3u);
    for (int k = 0; k < Frame::points; ++k)
    {
        ASSERT_EQ(frames[0].trace[0][k], k >= 100 && k < 200 ? 0.0f : static_cast<float>(k)) << "point " << k;
        ASSERT_EQ(frames[0].trace[1][k], k >= 50 && k < 60 ? 0.0f : 1.0f) << "point " << k;
        // The second frame starts at sample 256 and is a clean ramp again, so nothing of the bad
        // run lingers.
        ASSERT_EQ(frames[1].trace[0][k], 256.0f + static_cast<float>(k));
    }
}

TEST(Scope, ReadFrameReportsNothingBeforeTheFirstFrame)
{
    ModuleHarness h("scope");
    h.setParam("trigger", 0.0f);
    h.setInput("b", 3.0f);
    Frame f;
    // A sentinel value that a false return must leave unchanged.
    f.number = -7;
    EXPECT_FALSE(scopeOf(h).readFrame(f));
    EXPECT_EQ(f.number, -7) << "left untouched";
    // The first frame completes at sample 1440 with the default time, so 1400 samples are too few
    // and 1464 are enough.
    h.render(1400);
    EXPECT_EQ(scopeOf(h).frameCount.load(), 0);
    EXPECT_FALSE(scopeOf(h).readFrame(f));
    h.render(64);
    ASSERT_TRUE(scopeOf(h).readFrame(f));
    EXPECT_EQ(f.number, 1);
    EXPECT_FALSE(f.active[0]);
    EXPECT_TRUE(f.active[1]);
    EXPECT_EQ(f.trace[1][0], 3.0f);
    EXPECT_EQ(f.trace[1][255], 3.0f);
}

// The display reads on its own thread while the audio thread keeps publishing:
// every frame it accepts must be one whole frame. Each frame is a run of
// consecutive sample numbers on channel 1 and their negatives on channel 2,
// so a mix of two frames shows as a break in the run.
TEST(Scope, ReaderOnAnotherThreadNeverSeesATornFrame)
{
    constexpr long wrap = 1L << 20; // a multiple of the frame length, exact in float
    ModuleHarness h("scope");
    h.setParam("time", 0.005f);
    h.setParam("trigger", 0.0f);
    // 2^20 is a multiple of 256, so wrapped frames still start at 0 within a frame and never
    // straddle the wrap.
    h.setInputFunction("a", 1, [](int, long t) { return static_cast<float>(t % wrap); });
    h.setInputFunction("b", 1, [](int, long t) { return -static_cast<float>(t % wrap); });
    lw::Scope& scope = scopeOf(h);

    std::atomic<bool> done { false };
    long accepted = 0;
    long torn = 0;
    int32_t lastNumber = 0;
    bool backwards = false;
    // Runs on the reader thread while it polls, and once more on the main thread after join. The
    // counters are never touched by two threads at once.
    const auto check = [&](const Frame& f)
    {
        ++accepted;
        backwards = backwards || f.number < lastNumber;
        lastNumber = f.number;
        // Frame n covers samples from 256 × (n − 1) onward, wrapped. Frame 3, for example, starts
        // at 512.
        const float first = static_cast<float>((256L * (f.number - 1)) % wrap);
        bool whole = f.active[0] && f.active[1] && f.trace[0][0] == first;
        for (int k = 0; k < Frame::points && whole; ++k)
            whole = f.trace[0][k] == first + static_cast<float>(k) && f.trace[1][k] == -f.trace[0][k];
        if (! whole)
            ++torn;
    };

    std::thread reader(
        [&]
        {
            Frame f;
            while (! done.load())
                if (scope.readFrame(f))
                    check(f);
        });
    // 400 chunks of 32 frames of 256 samples: 12800 frames published while the reader polls.
    for (int chunk = 0; chunk < 400; ++chunk)
        h.render(256 * 32);
    done.store(true);
    reader.join();

    Frame f;
    // After join, the newest frame must still read whole and be numbered 400 × 32.
    ASSERT_TRUE(scope.readFrame(f));
    check(f);
    EXPECT_EQ(f.number, 400 * 32);
    EXPECT_EQ(torn, 0) << "of " << accepted << " frames read";
    EXPECT_FALSE(backwards);
}
} // namespace
