#include "engine/dsp/DampedComb.h"
#include "engine/Signal.h"
#include "kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int delay = 100;

// An impulse into a comb of `delay` samples: what the line gives back.
lwtest::Samples combEchoes(float room, float damp, int samples = 10 * delay)
{
    std::vector<float> line(delay, 0.0f);
    float store = 0.0f;
    lwtest::Samples out;
    for (int s = 0; s < samples; ++s)
    {
        float& slot = line[static_cast<size_t>(s % delay)];
        out.push_back(slot);
        lw::dampedCombStep(slot, s == 0 ? 1.0f : 0.0f, room, 1.0f - damp, damp, store);
    }
    return out;
}

double echoSum(const lwtest::Samples& s, int echo)
{
    double sum = 0.0;
    for (int i = echo * delay; i < (echo + 1) * delay; ++i)
        sum += s[static_cast<size_t>(i)];
    return sum;
}

// Undamped, each echo arrives one delay after the last, lower by the feedback.
TEST(DampedComb, EchoesAtItsDelayFallingByTheFeedback)
{
    const lwtest::Samples out = combEchoes(0.8f, 0.0f);
    EXPECT_EQ(lwtest::firstCrossing(out, 0.5f), delay);
    for (int echo = 1; echo < 10; ++echo)
    {
        const size_t at = static_cast<size_t>(echo * delay);
        EXPECT_NEAR(out[at], std::pow(0.8, echo - 1), 1e-6) << "echo " << echo;
        EXPECT_NEAR(lwtest::peak(out, at - delay + 1, at), 0.0, 1e-9) << "before echo " << echo;
    }
}

// Damped, each echo is smeared wider and its peak falls faster than the
// feedback, but the low end still decays by the feedback alone.
TEST(DampedComb, DampingTakesTheHighsButKeepsTheDecay)
{
    const lwtest::Samples out = combEchoes(0.8f, 0.4f);
    // The first echo is the impulse itself; the second has passed the low-pass once.
    EXPECT_EQ(out[static_cast<size_t>(delay)], 1.0f);
    EXPECT_NEAR(out[static_cast<size_t>(2 * delay)], 0.8 * 0.6, 1e-6);
    for (int echo = 1; echo < 9; ++echo)
    {
        EXPECT_NEAR(echoSum(out, echo + 1), 0.8 * echoSum(out, echo), 0.01 * echoSum(out, echo)) << "echo " << echo;
        const double peak = lwtest::peak(out, static_cast<size_t>(echo * delay), static_cast<size_t>((echo + 1) * delay));
        const double nextPeak = lwtest::peak(out, static_cast<size_t>((echo + 1) * delay), static_cast<size_t>((echo + 2) * delay));
        EXPECT_LT(nextPeak, 0.8 * peak) << "echo " << echo;
    }
}

// A row vector of eight combs, one per lane with its own line, steps exactly
// as eight single combs do.
TEST(DampedComb, RowOfCombsMatchesSingleCombsToTheBit)
{
    alignas(32) float delayed[8];
    lw::RowVector rowStore {};
    float stores[8] = {};
    for (int s = 0; s < 500; ++s)
    {
        for (int c = 0; c < 8; ++c)
            delayed[c] = static_cast<float>(std::sin(0.013 * s * (c + 1)));
        const float input = s % 7 == 0 ? 0.5f : -0.125f;
        lw::RowVector fed = lw::rowVector(delayed, 0);
        lw::dampedCombStep(fed, input, 0.84f, 0.7f, 0.3f, rowStore);
        for (int c = 0; c < 8; ++c)
        {
            lw::dampedCombStep(delayed[c], input, 0.84f, 0.7f, 0.3f, stores[c]);
            ASSERT_EQ(fed[c], delayed[c]) << "comb " << c << ", sample " << s;
            ASSERT_EQ(rowStore[c], stores[c]) << "comb " << c << ", sample " << s;
        }
    }
}
} // namespace
