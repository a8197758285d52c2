/*
 * Measures the ladder module against expected numbers: its gain at the cutoff on each low-pass
 * output, self-oscillation at full resonance, what drive does to quiet and loud signals, and the
 * band-pass shape around the cutoff. Each check builds a fresh single-voice harness, sets cutoff,
 * resonance and drive, and then either calls the kit's response or renders and analyses the
 * samples itself. Every test holds a ScopedFlushDenormals for its whole run. Parameterised cases
 * supply an output port or frequency together with the level expected there.
 */
#include "tests/kit/FilterKit.h"
#include "tests/kit/ModuleTestKit.h"

#include "engine/Denormals.h"

#include <gtest/gtest.h>

namespace
{
using lwtest::ModuleHarness;
using lwtest::response;
using lwtest::Samples;
using lwtest::sine;

constexpr float rate = lwtest::filterRate;

// One output port and the level in dB it should give at the cutoff.
struct LadderCase
{
    const char* port;
    double expectedDb;
};

class LadderFilterAtCutoff : public ::testing::TestWithParam<LadderCase>
{
};

// Without resonance each pole gives -3 dB at the cutoff.
TEST_P(LadderFilterAtCutoff, PolesAddUp)
{
    const LadderCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ladder", rate, 1);
    h.setParam("cutoff", 1000.0f);
    h.setParam("reso", 0.0f);
    h.setParam("drive", 0.0f);
    // The output level is divided by the 0.05 input amplitude to get a gain. At -3.01 dB per pole,
    // four poles give -12.04 dB on lp24 and two give -6.02 dB on lp12.
    EXPECT_NEAR(lwtest::toDb(response(h, c.port, 1000.0, 0.05) / 0.05), c.expectedDb, 0.3) << c.port;
}

INSTANTIATE_TEST_SUITE_P(Outputs, LadderFilterAtCutoff, ::testing::Values(LadderCase { "lp24", -12.04 }, LadderCase { "lp12", -6.02 }));

TEST(LadderFilter, FullResonanceOscillatesAtTheCutoff)
{
    lw::ScopedFlushDenormals flush;
    // Each cutoff gets its own harness, so no ringing carries over from the previous one.
    for (float cutoff : { 500.0f, 1000.0f, 3000.0f })
    {
        ModuleHarness h("ladder", rate, 1);
        h.setParam("cutoff", cutoff);
        h.setParam("reso", 1.0f);
        // A single unit sample kicks the loop. After that the input is zero, so anything still
        // sounding a second later is the filter's own oscillation.
        h.setInputFunction("in", 1, [](int, long t) { return t == 0 ? 1.0f : 0.0f; });
        h.render(48000);
        const Samples out = h.render(24000, "lp24");
        EXPECT_GT(lwtest::rms(out), 0.1) << cutoff;
        // Three percent either way: at 1000 Hz the count must land between 970 and 1030 Hz.
        EXPECT_NEAR(lwtest::frequencyByZeroCrossings(out, rate), cutoff, cutoff * 0.03) << cutoff;
    }
    // The same impulse at half resonance has fallen below 1e-4 a second later, so the ringing
    // above depends on the resonance setting.
    ModuleHarness quiet("ladder", rate, 1);
    quiet.setParam("reso", 0.5f);
    quiet.setInputFunction("in", 1, [](int, long t) { return t == 0 ? 1.0f : 0.0f; });
    quiet.render(48000);
    EXPECT_LT(lwtest::peak(quiet.render(4800, "lp24")), 1e-4);
}

TEST(LadderFilter, DriveAddsSaturationButNotGain)
{
    lw::ScopedFlushDenormals flush;
    auto gain = [](float drive, double amplitude)
    {
        ModuleHarness h("ladder", rate, 1);
        h.setParam("cutoff", 1000.0f);
        h.setParam("reso", 0.0f);
        h.setParam("drive", drive);
        // 100 Hz sits well below the 1000 Hz cutoff, so the gain is read in the pass band.
        return response(h, "lp24", 100.0, amplitude, 4800) / amplitude;
    };
    // Drive must not raise the level of a small signal: at 0.01 V, drive 1 and drive 0 agree
    // within 0.01.
    EXPECT_NEAR(gain(1.0f, 0.01), gain(0.0f, 0.01), 0.01);
    // A 5 V signal with full drive must come out at less than half the quiet gain. If the quiet
    // gain is 1.0, the loud one has to stay under 0.5.
    EXPECT_LT(gain(1.0f, 5.0), 0.5 * gain(0.0f, 0.01));
}

// Drive 0 keeps the loop's tanh: a loud input is squashed and grows odd
// harmonics, a quiet one passes cleanly (cutoff wide open, no resonance).
TEST(LadderFilter, DriveZeroStillSaturatesLoudInput)
{
    lw::ScopedFlushDenormals flush;
    struct Result
    {
        double gain, thirdDb;
    };
    auto measure = [](double amplitude)
    {
        ModuleHarness h("ladder", rate, 1);
        // The cutoff is wide open so the 300 Hz third harmonic is not removed by the low-pass
        // itself.
        h.setParam("cutoff", 20000.0f);
        h.setParam("reso", 0.0f);
        h.setParam("drive", 0.0f);
        h.setInputFunction("in", 1, sine(100.0, amplitude));
        h.render(4800);
        const Samples out = h.render(24000, "lp24");
        const double fundamental = lwtest::amplitudeAt(out, rate, 100.0);
        // The third harmonic of 100 Hz is at 300 Hz. Its level is taken relative to the
        // fundamental, in dB.
        return Result { fundamental / amplitude, lwtest::toDb(lwtest::amplitudeAt(out, rate, 300.0) / fundamental) };
    };
    const Result quiet = measure(0.05);
    const Result loud = measure(10.0);
    EXPECT_NEAR(quiet.gain, 1.0, 0.01);
    EXPECT_LT(quiet.thirdDb, -80.0);
    EXPECT_LT(loud.gain, 0.75 * quiet.gain);
    EXPECT_GT(loud.thirdDb, -25.0);
}

struct BandPassCase
{
    double hz;
    double expectedDb;
};

class LadderFilterBandPass : public ::testing::TestWithParam<BandPassCase>
{
};

// Twice the difference of the first two poles: unity at the cutoff, falling
// 6 dB per octave on both sides (2w / (1 + w^2) for w = f / cutoff).
TEST_P(LadderFilterBandPass, PeaksAtTheCutoff)
{
    const BandPassCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ladder", rate, 1);
    h.setParam("cutoff", 1000.0f);
    h.setParam("reso", 0.0f);
    h.setParam("drive", 0.0f);
    // Worked values for a 1000 Hz cutoff: at 500 Hz, w = 0.5 gives 1/1.25 = 0.8, which is -1.94
    // dB. At 250 Hz, 0.5/1.0625 = 0.471, which is -6.55 dB. At 62.5 Hz, 0.125/1.0039 = 0.1245,
    // which is -18.1 dB.
    EXPECT_NEAR(lwtest::toDb(response(h, "bp", c.hz, 0.05) / 0.05), c.expectedDb, 0.3) << c.hz;
}

// The curve is the same for w and 1/w, so 2000 and 4000 Hz expect the same levels as 500 and 250
// Hz.
INSTANTIATE_TEST_SUITE_P(Frequencies, LadderFilterBandPass,
                         ::testing::Values(BandPassCase { 62.5, -18.1 }, BandPassCase { 250.0, -6.55 }, BandPassCase { 500.0, -1.94 },
                                           BandPassCase { 1000.0, 0.0 }, BandPassCase { 2000.0, -1.94 }, BandPassCase { 4000.0, -6.55 }));

TEST(LadderFilter, BandPassIsHighestAtTheCutoff)
{
    lw::ScopedFlushDenormals flush;
    double level[3] = {};
    // A ratio of 1.2 either side gives 2.4/2.44 = 0.984, only 0.14 dB down. That is finer than the
    // 0.3 dB tolerance above, so a strict comparison is what pins the peak to the cutoff.
    const double hz[3] = { 1000.0 / 1.2, 1000.0, 1000.0 * 1.2 };
    for (int i = 0; i < 3; ++i)
    {
        ModuleHarness h("ladder", rate, 1);
        h.setParam("cutoff", 1000.0f);
        h.setParam("reso", 0.0f);
        h.setParam("drive", 0.0f);
        level[i] = response(h, "bp", hz[i], 0.05);
    }
    EXPECT_GT(level[1], level[0]);
    EXPECT_GT(level[1], level[2]);
}
} // namespace
