#include "engine/dsp/Allpass.h"
#include "engine/Signal.h"
#include "kit/ModuleTestKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int delay = 50;
constexpr double sampleRate = 48000.0;

lwtest::Samples diffuse(const std::function<float(int)>& input, int samples)
{
    std::vector<float> line(delay, 0.0f);
    lwtest::Samples out;
    for (int s = 0; s < samples; ++s)
    {
        float signal = input(s);
        lw::allpassStep(signal, line[static_cast<size_t>(s % delay)]);
        out.push_back(signal);
    }
    return out;
}

// An impulse comes out inverted at once, then as echoes one delay apart,
// each half the last: the diffuser's smear.
TEST(Allpass, ImpulseBecomesAnEchoTrainHalvingEachDelay)
{
    const lwtest::Samples out = diffuse([](int s) { return s == 0 ? 1.0f : 0.0f; }, 8 * delay);
    EXPECT_EQ(out[0], -1.0f);
    for (int echo = 1; echo < 8; ++echo)
    {
        const size_t at = static_cast<size_t>(echo * delay);
        EXPECT_EQ(out[at], std::ldexp(1.0f, 1 - echo)) << "echo " << echo;
        EXPECT_EQ(lwtest::peak(out, at - delay + 1, at), 0.0) << "before echo " << echo;
    }
}

// No notches and no peaks beyond a gentle ripple: every frequency passes
// with a gain between 1 (where the delay is whole cycles) and 5/3 (half cycles).
TEST(Allpass, MagnitudeRipplesBetweenOneAndFiveThirds)
{
    const double cycle = sampleRate / delay;
    for (double f : { cycle, 3.0 * cycle, 0.5 * cycle, 2.5 * cycle, 0.25 * cycle, 1.3 * cycle })
    {
        const lwtest::Samples out
            = diffuse([f](int s) { return static_cast<float>(std::sin(2.0 * lw::piOf<double> * f * s / sampleRate)); }, 24000);
        const double gain = lwtest::amplitudeAt(out, sampleRate, f, 4800);
        EXPECT_GT(gain, 0.99) << f << " Hz";
        EXPECT_LT(gain, 5.0 / 3.0 + 0.01) << f << " Hz";
        const double whole = std::fmod(f / cycle, 1.0);
        if (whole == 0.0)
        {
            EXPECT_NEAR(gain, 1.0, 0.01) << f << " Hz";
        }
        if (whole == 0.5)
        {
            EXPECT_NEAR(gain, 5.0 / 3.0, 0.01) << f << " Hz";
        }
    }
}

// A row vector of eight samples of one line steps exactly as eight single samples do.
TEST(Allpass, RowOfSamplesMatchesSingleSamplesToTheBit)
{
    alignas(32) float delayed[8], input[8];
    for (int i = 0; i < 8; ++i)
    {
        delayed[i] = 0.3f * static_cast<float>(i) - 1.1f;
        input[i] = 0.7f - 0.2f * static_cast<float>(i * i);
    }
    lw::RowVector signal = lw::rowVector(input, 0), line = lw::rowVector(delayed, 0);
    lw::allpassStep(signal, line);
    for (int i = 0; i < 8; ++i)
    {
        lw::allpassStep(input[i], delayed[i]);
        EXPECT_EQ(signal[i], input[i]) << "sample " << i;
        EXPECT_EQ(line[i], delayed[i]) << "sample " << i;
    }
}
} // namespace
