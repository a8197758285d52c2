#include "engine/ModuleRules.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Xorshift.h"
#include "engine/dsp/DelayTap.h"

#include <gtest/gtest.h>

namespace
{
TEST(DelayTap, ReadLikeTheLinesOwnInterpolation)
{
    lw::DelayLine line;
    line.allocate(4096);
    lw::Xorshift noise;
    for (int i = 0; i < 5000; ++i)
        line.write(noise.nextBipolar());
    for (float delay : { 1.0f, 1.5f, 3.3333f, 183.47f, 2400.0f, 4094.0f })
    {
        lw::DelayTap tap;
        tap.set(delay);
        EXPECT_NEAR(tap.read(line), line.readLinear(delay), 2e-4f) << delay;
    }
}

// The string's and comb's row paths read a sub-block and one sample more, and
// write a whole sub-block, in one go: even at very low rates the line holds that.
TEST(DelayTap, TunedLinesHoldTheLowestNoteAndASubBlockRowAtAnyRate)
{
    for (float rate : { 100.0f, 300.0f, 470.0f, 1000.0f, 44100.0f, 96000.0f })
    {
        lw::DelayLine lines[2];
        lw::sizeForLowestNote(lines, rate);
        for (const lw::DelayLine& line : lines)
        {
            EXPECT_GE(line.mask + 1, rate / 20.0f + 2.0f) << rate;
            EXPECT_GE(line.mask + 1, 2 * lw::subBlockSize) << rate;
        }
    }
}
} // namespace
