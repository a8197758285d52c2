/*
 * Tests the "vcf" multimode and "ladder" filter modules through the harness, along with the cutoff
 * law helpers. Most tests feed a sine to "in", let the filter settle, then measure the amplitude
 * at that frequency on one output. The result is compared with closed-form gains: 1/k at the
 * cutoff, -3 dB per ladder pole, 12 dB per octave slopes and the ladder band-pass curve. Others
 * check keytracking, cutoff clamping, bit-exact agreement of the vector and scalar angle paths,
 * drive saturation, recovery from NaN input and self-oscillation. Each test keeps denormals
 * flushed for its scope.
 */
#include "tests/kit/ModuleTestKit.h"

#include "engine/Denormals.h"
#include "engine/modules/filters/Cutoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

constexpr float rate = 48000.0f;

std::function<float(int, long)> sine(double hz, double amplitude)
{
    // The voice index is ignored, so every voice gets the same sine; t is the sample count since
    // the harness started.
    return [hz, amplitude](int, long t) { return static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * t / rate)); };
}

// Steady-state amplitude of `port` at `hz` for a sine of `amplitude` volts at "in".
double response(ModuleHarness& h, const char* port, double hz, double amplitude, long settle = 24000)
{
    // The settle render lets the filter's transient die out, so the 24000-sample measurement (half
    // a second at 48 kHz) sees only the steady state.
    h.setInputFunction("in", 1, sine(hz, amplitude));
    h.render(settle);
    const Samples out = h.render(24000, port);
    return lwtest::amplitudeAt(out, rate, hz);
}

struct ResoCase
{
    // reso is the knob, resoVolts the volts on the reso input (0 leaves it unpatched), k the
    // damping the test expects.
    float reso, resoVolts, k;
};

class MultimodeAtCutoff : public ::testing::TestWithParam<ResoCase>
{
};

// At the cutoff low-, band- and high-pass all give 1/k of the input; the notch nothing.
TEST_P(MultimodeAtCutoff, EveryOutputGivesOneOverDamping)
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
        // Tolerance scales with 1/k, a 2% relative error; at reso 1 the expected gain is 1 / 0.03,
        // about 33.
        EXPECT_NEAR(response(h, port, 1000.0, amplitude) / amplitude, 1.0 / c.k, 0.02 / c.k) << port;
    }
    ModuleHarness notch("vcf", rate, 1);
    notch.setParam("cutoff", 1000.0f);
    notch.setParam("reso", c.reso);
    if (c.resoVolts != 0.0f)
        notch.setInput("reso", c.resoVolts);
    // The notch is driven at a full volt, so 0.01 is 40 dB down.
    EXPECT_LT(response(notch, "notch", 1000.0, 1.0), 0.01);
}

