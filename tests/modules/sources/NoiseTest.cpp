/*
 * Renders the "noise" module through ModuleHarness at 48 kHz. The tests check how many voices the
 * white, pink and brown outputs carry in mono and per-voice mode, how the level parameter bounds
 * the signal, and the spectral slope of each colour. Each test sets up ScopedFlushDenormals before
 * rendering.
 */
#include "tests/kit/ModuleTestKit.h"

#include "engine/Denormals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

constexpr float rate = 48000.0f;

TEST(Noise, MonoWritesOneVoicePerVoiceModeTheKeyboardCount)
{
    lw::ScopedFlushDenormals flush;
    // With "poly" left at its default 0, each output carries a single voice even though the
    // harness is set up with 8.
    ModuleHarness mono("noise", rate, 8);
    mono.render(64);
    for (const char* port : { "white", "pink", "brown" })
        EXPECT_EQ(mono.outputVoices(port), 1) << port;

    ModuleHarness poly("noise", rate, 8);
    poly.setParam("poly", 1);
    poly.render(256);
    for (const char* port : { "white", "pink", "brown" })
    {
        EXPECT_EQ(poly.outputVoices(port), 8) << port;
        // Checking the first pair and the last pair of voices shows that each voice gets its own
        // noise rather than a copy.
        EXPECT_NE(poly.output(port, 0), poly.output(port, 1)) << port;
        EXPECT_NE(poly.output(port, 6), poly.output(port, 7)) << port;
    }
}

TEST(Noise, LevelsAndBounds)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness silent("noise", rate, 1);
    silent.setParam("level", 0.0f);
    silent.render(4800);
    for (const char* port : { "white", "pink", "brown" })
        EXPECT_EQ(lwtest::peak(silent.output(port)), 0.0) << port;

    ModuleHarness full("noise", rate, 1);
    // 96000 samples, two seconds, is long enough for the RMS to settle within 0.05 of 5/√3 ≈ 2.887
    // V.
    const Samples white = full.render(96000, "white");
    EXPECT_LE(lwtest::peak(white), 5.0);
    EXPECT_NEAR(lwtest::rms(white), 5.0 / std::sqrt(3.0), 0.05); // uniform over ±5 V

    ModuleHarness half("noise", rate, 1);
    half.setParam("level", 0.5f);
    // Ten seconds of brown noise at level 0.5 must stay within ±2.5 V while still carrying signal.
    const Samples brown = half.render(480000, "brown");
    EXPECT_LE(lwtest::peak(brown), 2.5);
    EXPECT_GT(lwtest::rms(brown), 0.1);
}

// One colour and its expected level change from 200 Hz to 3200 Hz, which is 16 times higher, or
// four octaves.
struct SlopeCase
{
    const char* port;
    double dbOverFourOctaves;
};

class NoiseColour : public ::testing::TestWithParam<SlopeCase>
{
};

// White is flat, pink falls 3 dB and brown 6 dB per octave (in power): compare
// the averaged spectrum at 200 Hz and 3200 Hz.
TEST_P(NoiseColour, SpectrumFallsWithItsSlope)
{
    const SlopeCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("noise", rate, 1);
    // The amplitudes are summed over 96 frames of 4096 samples, and only the ratio of the two sums
    // is tested. This averages out the scatter of single noise frames.
    double low = 0.0, high = 0.0;
    for (int frame = 0; frame < 96; ++frame)
    {
        const Samples s = h.render(4096, c.port);
        low += lwtest::amplitudeAt(s, rate, 200.0);
        high += lwtest::amplitudeAt(s, rate, 3200.0);
    }
    // Pink: -3 dB × 4 octaves = -12 dB, and brown gives -24 dB, each within 2 dB.
    EXPECT_NEAR(lwtest::toDb(high / low), c.dbOverFourOctaves, 2.0) << c.port;
}

INSTANTIATE_TEST_SUITE_P(Colours, NoiseColour,
                         ::testing::Values(SlopeCase { "white", 0.0 }, SlopeCase { "pink", -12.0 }, SlopeCase { "brown", -24.0 }));
} // namespace
