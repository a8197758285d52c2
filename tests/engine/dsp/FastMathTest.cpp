/*
 * Tests the lw::fast approximations. It checks vector exp2 against the scalar exp2 bit for bit,
 * compares tanhAccurate with std::tanh over a sweep of float bit patterns, and checks exp2,
 * sinCycle, the tan built from sinHalfRange and cosHalfRange, and tanh against the standard
 * library on sampled grids, including edge values like NaN and infinity.
 */
#include "engine/dsp/FastMath.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// exp2 on a lane vector gives each lane the scalar exp2's bits, over every
// 64th float (NaN, infinities and both clamps among them).
TEST(FastMath, Exp2OnLanesCarriesTheScalarBits)
{
    // A GCC vector extension type holding eight floats.
    typedef float Lanes __attribute__((vector_size(32)));
    // Each pass covers eight lanes 64 bit patterns apart, so bits advances by 512.
    for (uint32_t bits = 0;; bits += 64 * 8)
    {
        Lanes x, y;
        for (int i = 0; i < 8; ++i)
        {
            const uint32_t laneBits = bits + 64u * static_cast<uint32_t>(i);
            std::memcpy(&x[i], &laneBits, sizeof(float));
        }
        lw::fast::exp2(x, y);
        for (int i = 0; i < 8; ++i)
        {
            const float expected = lw::fast::exp2(x[i]);
            const float lane = y[i];
            ASSERT_EQ(std::memcmp(&lane, &expected, sizeof(float)), 0) << x[i];
        }
        // Stopping here keeps the unsigned bits from wrapping back to small values and looping
        // forever.
        if (bits > UINT32_MAX - 64 * 8)
            break;
    }
}

// The output stage's curve, over every 64th float from the tiniest to far
// past saturation, on both sides.
TEST(FastMath, AccurateTanhAcrossTheWholeRange)
{
    double worst = 0.0;
    const float limit = 40.0f;
    // Positive float bit patterns grow with their value, so the walk runs from zero through
    // denormals and breaks once x passes 40.
    for (uint32_t bits = 0;; bits += 64)
    {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (x > limit)
            break;
        for (float y : { x, -x })
            worst = std::max(worst, std::abs(static_cast<double>(lw::fast::tanhAccurate(y)) - std::tanh(static_cast<double>(y))));
    }
    EXPECT_LE(worst, 2e-6);
    for (float far : { 10.0f, 12.5f, 1e6f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ(lw::fast::tanhAccurate(far), 1.0f) << far;
        EXPECT_EQ(lw::fast::tanhAccurate(-far), -1.0f) << far;
    }
    EXPECT_EQ(lw::fast::tanhAccurate(0.0f), 0.0f);
    EXPECT_TRUE(std::isnan(lw::fast::tanhAccurate(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FastMath, CloseToTheLibraryFunctions)
{
    double worstExp2 = 0, worstSin = 0, worstTan = 0, worstTanh = 0;
    for (int i = -4000; i <= 4000; ++i)
    {
        const double x = i * 0.005; // -20 .. 20
        worstExp2 = std::max(worstExp2, std::abs(lw::fast::exp2(static_cast<float>(x)) / std::exp2(x) - 1.0));
        const double t = (i + 4000) / 8000.0; // 0 .. 1
        worstSin = std::max(worstSin, std::abs(lw::fast::sinCycle(static_cast<float>(t)) - std::sin(2 * lw::piOf<double> * t)));
        // w spans 0 to 0.48 pi, short of pi/2, where tan diverges.
        const double w = t * 0.48 * lw::piOf<double>;
        const double g = lw::fast::sinHalfRange(static_cast<float>(w)) / lw::fast::cosHalfRange(static_cast<float>(w));
        worstTan = std::max(worstTan, std::abs(g / std::tan(w) - 1.0) * (w > 0 ? 1 : 0));
        const double y = x * 0.4;
        worstTanh = std::max(worstTanh, std::abs(lw::fast::tanh(static_cast<float>(y)) - std::tanh(y)));
    }
    EXPECT_LT(worstExp2, 1e-6);
    EXPECT_LT(worstSin, 3e-7);
    EXPECT_LT(worstTan, 1e-5);
    EXPECT_LT(worstTanh, 1.2e-4);
    EXPECT_EQ(lw::fast::tanh(100.0f), 1.0f);
    EXPECT_EQ(lw::fast::tanh(-100.0f), -1.0f);
    EXPECT_TRUE(std::isnan(lw::fast::tanh(std::numeric_limits<float>::quiet_NaN())));
    // A non-finite exponent still gives a finite, tiny or huge, frequency factor.
    EXPECT_TRUE(std::isfinite(lw::fast::exp2(std::numeric_limits<float>::quiet_NaN())));
    // Infinity, like NaN, must still give a finite result.
    EXPECT_TRUE(std::isfinite(lw::fast::exp2(std::numeric_limits<float>::infinity())));
}
} // namespace
