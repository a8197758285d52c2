#include "engine/dsp/LadderStep.h"
#include "kit/ModuleTestKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace
{
constexpr double sampleRate = 48000.0;

// The ladder's own output (fourth stage) for `input`, cutoff in Hz, feedback k.
lwtest::Samples ladder(double cutoff, float k, const std::function<float(int)>& input, int samples = 48000)
{
    const float w = static_cast<float>(lw::piOf<double> * cutoff / sampleRate);
    const lw::LadderCoefficients c = lw::ladderCoefficients(std::sin(w), std::cos(w), k);
    // The loop's known input part: the input over 1 + k G^4.
    const float inGain = 1.0f - c.kd * (c.g * c.g) * (c.g * c.g);
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    lwtest::Samples out;
    for (int s = 0; s < samples; ++s)
    {
        float y0, y1, y3;
        lw::ladderStep(inGain * input(s), c.g, c.kd, s0, s1, s2, s3, y0, y1, y3);
        out.push_back(y3);
    }
    return out;
}

std::function<float(int)> sine(double frequency, float amplitude)
{
    return [=](int s) { return amplitude * static_cast<float>(std::sin(2.0 * lw::piOf<double> * frequency * s / sampleRate)); };
}

// Gain in dB of a bilinear (prewarped) four-pole ladder with feedback k.
double expectedDb(double frequency, double cutoff, double k)
{
    const std::complex<double> pole = 1.0
                                      / std::complex<double>(1.0, std::tan(lw::piOf<double> * frequency / sampleRate)
                                                                      / std::tan(lw::piOf<double> * cutoff / sampleRate));
    const std::complex<double> four = pole * pole * pole * pole;
    return lwtest::toDb(std::abs(four / (1.0 + k * four)));
}

// Quiet enough that the loop's saturation stays out of the way: the low-pass
// falls at 24 dB per octave, and feedback lifts the cutoff over the pass band.
TEST(LadderStep, QuietSignalsFollowTheFourPoleResponse)
{
    const double cutoff = 1000.0;
    for (float k : { 0.0f, 3.0f })
        for (double f : { 62.5, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 })
        {
            const lwtest::Samples out = ladder(cutoff, k, sine(f, 0.01f));
            const double db = lwtest::toDb(lwtest::amplitudeAt(out, sampleRate, f, 9600) / 0.01);
            EXPECT_NEAR(db, expectedDb(f, cutoff, k), 0.2) << "k " << k << ", " << f << " Hz";
        }
    EXPECT_NEAR(expectedDb(1000.0, 1000.0, 3.0) - expectedDb(62.5, 1000.0, 3.0), 12.0, 0.1);
}

// Past full feedback the loop oscillates at its cutoff, and the saturation
// holds it, as loud input too, near unit level.
TEST(LadderStep, SelfOscillatesAtTheCutoffAndStaysBounded)
{
    for (double cutoff : { 440.0, 2000.0 })
    {
        const lwtest::Samples ring = ladder(
            cutoff, 4.08f, [](int s) { return s == 0 ? 1.0f : 0.0f; }, 96000);
        EXPECT_NEAR(lwtest::frequencyByZeroCrossings(ring, sampleRate, 48000), cutoff, cutoff * 0.01) << cutoff << " Hz";
        // It neither dies away nor grows: the second half second as loud as the first.
        const double level = lwtest::peak(ring, 48000, 72000);
        EXPECT_GT(level, 0.02) << cutoff << " Hz";
        EXPECT_NEAR(lwtest::peak(ring, 72000), level, 0.02 * level) << cutoff << " Hz";
        EXPECT_LT(lwtest::peak(ring), 1.5) << cutoff << " Hz";
    }
    const lwtest::Samples loud = ladder(1000.0, 0.0f, sine(100.0, 100.0f));
    EXPECT_LT(lwtest::peak(loud), 1.5);
    EXPECT_GT(lwtest::peak(loud), 0.9);
}
} // namespace
