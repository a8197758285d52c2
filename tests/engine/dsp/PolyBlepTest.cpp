#include "engine/dsp/PolyBlep.h"
#include "kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double fundamental = 2500.0;

// A saw at `fundamental`, with or without its jumps corrected.
lwtest::Samples saw(bool corrected)
{
    const float dt = static_cast<float>(fundamental / sampleRate);
    lwtest::Samples out;
    double phase = 0.0;
    for (int s = 0; s < 48000; ++s)
    {
        const float t = static_cast<float>(phase);
        out.push_back(2.0f * t - 1.0f - (corrected ? lw::stepCorrection(t, dt, 1.0f / dt) : 0.0f));
        phase += fundamental / sampleRate;
        phase -= std::floor(phase);
    }
    return out;
}

// Harmonics above Nyquist fold back between the real ones; corrected jumps
// keep the harmonics a listener should hear and take most of the folded ones away.
TEST(PolyBlep, CorrectedSawKeepsItsHarmonicsAndLosesItsAliases)
{
    const lwtest::Samples naive = saw(false), blep = saw(true);
    for (int k = 1; k <= 3; ++k)
    {
        const double expected = lwtest::amplitudeAt(naive, sampleRate, k * fundamental, 480);
        EXPECT_NEAR(lwtest::amplitudeAt(blep, sampleRate, k * fundamental, 480), expected, 0.1 * expected) << "harmonic " << k;
    }
    double naiveAliases = 0.0, blepAliases = 0.0;
    // Harmonics 12 to 19 fold to 18 kHz down to 500 Hz.
    for (int k = 12; k <= 19; ++k)
    {
        const double folded = sampleRate - k * fundamental;
        const double a = lwtest::amplitudeAt(naive, sampleRate, folded, 480);
        const double b = lwtest::amplitudeAt(blep, sampleRate, folded, 480);
        EXPECT_LT(b, a) << "harmonic " << k << " at " << folded << " Hz";
        naiveAliases += a * a;
        blepAliases += b * b;
    }
    EXPECT_LT(lwtest::toDb(std::sqrt(blepAliases / naiveAliases)), -10.0);
    // Folded to below the fundamental, aliasing is worst to the ear; there the cut is deepest.
    EXPECT_LT(lwtest::amplitudeAt(blep, sampleRate, 500.0, 480), 0.1 * lwtest::amplitudeAt(naive, sampleRate, 500.0, 480));
}

// The correction rounds the step off over one sample each side of the wrap:
// zero elsewhere, and the mirrored form agrees with it within a rounding.
TEST(PolyBlep, CorrectionOnlyNextToTheWrapAndMirroredFormAgrees)
{
    for (float dt : { 0.001f, 0.05f, 0.3f, 0.49f })
        for (int i = 0; i < 1000; ++i)
        {
            const float t = static_cast<float>(i) / 1000.0f;
            const float c = lw::stepCorrection(t, dt, 1.0f / dt);
            if (t >= dt && t <= 1.0f - dt)
                EXPECT_EQ(c, 0.0f) << "dt " << dt << ", t " << t;
            else
                EXPECT_GT(std::abs(c), 0.0f) << "dt " << dt << ", t " << t;
            EXPECT_NEAR(lw::mirroredStepCorrection(t, dt, 1.0f / dt), c, 1e-5f) << "dt " << dt << ", t " << t;
        }
    // The saw's jump of 2 split evenly either side of the wrap.
    EXPECT_EQ(lw::stepCorrection(0.0f, 0.1f, 10.0f), -1.0f);
}
} // namespace
