#include "engine/dsp/Peak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Meters read these: the loudest sample wherever it sits (in a whole vector
// or in the tail), negative samples by their size, NaN passed over.
TEST(Peak, LoudestSampleOfEveryLengthAndPosition)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int n = 1; n <= 40; ++n)
        for (int at = 0; at < n; ++at)
            for (float loud : { 3.5f, -3.5f })
            {
                float samples[40];
                for (int s = 0; s < 40; ++s)
                    samples[s] = s % 3 == 0 ? -0.25f : 0.5f;
                samples[(at + 1) % n] = nan;
                samples[at] = loud;
                EXPECT_EQ(lw::peakOf(samples, n), 3.5f) << "length " << n << ", at " << at;
            }
    const float quiet[3] = { -0.0f, 0.0f, nan };
    EXPECT_EQ(lw::peakOf(quiet, 3), 0.0f);
    EXPECT_FALSE(std::signbit(lw::peakOf(quiet, 3)));
}

// A sub-block's row: only its first numSamples count, the stale tail past
// them never reaches a meter; negative samples count by their size.
TEST(Peak, RowPeakLeavesOutTheTailPastTheSubBlock)
{
    for (int n = 1; n <= lw::subBlockSize; ++n)
        for (float loud : { 2.0f, -2.0f })
        {
            float row[lw::subBlockSize];
            for (int s = 0; s < lw::subBlockSize; ++s)
                row[s] = s < n ? 0.01f * static_cast<float>(s % 5) : -9.0f;
            row[n - 1] = loud;
            EXPECT_EQ(lw::rowPeak(row, n), 2.0f) << n;
            row[n - 1] = -0.0f;
            const float rest = lw::rowPeak(row, n);
            EXPECT_EQ(rest, n > 1 ? 0.01f * static_cast<float>(std::min(n - 2, 4)) : 0.0f) << n;
            EXPECT_FALSE(std::signbit(rest)) << n;
        }
}
// Peaks gathered eight samples at a time in a register leave out the same
// stale tail and pass over NaN, as the row's peak does.
TEST(Peak, GatheredBlockByBlockLeavesOutTheTailPastTheSubBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int n = 1; n <= lw::subBlockSize; ++n)
        for (float loud : { 2.0f, -2.0f })
        {
            alignas(32) float row[lw::subBlockSize];
            for (int s = 0; s < lw::subBlockSize; ++s)
                row[s] = s < n ? 0.01f * static_cast<float>(s % 5) : -9.0f;
            row[n - 1] = loud;
            row[(n - 1) / 2] = n > 1 ? nan : loud;
            lw::RowVector peaks = {};
            for (int s = 0; s < lw::rowLength(n); s += 8)
            {
                lw::RowVector block = {};
                lw::raisePeaks(block, lw::rowVector(row, s));
                lw::gatherPeaks(peaks, block, s, n);
            }
            EXPECT_EQ(lw::peakOfVector(peaks), 2.0f) << n;
        }
}
} // namespace
