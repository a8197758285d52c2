/*
 * Checks the state-variable filter step by feeding sines through it one sample at a time and
 * measuring the level each of its three outputs settles to. The low-pass and band-pass come from
 * the step itself, and the high-pass is derived afterwards from the input and those two outputs.
 * The Butterworth damping is checked against the known −3 dB point and 12 dB per octave slope,
 * smaller damping against the resonance peak it should produce, and the eight-lane row form
 * against eight scalar filters, bit for bit.
 */
#include "engine/dsp/StateVariableStep.h"
#include "engine/Signal.h"
#include "kit/ModuleTestKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
// √2 is a Q of about 0.707, which gives the flat Butterworth response.
constexpr float butterworth = 1.41421356f; // k = 1 / Q

struct Outputs
{
    lwtest::Samples low, band, high;
};

// A sine of `frequency` through the filter at `cutoff`, one sample at a time.
Outputs filterSine(double frequency, double cutoff, float k)
{
    // Half the angular cutoff: for 1 kHz at 48 kHz this is π/48 ≈ 0.0654; its sine and cosine are
    // what the coefficients are built from.
    const float w = static_cast<float>(lw::piOf<double> * cutoff / sampleRate);
    float a1, a2, a3;
    lw::stateVariableCoefficients(std::sin(w), std::cos(w), k, a1, a2, a3);
    // The state starts at zero, so the first samples hold a transient; gainDb measures only from
    // sample 4800 (0.1 s) on.
    float s1 = 0.0f, s2 = 0.0f;
    Outputs out;
    for (int s = 0; s < 48000; ++s)
    {
        const float x = static_cast<float>(std::sin(2.0 * lw::piOf<double> * frequency * s / sampleRate));
        float band, low;
        lw::stateVariableStep(x, a1, a2, a3, s1, s2, band, low);
        out.low.push_back(low);
        out.band.push_back(band);
        // The high-pass needs no state of its own, only this sample's input, band and low.
        out.high.push_back(lw::stateVariableHighPass(x, k, band, low));
    }
    return out;
}

double gainDb(const lwtest::Samples& s, double frequency)
{
    // Skipping the first 4800 of 48000 samples lets the filter settle before the amplitude is
    // measured.
    return lwtest::toDb(lwtest::amplitudeAt(s, sampleRate, frequency, 4800));
}

// A Butterworth low-pass at 1 kHz: flat below, 3 dB down at the cutoff, then
// 12 dB per octave; the high-pass mirrors it; the band-pass peaks at the cutoff.
TEST(StateVariableStep, PassesAndCutsAtTwelveDecibelsPerOctave)
{
    const double cutoff = 1000.0;
    const Outputs below = filterSine(62.5, cutoff, butterworth);
    const Outputs at = filterSine(cutoff, cutoff, butterworth);
    const Outputs above = filterSine(4000.0, cutoff, butterworth);
    const Outputs farAbove = filterSine(8000.0, cutoff, butterworth);

    // 62.5 Hz is four octaves below the cutoff, 4 kHz two octaves above (2 × 12 = 24 dB down), and
    // 8 kHz one octave further (12 dB more).
    EXPECT_NEAR(gainDb(below.low, 62.5), 0.0, 0.05);
    EXPECT_NEAR(gainDb(at.low, cutoff), -3.01, 0.1);
    EXPECT_NEAR(gainDb(above.low, 4000.0), -24.0, 1.5);
    EXPECT_NEAR(gainDb(above.low, 4000.0) - gainDb(farAbove.low, 8000.0), 12.0, 2.0);

    EXPECT_NEAR(gainDb(farAbove.high, 8000.0), 0.0, 0.05);
    EXPECT_NEAR(gainDb(at.high, cutoff), -3.01, 0.1);
    // Four octaves below the cutoff at 12 dB each gives −48 dB.
    EXPECT_NEAR(gainDb(below.high, 62.5), -48.0, 1.5);

    // At the cutoff the band-pass gain is 1/k: 1/1.414 ≈ 0.707, about −3.01 dB.
    EXPECT_NEAR(gainDb(at.band, cutoff), lwtest::toDb(1.0 / butterworth), 0.1);
    EXPECT_LT(gainDb(below.band, 62.5), -20.0);
    EXPECT_LT(gainDb(farAbove.band, 8000.0), -15.0);
}

