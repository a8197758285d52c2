#include "engine/Denormals.h"
#include "tests/kit/EffectsKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lwtest;

namespace
{
// Amplitudes of a 1 V tone at the output, in windows of 20 ms.
std::vector<double> windowedAmplitude(const Samples& out, size_t from, size_t window)
{
    std::vector<double> levels;
    for (size_t start = from; start + window <= out.size(); start += window / 2)
        levels.push_back(rms(out, start, start + window) * std::sqrt(2.0));
    return levels;
}

struct PhaserTone
{
    const char* name;
    float sampleRate;
    float depth;
    double frequency;
    double lowest;     // expected lowest level over a sweep (0.5 = the notch)
    double tolerance;  // on lowest; a negative tolerance means "at least lowest"
    double notchShare; // least share of windows within 0.05 of the notch
};

class PhaserSweep : public ::testing::TestWithParam<PhaserTone>
{
};

// With mix 1 and no feedback the output is the chain plus half the dry signal;
// six stages turn a tone at their corner frequency by 540°, so there it meets
// the dry half in opposition and only 0.5 of it is left.
TEST_P(PhaserSweep, NotchFollowsTheStageFrequency)
{
    const PhaserTone& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("phaser", c.sampleRate);
    h.setParam("depth", c.depth);
    h.setParam("rate", 0.1f);
    h.setParam("feedback", 0.0f);
    h.setParam("mix", 1.0f);
    h.setInputFunction("l", 1, sineWave(c.frequency, c.sampleRate));
    const Samples out = h.render(static_cast<long>(c.sampleRate * 10.5f), "l");
    const auto levels = windowedAmplitude(out, static_cast<size_t>(c.sampleRate / 2), static_cast<size_t>(c.sampleRate / 50));
    const double lowest = *std::min_element(levels.begin(), levels.end());
    if (c.tolerance >= 0.0)
        EXPECT_NEAR(lowest, c.lowest, c.tolerance);
    else
        EXPECT_GT(lowest, c.lowest);
    const double inNotch = static_cast<double>(std::count_if(levels.begin(), levels.end(), [](double a) { return a < 0.55; }))
                           / static_cast<double>(levels.size());
    EXPECT_GE(inNotch, c.notchShare);
}

INSTANTIATE_TEST_SUITE_P(Phaser, PhaserSweep,
                         ::testing::Values(PhaserTone { "depth0_stays_at_200Hz", 48000.0f, 0.0f, 200.0, 0.5, 0.01, 0.99 },
                                           PhaserTone { "depth0_misses_400Hz", 48000.0f, 0.0f, 400.0, 0.8, -1.0, 0.0 },
                                           PhaserTone { "depth1_reaches_6400Hz", 48000.0f, 1.0f, 6400.0, 0.5, 0.03, 0.0 },
                                           // At 8 kHz the sweep is held at 0.45 × fs for a quarter of each cycle.
                                           PhaserTone { "capped_at_3600Hz_at_8kHz", 8000.0f, 1.0f, 3600.0, 0.5, 0.03, 0.2 }),
                         [](const ::testing::TestParamInfo<PhaserTone>& paramInfo) { return std::string(paramInfo.param.name); });

struct SweepRange
{
    float sampleRate;
    float depth;
    double lowest;
    double highest;
};

class PhaserSweepRange : public ::testing::TestWithParam<SweepRange>
{
};

// A 50 Hz tone is turned by less than 180° wherever the stages sit, so the
// phase of the wet signal (output less half the dry) names their corner
// frequency without ambiguity: each first-order stage turns it by
// 2·atan(tan(π·f/fs) / tan(π·fc/fs)).
TEST_P(PhaserSweepRange, CornerFrequencySpansTheSweep)
{
    const SweepRange& c = GetParam();
    lw::ScopedFlushDenormals flush;
    constexpr double f = 50.0;
    ModuleHarness h("phaser", c.sampleRate);
    h.setParam("depth", c.depth);
    h.setParam("rate", 0.25f);
    h.setParam("feedback", 0.0f);
    h.setParam("mix", 1.0f);
    const auto dry = sineWave(f, c.sampleRate);
    h.setInputFunction("l", 1, dry);
    const Samples out = h.render(static_cast<long>(c.sampleRate * 5), "l");

    const double w = 2.0 * lw::piOf<double> * f / c.sampleRate;
    const size_t cycle = static_cast<size_t>(c.sampleRate / f);
    double lowest = 1e9, highest = 0.0;
    for (size_t start = static_cast<size_t>(c.sampleRate); start + cycle <= out.size(); start += cycle / 2)
    {
        double inPhase = 0.0, quadrature = 0.0;
        for (size_t i = start; i < start + cycle; ++i)
        {
            const double wet = out[i] - 0.5 * dry(0, static_cast<long>(i));
            inPhase += wet * std::sin(w * static_cast<double>(i));
            quadrature += wet * std::cos(w * static_cast<double>(i));
        }
        const double perStage = -std::atan2(quadrature, inPhase) / 6.0;
        const double t = std::tan(w / 2.0) / std::tan(perStage / 2.0);
        const double corner = std::atan(t) * c.sampleRate / lw::piOf<double>;
        lowest = std::min(lowest, corner);
        highest = std::max(highest, corner);
    }
    EXPECT_NEAR(lowest, c.lowest, c.lowest * 0.02);
    EXPECT_NEAR(highest, c.highest, c.highest * 0.03);
}

INSTANTIATE_TEST_SUITE_P(Phaser, PhaserSweepRange,
                         ::testing::Values(SweepRange { 48000.0f, 0.0f, 200.0, 200.0 }, SweepRange { 48000.0f, 1.0f, 200.0, 6400.0 },
                                           SweepRange { 96000.0f, 0.5f, 200.0, 200.0 * std::pow(2.0, 2.5) },
                                           SweepRange { 8000.0f, 1.0f, 200.0, 3600.0 }));

TEST(Phaser, WithoutFeedbackTheStagesOnlyTurnThePhase)
{
    lw::ScopedFlushDenormals flush;
    for (double f : { 60.0, 200.0, 1000.0, 5000.0, 15000.0 })
    {
        SCOPED_TRACE(f);
        ModuleHarness h("phaser", 48000.0f);
        h.setParam("depth", 0.0f);
        h.setParam("feedback", 0.0f);
        h.setParam("mix", 1.0f);
        h.setInputFunction("l", 1, sineWave(f, 48000.0));
        const Samples out = h.render(48000, "l");
        const auto dry = sineWave(f, 48000.0);
        Samples wet(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            wet[i] = out[i] - 0.5f * dry(0, static_cast<long>(i));
        EXPECT_NEAR(rms(wet, 24000) * std::sqrt(2.0), 1.0, 0.01);
    }
}

// After the input stops, the stages and the feedback ring out before the
// output falls to exact silence; a new sound is heard again.
TEST(Phaser, SilenceRingsOutTheStagesThenStaysSilent)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("phaser", 48000.0f);
    h.setParam("feedback", 0.9f);
    h.setParam("mix", 1.0f);
    const auto tone = sineWave(440.0, 48000.0);
    const long stop = 4800, restart = 96000;
    h.setInputFunction("l", 1, [&tone, stop, restart](int v, long t) { return t < stop || t >= restart ? tone(v, t) : 0.0f; });
    const Samples out = h.render(restart + 4800, "l");
    EXPECT_GT(peak(out, stop, stop + 64), 1e-3);           // the tail is heard
    EXPECT_EQ(peak(out, restart - 4800, restart), 0.0);    // and ends in exact silence
    EXPECT_GT(peak(out, restart + 16, restart + 64), 0.1); // a new sound is heard at once
}

TEST(Phaser, RightSweepRunsAQuarterCycleAhead)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("phaser", 48000.0f);
    h.setParam("depth", 1.0f);
    h.setParam("rate", 0.1f);
    h.setParam("feedback", 0.0f);
    h.setParam("mix", 1.0f);
    h.setInputFunction("l", 1, sineWave(6400.0, 48000.0)); // only "l": both sides hear it
    const Samples left = h.render(48000 * 10, "l");
    const Samples right = h.output("r");
    const size_t window = 960;
    auto deepest = [window](const Samples& s)
    {
        const auto levels = windowedAmplitude(s, 0, window);
        return static_cast<double>(std::min_element(levels.begin(), levels.end()) - levels.begin()) * (window / 2) / 48000.0;
    };
    // The top of the sweep: a quarter period (2.5 s) in on the left, at the start on the right.
    EXPECT_NEAR(deepest(left), 2.5, 0.2);
    const double r = deepest(right);
    EXPECT_TRUE(r < 0.2 || r > 9.8) << r;
}
} // namespace
