/*
 * Measures lw::fast::tanhAccurate against double-precision std::tanh over a sweep of float inputs,
 * then pins exact saturation to ±1 for large and infinite inputs, an exact zero at zero and NaN
 * passed through.
 */
#include "engine/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// The output stage's curve, over every 64th float from the tiniest to far
// past saturation, on both sides.
TEST(FastMath, AccurateTanhAcrossTheWholeRange)
{
    double worst = 0.0;
    const float limit = 40.0f;
    // Non-negative float bit patterns rise with the value, so stepping the pattern by 64 walks
    // every 64th float upward from +0.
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
} // namespace