// Less damping rings at the cutoff: the resonance peak rises as k falls.
TEST(StateVariableStep, ResonancePeaksAtTheCutoff)
{
    const double cutoff = 2000.0;
    for (float k : { 0.5f, 0.1f })
    {
        const Outputs at = filterSine(cutoff, cutoff, k);
        // At the cutoff the low-pass gain is 1/k: k = 0.5 gives +6.02 dB, k = 0.1 gives +20 dB.
        EXPECT_NEAR(gainDb(at.low, cutoff), lwtest::toDb(1.0 / k), 0.2) << "k " << k;
        // Two octaves below the cutoff, the gain stays under 1 dB even with strong resonance.
        EXPECT_LT(gainDb(filterSine(cutoff / 4.0, cutoff, k).low, cutoff / 4.0), 1.0) << "k " << k;
    }
}

// A row of eight lanes, each with its own cutoff and damping, steps exactly
// as eight single filters do.
TEST(StateVariableStep, RowOfLanesMatchesSingleSamplesToTheBit)
{
    // Aligned to 32 bytes, the width of eight floats, as rowVector loads them.
    alignas(32) float sin[8], cos[8], k[8], a1[8], a2[8], a3[8];
    for (int v = 0; v < 8; ++v)
    {
        // Each lane has a different cutoff, 100·(v+1)² Hz (100 Hz up to 6400 Hz), and a different
        // damping, from 0.1 to 1.5.
        const float w = static_cast<float>(lw::piOf<double> * (100.0 * (v + 1) * (v + 1)) / sampleRate);
        sin[v] = std::sin(w);
        cos[v] = std::cos(w);
        k[v] = 0.1f + 0.2f * static_cast<float>(v);
    }
    lw::RowVector la1, la2, la3;
    lw::stateVariableCoefficients(lw::rowVector(sin, 0), lw::rowVector(cos, 0), lw::rowVector(k, 0), la1, la2, la3);
    lw::RowVector s1 {}, s2 {}, band, low;
    // Each scalar filter keeps its own pair of state values.
    float single[8][2] = {};
    for (int v = 0; v < 8; ++v)
    {
        lw::stateVariableCoefficients(sin[v], cos[v], k[v], a1[v], a2[v], a3[v]);
        // The coefficients must match exactly, or the stepping could not match to the bit.
        EXPECT_EQ(la1[v], a1[v]);
        EXPECT_EQ(la2[v], a2[v]);
        EXPECT_EQ(la3[v], a3[v]);
    }
    for (int s = 0; s < 2000; ++s)
    {
        alignas(32) float x[8];
        for (int v = 0; v < 8; ++v)
            x[v] = static_cast<float>(std::sin(0.01 * s * (v + 1)) + (s == 0 ? 1.0 : 0.0));
        lw::stateVariableStep(lw::rowVector(x, 0), la1, la2, la3, s1, s2, band, low);
        for (int v = 0; v < 8; ++v)
        {
            float singleBand, singleLow;
            lw::stateVariableStep(x[v], a1[v], a2[v], a3[v], single[v][0], single[v][1], singleBand, singleLow);
            // ASSERT stops at the first mismatch, because once the state differs every later
            // sample differs too.
            ASSERT_EQ(band[v], singleBand) << "lane " << v << ", sample " << s;
            ASSERT_EQ(low[v], singleLow) << "lane " << v << ", sample " << s;
        }
    }
}
} // namespace
