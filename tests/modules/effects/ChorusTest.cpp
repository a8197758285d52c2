#include "engine/Denormals.h"
#include "tests/kit/EffectsKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace lwtest;

namespace
{
struct ChorusLatency
{
    float sampleRate;
    std::map<long, float> wet; // sample → level of the delayed impulse
};

class ChorusFixedDelay : public ::testing::TestWithParam<ChorusLatency>
{
};

// Depth 0 holds both sides at 12 ms; the read follows the write, so a delay of
// d samples is heard d - 1 samples late.
TEST_P(ChorusFixedDelay, DepthZeroDelaysByTwelveMilliseconds)
{
    const ChorusLatency& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("chorus", c.sampleRate);
    h.setParam("depth", 0.0f);
    h.setParam("mix", 1.0f);
    h.setInputFunction("l", 1, impulseAt(0));
    const Samples left = h.render(2000, "l");
    const Samples right = h.output("r");
    EXPECT_FLOAT_EQ(left[0], 0.5f) << "mix 1 keeps half the dry signal";
    for (size_t i = 1; i < left.size(); ++i)
    {
        const auto expected = c.wet.find(static_cast<long>(i));
        const float want = expected == c.wet.end() ? 0.0f : expected->second;
        ASSERT_NEAR(left[i], want, 1e-4) << "sample " << i;
        ASSERT_NEAR(right[i], want, 1e-4) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Chorus, ChorusFixedDelay,
                         ::testing::Values(ChorusLatency { 48000.0f, { { 575, 1.0f } } }, ChorusLatency { 96000.0f, { { 1151, 1.0f } } },
                                           // 529.2 samples: shared between two neighbours.
                                           ChorusLatency { 44100.0f, { { 528, 0.8f }, { 529, 0.2f } } }),
                         [](const ::testing::TestParamInfo<ChorusLatency>& paramInfo)
                         { return std::to_string(static_cast<int>(paramInfo.param.sampleRate)); });

// Where the delayed copy of an impulse fired at `at` is heard, interpolated between its two taps.
double arrival(const Samples& out, long at)
{
    double weighted = 0.0, total = 0.0;
    for (long i = at + 100; i < at + 1100 && i < static_cast<long>(out.size()); ++i)
    {
        const double w = std::abs(out[static_cast<size_t>(i)]);
        weighted += w * static_cast<double>(i - at);
        total += w;
    }
    return total > 0.0 ? weighted / total : -1.0;
}

TEST(Chorus, FullDepthSweepsFourToTwentyMillisecondsWithTheRightSideAhead)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("chorus", 48000.0f);
    h.setParam("depth", 1.0f);
    h.setParam("rate", 1.0f);
    h.setParam("mix", 1.0f);
    constexpr long spacing = 1200;
    h.setInputFunction("l", 1, [](int, long t) { return t % spacing == 0 ? 1.0f : 0.0f; });
    const Samples left = h.render(48000 + 2000, "l");
    const Samples right = h.output("r");

    double lo = 1e9, hi = 0.0;
    for (long at = 0; at < 48000; at += spacing)
    {
        const double d = arrival(left, at);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // 12 ms ± 8 ms at 48 kHz, heard one sample early.
    EXPECT_NEAR(lo, 192 - 1, 3.0);
    EXPECT_NEAR(hi, 960 - 1, 3.0);
    // The first impulse: the left LFO starts at its centre, the right one a
    // quarter cycle on at its top. The delay moves while the impulse travels,
    // so it is heard at the n where n = d(n) - 1.
    auto heardAt = [](double quarterCycles)
    {
        double n = 575.0;
        for (int i = 0; i < 50; ++i)
            n = 575.0 + 384.0 * std::sin(2.0 * lw::piOf<double> * ((n + 1.0) / 48000.0 + 0.25 * quarterCycles));
        return n;
    };
    EXPECT_NEAR(arrival(left, 0), heardAt(0.0), 1.0);
    EXPECT_NEAR(arrival(right, 0), heardAt(1.0), 1.0);
}
} // namespace
