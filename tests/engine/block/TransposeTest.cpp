#include "engine/block/Lanes.h"
#include "engine/block/Transpose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
// Rows anywhere in memory, not only on a vector boundary (the reverb's comb
// lines are read from any position), into columns of any stride: every
// element lands in its column, NaN and -0 bit for bit, nothing else is written.
TEST(Transpose, EveryElementOfEightRowsLandsInItsColumn)
{
    for (int offset : { 0, 1, 3 })
        for (int stride : { 8, 11 })
        {
            float from[8][8 + 3] = {};
            const float* rows[8];
            for (int i = 0; i < 8; ++i)
            {
                for (int j = 0; j < 8; ++j)
                    from[i][offset + j] = static_cast<float>(10 * i + j) - 31.5f;
                rows[i] = from[i] + offset;
            }
            from[2][offset + 5] = -0.0f;
            from[6][offset + 1] = std::numeric_limits<float>::quiet_NaN();
            float to[8 * 11 + 3] = {};
            lw::transpose8(rows, to + offset, stride);
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 8; ++j)
                    EXPECT_EQ(std::memcmp(&to[offset + j * stride + i], &rows[i][j], sizeof(float)), 0)
                        << "offset " << offset << ", stride " << stride << ", row " << i << ", column " << j;
            for (int k = 0; k < 8 * 11 + 3; ++k)
            {
                const int at = k - offset;
                if (at < 0 || at % stride >= 8 || at / stride >= 8)
                {
                    EXPECT_EQ(to[k], 0.0f) << "offset " << offset << ", stride " << stride << ", written at " << k;
                }
            }
        }
}

// Row vectors held in registers (the reverb's combs): every element lands in
// its column, NaN and -0 bit for bit, and twice turned is the block itself.
TEST(Transpose, RowVectorsTurnOverAndBack)
{
    lw::RowVector r[8];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            r[i][j] = static_cast<float>(10 * i + j) - 31.5f;
    r[2][5] = -0.0f;
    r[6][1] = std::numeric_limits<float>::quiet_NaN();
    lw::RowVector once[8];
    lw::RowVector twice[8];
    lw::transpose8(r, once);
    lw::transpose8(once, twice);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
        {
            const float element = r[i][j], turned = once[j][i], back = twice[i][j];
            EXPECT_EQ(std::memcmp(&turned, &element, sizeof(float)), 0) << "row " << i << ", column " << j;
            EXPECT_EQ(std::memcmp(&back, &element, sizeof(float)), 0) << "row " << i << ", column " << j;
        }
}

// Voice rows into lanes and back, for a full sub-block and a short one
// (whole vectors of 8 of it).
TEST(Transpose, VoiceRowsGoIntoLanesAndBack)
{
    for (int numSamples : { lw::subBlockSize, 13 })
    {
        lw::Signal in;
        const float* rows[lw::maxVoices];
        for (int v = 0; v < lw::maxVoices; ++v)
        {
            for (int s = 0; s < lw::subBlockSize; ++s)
                in.data[v][s] = static_cast<float>(100 * v + s);
            rows[v] = in.data[v];
        }
        alignas(32) float lanes[lw::subBlockSize][lw::maxVoices] = {};
        lw::rowsToLanes(rows, lanes, numSamples);
        for (int s = 0; s < lw::rowLength(numSamples); ++s)
            for (int v = 0; v < lw::maxVoices; ++v)
                EXPECT_EQ(lanes[s][v], static_cast<float>(100 * v + s)) << "sample " << s << ", voice " << v;
        lw::Signal out;
        lw::lanesToSignal(lanes, out, numSamples);
        for (int v = 0; v < lw::maxVoices; ++v)
            for (int s = 0; s < lw::rowLength(numSamples); ++s)
                EXPECT_EQ(out.data[v][s], in.data[v][s]) << "voice " << v << ", sample " << s;
    }
}
} // namespace
