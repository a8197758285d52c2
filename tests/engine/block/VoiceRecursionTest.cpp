#include "engine/block/VoiceRecursion.h"

#include <gtest/gtest.h>

namespace
{
// Every voice count takes the serial or the lane path; both must give each
// voice its own running state, and states above the voice count must keep
// their values, to resume when the count grows.
TEST(VoiceRecursion, EachVoiceRunsItsOwnStateOnBothPaths)
{
    for (int voices = 1; voices <= lw::maxVoices; ++voices)
        for (int numSamples : { 1, 7, 16, 29, lw::subBlockSize })
        {
            SCOPED_TRACE(::testing::Message() << voices << " voices, " << numSamples << " samples");
            alignas(32) float rows[lw::maxVoices][lw::subBlockSize] = {};
            const float* in[lw::maxVoices];
            for (int v = 0; v < lw::maxVoices; ++v)
            {
                for (int s = 0; s < lw::subBlockSize; ++s)
                    rows[v][s] = static_cast<float>((v + 1) * (s % 5 == 0 ? -1 : 1));
                in[v] = v < voices ? rows[v] : lw::silentRow();
            }
            double states[lw::maxVoices];
            for (int v = 0; v < lw::maxVoices; ++v)
                states[v] = 100.0 * v;
            lw::Signal out;
            out.voices = voices;
            // A leaky sum with a select in it, as the followers have.
            lw::runVoices(in, out, states, voices, numSamples,
                          [](double& state, float x)
                          {
                              state = x > 0.0f ? state * 0.5 + x : state - x;
                              return static_cast<float>(state);
                          });
            for (int v = 0; v < lw::maxVoices; ++v)
            {
                double expected = 100.0 * v;
                if (v >= voices)
                {
                    EXPECT_EQ(states[v], expected) << "voice " << v;
                    continue;
                }
                for (int s = 0; s < numSamples; ++s)
                {
                    const float x = rows[v][s];
                    expected = x > 0.0f ? expected * 0.5 + x : expected - x;
                    ASSERT_EQ(out.data[v][s], static_cast<float>(expected)) << "voice " << v << " sample " << s;
                }
                EXPECT_EQ(states[v], expected) << "voice " << v;
            }
        }
}
} // namespace
