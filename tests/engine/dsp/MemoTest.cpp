#include "engine/dsp/Memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A stale result would leave a module on an old knob setting; a needless
// recomputation only costs time. Each step: the arguments, and whether the
// computation must run.
TEST(Memo, RecomputesExactlyWhenAnArgumentChanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step
    {
        float a, b;
        bool computes;
    };
    const Step steps[] = {
        { 0.0f, 48000.0f, true },                             // nothing stored yet, even for zero arguments
        { 0.0f, 48000.0f, false }, { -0.0f, 48000.0f, true }, // equal as numbers, not as bits
        { -0.0f, 44100.0f, true }, { 1.0f, 44100.0f, true },  { 1.0f, 44100.0f, false },
        { nan, 44100.0f, true },   { nan, 44100.0f, false }, // the same NaN, the same result
        { 1.0f, 44100.0f, true },
    };
    lw::Memo<2> memo;
    int calls = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(::testing::Message() << step.a << " " << step.b);
        const int before = calls;
        const float result = memo({ step.a, step.b },
                                  [&]
                                  {
                                      ++calls;
                                      return std::copysign(1.0f, step.a) * step.b + 1.0f;
                                  });
        EXPECT_EQ(calls - before, step.computes ? 1 : 0);
        const float expected = std::copysign(1.0f, step.a) * step.b + 1.0f;
        EXPECT_EQ(result, expected);
    }
}

TEST(Memo, KeepsDoublePrecision)
{
    lw::Memo<1, double> memo;
    const double third = memo({ 3.0f }, [] { return 1.0 / 3.0; });
    EXPECT_EQ(third, 1.0 / 3.0);
}
} // namespace