// k = 2 - 1.97 * reso, so reso 1 gives 0.03. The last two cases treat a volt as a tenth of the
// knob: 0.2 + 0.5 gives 0.7, while 0.5 - 1.0 still expects k = 2, no resonance.
INSTANTIATE_TEST_SUITE_P(Resonances, MultimodeAtCutoff,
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

class MultimodeSlopes : public ::testing::TestWithParam<SlopeCase>
{
};

// 12 dB per octave outside the pass band, flat inside it (cutoff 500 Hz, no resonance).
TEST_P(MultimodeSlopes, TwelveDecibelsPerOctave)
{
    const SlopeCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vcf", rate, 1);
    h.setParam("cutoff", 500.0f);
    h.setParam("reso", 0.0f);
    EXPECT_NEAR(lwtest::toDb(response(h, c.port, c.hz, 1.0)), c.expectedDb, c.tolerance) << c.port << " at " << c.hz;
}

// 2000 Hz is two octaves above the 500 Hz cutoff, so -24 dB; 125 Hz is two octaves below it for
// the high-pass; 50 Hz and 8 kHz lie well inside the pass bands.
INSTANTIATE_TEST_SUITE_P(Slopes, MultimodeSlopes,
                         ::testing::Values(SlopeCase { "lp", 2000.0, -24.0, 1.5 }, SlopeCase { "lp", 50.0, 0.0, 0.3 },
                                           SlopeCase { "hp", 125.0, -24.0, 1.5 }, SlopeCase { "hp", 8000.0, 0.0, 0.5 }));

TEST(Multimode, UnpatchedIsOneSilentVoice)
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

class KeyTracking : public ::testing::TestWithParam<const char*>
{
};

// Keytrack 0.5: half an octave per octave of the played note, with the keyboard's voice count.
TEST_P(KeyTracking, CutoffFollowsThePlayedNote)
{
    const std::string type = GetParam();
    const bool ladder = type == "ladder";
    lw::ScopedFlushDenormals flush;
    ModuleHarness h(type, rate, 4);
    h.setParam("cutoff", 1000.0f);
    h.setParam("keytrack", 0.5f);
    h.setParam("reso", 0.0f);
    h.setParam("drive", 0.0f);
    // With keytrack 0.5, 2 V raises the cutoff one octave (1000 to 2000 Hz) and -2 V lowers it
    // one; 0 V keeps 1000 Hz.
    const float pitches[] = { 0.0f, 2.0f, -2.0f, 1.0f };
    for (int v = 0; v < 4; ++v)
        h.setKeyboard(v, pitches[v], true);
    // Each voice gets a sine at its expected cutoff.
    h.setInputFunction("in", 2,
                       [](int v, long t)
                       {
                           // Only two input voices are sent; voice 0 plays at 1000 Hz and voice 1
                           // at 2000 Hz, each at its voice's tracked cutoff.
                           const double hz = v == 0 ? 1000.0 : 2000.0;
                           return static_cast<float>(0.05 * std::sin(2.0 * M_PI * hz * t / rate));
                       });
    h.render(24000);
    h.render(24000);
    // Four voices come out, following the keyboard rather than the two-voice input.
    EXPECT_EQ(h.outputVoices(ladder ? "lp24" : "lp"), 4);
    for (int v = 0; v < 2; ++v)
    {
        const double hz = v == 0 ? 1000.0 : 2000.0;
        if (ladder) // four poles at the cutoff: -12 dB
            EXPECT_NEAR(lwtest::toDb(lwtest::amplitudeAt(h.output("lp24", v), rate, hz) / 0.05), -12.04, 0.3) << v;
        else // low- and high-pass meet at the cutoff
            EXPECT_NEAR(lwtest::amplitudeAt(h.output("lp", v), rate, hz) / lwtest::amplitudeAt(h.output("hp", v), rate, hz), 1.0, 0.02)
                << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, KeyTracking, ::testing::Values("vcf", "ladder"));

TEST(CutoffLaw, ClampsBetweenEightHertzAndNearNyquist)
{
    // 20 Hz moved down 10 octaves is about 0.02 Hz, so the result clamps to the 8 Hz floor.
    EXPECT_FLOAT_EQ(lw::cutoffFrequency(20.0f, -10.0f, 1.0f, 0.0f, 0.0f, 48000.0f), 8.0f);
    // 20000 Hz raised an octave is 40000, clamped to 0.48 * 44100 = 21168.
    EXPECT_FLOAT_EQ(lw::cutoffFrequency(20000.0f, 1.0f, 1.0f, 0.0f, 0.0f, 44100.0f), 21168.0f);
    EXPECT_NEAR(lw::cutoffFrequency(1000.0f, 1.0f, 0.5f, 2.0f, 0.25f, 48000.0f), 2000.0f, 0.01f);
}

// The voice lanes form their angles on whole vectors: each lane must carry the
// scalar chain's bits, at the limits (NaN, infinities, the ends of exp2's
// range, 8 Hz, near Nyquist) as in between.
TEST(CutoffLaw, LaneAnglesCarryTheScalarBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> octaves
        = { nan, inf, -inf, -1000.0f, -126.5f, -126.0f, -125.5f, -3.3f, -0.0f, 0.0f, 4.5f, 14.7f, 125.5f, 126.0f, 127.0f };
    for (int i = 0; i <= 8000; ++i)
        octaves.push_back(-20.0f + 0.005f * static_cast<float>(i));
    // Padding with 1.0 fills the last vector, so every lane holds a real value.
    while (octaves.size() % lw::maxVoices != 0)
        octaves.push_back(1.0f);
    for (const float sampleRate : { 44100.0f, 96000.0f })
        for (const float base : { 20.0f, 700.0f, 20000.0f })
            for (size_t first = 0; first < octaves.size(); first += lw::maxVoices)
            {
                // The 32-byte alignment suits whole-vector loads and stores on the rows.
                alignas(32) float in[lw::maxVoices], out[lw::maxVoices];
                std::copy(octaves.begin() + static_cast<long>(first), octaves.begin() + static_cast<long>(first) + lw::maxVoices, in);
                lw::prewarpedAngles(base, lw::rowVector(in, 0), sampleRate, 1.0f / sampleRate, lw::rowVector(out, 0));
                for (int v = 0; v < lw::maxVoices; ++v)
                {
                    const float expected = lw::prewarpedAngle(lw::cutoffFrequencyAt(base, in[v], sampleRate), 1.0f / sampleRate);
                    // memcmp compares bits, so NaN results must match too, which == would reject.
                    ASSERT_EQ(std::memcmp(&out[v], &expected, sizeof(float)), 0) << in[v] << " " << base << " " << sampleRate;
                }
            }
}

// The filters' coefficients need only the ratio of the scaled pair: it must be
// tan of the angle from 8 Hz at 96 kHz up to the highest cutoff, with both
// parts positive so no coefficient changes sign.
TEST(CutoffLaw, ScaledAngleGivesTheTangentUpToTheHighestCutoff)
{
    double worst = 0.0;
    for (int i = 0; i <= 20000; ++i)
    {
        // w runs from 8 Hz at 96 kHz (pi * 8 / 96000) up to 0.48 pi, the angle of the highest
        // cutoff.
        const float w = static_cast<float>(M_PI * 8.0 / 96000.0 + i * (0.48 * M_PI - M_PI * 8.0 / 96000.0) / 20000.0);
        const lw::CutoffAngle a = lw::scaledCutoffAngle(w);
        ASSERT_GT(a.sin, 0.0f) << w;
        ASSERT_GT(a.cos, 0.0f) << w;
        worst = std::max(worst, std::abs(static_cast<double>(a.sin) / a.cos / std::tan(static_cast<double>(w)) - 1.0));
    }
    EXPECT_LT(worst, 2e-6);
}

TEST(Multimode, CutoffInputClampsToEightHertz)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vcf", rate, 1);
    h.setParam("cutoff", 20.0f);
    h.setParam("cvdepth", 1.0f);
    h.setParam("reso", 0.0f);
    // -10 V at depth 1 takes the 20 Hz base far below 8 Hz, so the cutoff sits at the floor.
    h.setInput("cutoff", -10.0f);
    h.setInputFunction("in", 1, sine(8.0, 1.0));
    h.render(96000);
    // An 8 Hz filter settles slowly: one full second is rendered before the measured one.
    h.render(96000);
    // With no resonance k = 2, so a 1 V sine gives 0.5 at the cutoff.
    EXPECT_NEAR(lwtest::amplitudeAt(h.output("bp"), rate, 8.0), 0.5, 0.02); // 1/k at the cutoff
}

TEST(Multimode, DriveSaturatesOnlyWhenRaised)
{
    lw::ScopedFlushDenormals flush;
    auto gain = [](float drive, double amplitude)
    {
        ModuleHarness h("vcf", rate, 1);
        // Cutoff at 20000 Hz keeps the 100 Hz test tone in the pass band, so only drive changes
        // its gain.
        h.setParam("cutoff", 20000.0f);
        h.setParam("reso", 0.0f);
        h.setParam("drive", drive);
        return response(h, "lp", 100.0, amplitude, 4800) / amplitude;
    };
    EXPECT_NEAR(gain(0.0f, 5.0), gain(0.0f, 0.05), 1e-3); // linear
    EXPECT_NEAR(gain(1.0f, 0.005), 10.0, 0.2);            // small signals gain tanh(10 x) / tanh(10)
    EXPECT_LT(gain(1.0f, 5.0), 1.5);                      // large ones saturate
}

class NonFiniteInput : public ::testing::TestWithParam<const char*>
{
};

TEST_P(NonFiniteInput, PoisonedSubBlockThenRecovers)
{
    const std::string type = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h(type, rate, 1);
    h.setParam("cutoff", 1000.0f);
    h.setInputFunction("in", 1,
                       [](int, long t) { return t < 32 ? std::nanf("") : static_cast<float>(std::sin(2.0 * M_PI * 200.0 * t / rate)); });
    const char* port = type == "ladder" ? "lp24" : "lp";
    // The poisoned block must show up in the output; the filter does not hide it.
    EXPECT_FALSE(lwtest::allFinite(h.render(32, port)));
    const Samples after = h.render(9600, port);
    EXPECT_TRUE(lwtest::allFinite(after));
    // An unharmed sine has an RMS of about 0.707, so 0.3 shows the filter passes sound again
    // rather than staying silent.
    EXPECT_GT(lwtest::rms(after, 4800), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Types, NonFiniteInput, ::testing::Values("vcf", "ladder"));

struct LadderCase
{
    const char* port;
    double expectedDb;
};

class LadderAtCutoff : public ::testing::TestWithParam<LadderCase>
{
};

// Without resonance each pole gives -3 dB at the cutoff.
TEST_P(LadderAtCutoff, PolesAddUp)
{
    const LadderCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ladder", rate, 1);
    h.setParam("cutoff", 1000.0f);
    h.setParam("reso", 0.0f);
    h.setParam("drive", 0.0f);
    EXPECT_NEAR(lwtest::toDb(response(h, c.port, 1000.0, 0.05) / 0.05), c.expectedDb, 0.3) << c.port;
}

// Two poles at the cutoff give 2 * -3.01 = -6.02 dB.
INSTANTIATE_TEST_SUITE_P(Outputs, LadderAtCutoff, ::testing::Values(LadderCase { "lp24", -12.04 }, LadderCase { "lp12", -6.02 }));

TEST(Ladder, FullResonanceOscillatesAtTheCutoff)
{
    lw::ScopedFlushDenormals flush;
    for (float cutoff : { 500.0f, 1000.0f, 3000.0f })
    {
        ModuleHarness h("ladder", rate, 1);
        h.setParam("cutoff", cutoff);
        h.setParam("reso", 1.0f);
        // A single unit impulse starts the loop; only the resonance can keep it going.
        h.setInputFunction("in", 1, [](int, long t) { return t == 0 ? 1.0f : 0.0f; });
        h.render(48000);
        const Samples out = h.render(24000, "lp24");
        EXPECT_GT(lwtest::rms(out), 0.1) << cutoff;
        // The pitch measured from zero crossings must lie within 3% of the cutoff.
        EXPECT_NEAR(lwtest::frequencyByZeroCrossings(out, rate), cutoff, cutoff * 0.03) << cutoff;
    }
    ModuleHarness quiet("ladder", rate, 1);
    quiet.setParam("reso", 0.5f);
    quiet.setInputFunction("in", 1, [](int, long t) { return t == 0 ? 1.0f : 0.0f; });
    quiet.render(48000);
    // At half resonance the impulse dies away within one second.
    EXPECT_LT(lwtest::peak(quiet.render(4800, "lp24")), 1e-4);
}

TEST(Ladder, DriveAddsSaturationButNotGain)
{
    lw::ScopedFlushDenormals flush;
    auto gain = [](float drive, double amplitude)
    {
        ModuleHarness h("ladder", rate, 1);
        h.setParam("cutoff", 1000.0f);
        h.setParam("reso", 0.0f);
        h.setParam("drive", drive);
        return response(h, "lp24", 100.0, amplitude, 4800) / amplitude;
    };
    EXPECT_NEAR(gain(1.0f, 0.01), gain(0.0f, 0.01), 0.01);
    // At 5 V the drive squashes the tone below half the small-signal gain.
    EXPECT_LT(gain(1.0f, 5.0), 0.5 * gain(0.0f, 0.01));
}

// Drive 0 keeps the loop's tanh: a loud input is squashed and grows odd
// harmonics, a quiet one passes cleanly (cutoff wide open, no resonance).
TEST(Ladder, DriveZeroStillSaturatesLoudInput)
{
    lw::ScopedFlushDenormals flush;
    struct Result
    {
        double gain, thirdDb;
    };
    auto measure = [](double amplitude)
    {
        ModuleHarness h("ladder", rate, 1);
        h.setParam("cutoff", 20000.0f);
        h.setParam("reso", 0.0f);
        h.setParam("drive", 0.0f);
        h.setInputFunction("in", 1, sine(100.0, amplitude));
        h.render(4800);
        const Samples out = h.render(24000, "lp24");
        const double fundamental = lwtest::amplitudeAt(out, rate, 100.0);
        // The 300 Hz level relative to the fundamental is the third harmonic in dB.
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

class LadderBandPass : public ::testing::TestWithParam<BandPassCase>
{
};

// Twice the difference of the first two poles: unity at the cutoff, falling
// 6 dB per octave on both sides (2w / (1 + w^2) for w = f / cutoff).
TEST_P(LadderBandPass, PeaksAtTheCutoff)
{
    const BandPassCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ladder", rate, 1);
    h.setParam("cutoff", 1000.0f);
    h.setParam("reso", 0.0f);
    h.setParam("drive", 0.0f);
    EXPECT_NEAR(lwtest::toDb(response(h, "bp", c.hz, 0.05) / 0.05), c.expectedDb, 0.3) << c.hz;
}

// With w = f / 1000, 62.5 Hz gives 0.125 / 1.0039, about -18.1 dB; 250 Hz gives 0.5 / 1.0625,
// -6.55 dB; 500 Hz gives 0.8, -1.94 dB. The curve is mirrored above the cutoff.
INSTANTIATE_TEST_SUITE_P(Frequencies, LadderBandPass,
                         ::testing::Values(BandPassCase { 62.5, -18.1 }, BandPassCase { 250.0, -6.55 }, BandPassCase { 500.0, -1.94 },
                                           BandPassCase { 1000.0, 0.0 }, BandPassCase { 2000.0, -1.94 }, BandPassCase { 4000.0, -6.55 }));

TEST(Ladder, BandPassIsHighestAtTheCutoff)
{
    lw::ScopedFlushDenormals flush;
    double level[3] = {};
    // 20% either side of the cutoff checks the peak's place more finely than the octave grid
    // above.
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
