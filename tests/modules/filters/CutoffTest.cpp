#include "engine/modules/filters/Cutoff.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
TEST(Cutoff, ClampsBetweenEightHertzAndNearNyquist)
{
    EXPECT_FLOAT_EQ(lw::cutoffFrequency(20.0f, -10.0f, 1.0f, 0.0f, 0.0f, 48000.0f), 8.0f);
    EXPECT_FLOAT_EQ(lw::cutoffFrequency(20000.0f, 1.0f, 1.0f, 0.0f, 0.0f, 44100.0f), 21168.0f);
    EXPECT_NEAR(lw::cutoffFrequency(1000.0f, 1.0f, 0.5f, 2.0f, 0.25f, 48000.0f), 2000.0f, 0.01f);
}

// The voice lanes form their angles on whole vectors: each lane must carry the
// scalar chain's bits, at the limits (NaN, infinities, the ends of exp2's
// range, 8 Hz, near Nyquist) as in between.
TEST(Cutoff, LaneAnglesCarryTheScalarBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> octaves
        = { nan, inf, -inf, -1000.0f, -126.5f, -126.0f, -125.5f, -3.3f, -0.0f, 0.0f, 4.5f, 14.7f, 125.5f, 126.0f, 127.0f };
    for (int i = 0; i <= 8000; ++i)
        octaves.push_back(-20.0f + 0.005f * static_cast<float>(i));
    while (octaves.size() % lw::maxVoices != 0)
        octaves.push_back(1.0f);
    for (const float rate : { 44100.0f, 96000.0f })
        for (const float base : { 20.0f, 700.0f, 20000.0f })
            for (size_t first = 0; first < octaves.size(); first += lw::maxVoices)
            {
                alignas(32) float in[lw::maxVoices], out[lw::maxVoices];
                std::copy(octaves.begin() + static_cast<long>(first), octaves.begin() + static_cast<long>(first) + lw::maxVoices, in);
                lw::prewarpedAngles(base, lw::rowVector(in, 0), rate, 1.0f / rate, lw::rowVector(out, 0));
                for (int v = 0; v < lw::maxVoices; ++v)
                {
                    const float expected = lw::prewarpedAngle(lw::cutoffFrequencyAt(base, in[v], rate), 1.0f / rate);
                    ASSERT_EQ(std::memcmp(&out[v], &expected, sizeof(float)), 0) << in[v] << " " << base << " " << rate;
                }
            }
}

// The filters' coefficients need only the ratio of the scaled pair: it must be
// tan of the angle from 8 Hz at 96 kHz up to the highest cutoff, with both
// parts positive so no coefficient changes sign.
TEST(Cutoff, ScaledAngleGivesTheTangentUpToTheHighestCutoff)
{
    double worst = 0.0;
    for (int i = 0; i <= 20000; ++i)
    {
        const float w = static_cast<float>(lw::piOf<double> * 8.0 / 96000.0
                                           + i * (0.48 * lw::piOf<double> - lw::piOf<double> * 8.0 / 96000.0) / 20000.0);
        const lw::CutoffAngle a = lw::scaledCutoffAngle(w);
        ASSERT_GT(a.sin, 0.0f) << w;
        ASSERT_GT(a.cos, 0.0f) << w;
        worst = std::max(worst, std::abs(static_cast<double>(a.sin) / a.cos / std::tan(static_cast<double>(w)) - 1.0));
    }
    EXPECT_LT(worst, 2e-6);
}
} // namespace
