/*
 * Checks the state-variable module's outputs against the damping k that its resonance sets. Each
 * test builds a harness, sets cutoff, resonance and drive, and may hold an input at a constant
 * voltage before the kit's response reads the level at one frequency. Parameterised cases pair a
 * resonance setting with the k it should produce.
 */
#include "tests/kit/FilterKit.h"
#include "tests/kit/ModuleTestKit.h"

#include "engine/Denormals.h"

#include <gtest/gtest.h>

namespace
{
using lwtest::ModuleHarness;
using lwtest::response;
using lwtest::sine;

constexpr float rate = lwtest::filterRate;

// Knob position, a constant voltage on the reso input (0 leaves it unpatched), and the expected
// damping.
struct ResoCase
{
    float reso, resoVolts, k;
};

class StateVariableFilterAtCutoff : public ::testing::TestWithParam<ResoCase>
{
};

// At the cutoff low-, band- and high-pass all give 1/k of the input; the notch nothing.
TEST_P(StateVariableFilterAtCutoff, EveryOutputGivesOneOverDamping)
{
    const ResoCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    for (const char* port : { "lp", "bp", "hp" })
    {
        ModuleHarness h("vcf", rate, 1);
        h.setParam("cutoff", 1000.0f);
        h.setParam("reso", c.reso);
        if (c.resoVolts != 0.0f)
            h.setInput("reso", c.resoVolts);
        const double amplitude = 0.1;
        // The tolerance scales with the expected gain: two percent of 1/k.
        EXPECT_NEAR(response(h, port, 1000.0, amplitude) / amplitude, 1.0 / c.k, 0.02 / c.k) << port;
    }
    ModuleHarness notch("vcf", rate, 1);
    notch.setParam("cutoff", 1000.0f);
    notch.setParam("reso", c.reso);
    if (c.resoVolts != 0.0f)
        notch.setInput("reso", c.resoVolts);
    EXPECT_LT(response(notch, "notch", 1000.0, 1.0), 0.01);
}

// The knob maps to k = 2 - 1.97 reso, so 0.3 gives 1.409 and reso 1 gives 0.03. The -10 V case
// brings 0.5 down to k = 2, and +5 V on 0.2 acts as 0.7.
INSTANTIATE_TEST_SUITE_P(Resonances, StateVariableFilterAtCutoff,
                         ::testing::Values(ResoCase { 0.0f, 0.0f, 2.0f }, ResoCase { 0.3f, 0.0f, 2.0f - 1.97f * 0.3f },
                                           ResoCase { 0.8f, 0.0f, 2.0f - 1.97f * 0.8f }, ResoCase { 1.0f, 0.0f, 0.03f },
                                           ResoCase { 0.5f, -10.0f, 2.0f }, ResoCase { 0.2f, 5.0f, 2.0f - 1.97f * 0.7f }));

struct SlopeCase
{
    const char* port;
    double hz;
    double expectedDb;
    double tolerance;
};

class StateVariableFilterSlopes : public ::testing::TestWithParam<SlopeCase>
{
};

// 12 dB per octave outside the pass band, flat inside it (cutoff 500 Hz, no resonance).
TEST_P(StateVariableFilterSlopes, TwelveDecibelsPerOctave)
{
    const SlopeCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vcf", rate, 1);
    h.setParam("cutoff", 500.0f);
    h.setParam("reso", 0.0f);
    // With a unit-amplitude input the measured level is already the gain. 2000 Hz is two octaves
    // above 500 Hz, so 2 × -12 = -24 dB.
    EXPECT_NEAR(lwtest::toDb(response(h, c.port, c.hz, 1.0)), c.expectedDb, c.tolerance) << c.port << " at " << c.hz;
}

INSTANTIATE_TEST_SUITE_P(Slopes, StateVariableFilterSlopes,
                         ::testing::Values(SlopeCase { "lp", 2000.0, -24.0, 1.5 }, SlopeCase { "lp", 50.0, 0.0, 0.3 },
                                           SlopeCase { "hp", 125.0, -24.0, 1.5 }, SlopeCase { "hp", 8000.0, 0.0, 0.5 }));

TEST(StateVariableFilter, UnpatchedIsOneSilentVoice)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vcf", rate, 8);
    for (int v = 0; v < 8; ++v)
        h.setKeyboard(v, 0.5f * v, true);
    h.render(256);
    for (const char* port : { "lp", "bp", "hp", "notch" })
    {
        EXPECT_EQ(h.outputVoices(port), 1) << port;
        EXPECT_EQ(lwtest::peak(h.output(port)), 0.0) << port;
    }
}

TEST(StateVariableFilter, CutoffInputClampsToEightHertz)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vcf", rate, 1);
    h.setParam("cutoff", 20.0f);
    h.setParam("cvdepth", 1.0f);
    h.setParam("reso", 0.0f);
    // With cvdepth 1, -10 V takes the 20 Hz cutoff ten octaves down, to 20/1024 ≈ 0.02 Hz. The
    // cutoff is clamped at 8 Hz instead, so the band-pass gives 1/k = 0.5 there.
    h.setInput("cutoff", -10.0f);
    h.setInputFunction("in", 1, sine(8.0, 1.0));
    // The first two seconds let the 8 Hz response settle; only the last render's output is
    // measured.
    h.render(96000);
    h.render(96000);
    EXPECT_NEAR(lwtest::amplitudeAt(h.output("bp"), rate, 8.0), 0.5, 0.02); // 1/k at the cutoff
}

TEST(StateVariableFilter, DriveSaturatesOnlyWhenRaised)
{
    lw::ScopedFlushDenormals flush;
    auto gain = [](float drive, double amplitude)
    {
        ModuleHarness h("vcf", rate, 1);
        // The cutoff is wide open so a 100 Hz tone sits in the pass band and only the drive stage
        // shapes it.
        h.setParam("cutoff", 20000.0f);
        h.setParam("reso", 0.0f);
        h.setParam("drive", drive);
        return response(h, "lp", 100.0, amplitude, 4800) / amplitude;
    };
    EXPECT_NEAR(gain(0.0f, 5.0), gain(0.0f, 0.05), 1e-3); // linear
    EXPECT_NEAR(gain(1.0f, 0.005), 10.0, 0.2);            // small signals gain tanh(10 x) / tanh(10)
    EXPECT_LT(gain(1.0f, 5.0), 1.5);                      // large ones saturate
}
} // namespace
