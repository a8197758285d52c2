/*
 * Renders the "vco" module through ModuleHarness at 48 kHz and measures its outputs with the
 * lwtest helpers: zero crossings, dominant frequency, peak, mean and sample-by-sample comparison.
 * The tests cover pitch from keyboard and jack with octave, tune, fine and FM, and the frequency
 * clamps at both ends. They also cover the form cross-fade and the sine, triangle and pulse
 * shapes, hard sync with its thresholds, and how the voice count follows the inputs. The last two
 * tests require the steady-pitch path and the per-sample path to give the same rounded saw.
 */
#include "tests/kit/ModuleTestKit.h"

#include "engine/Denormals.h"
#include "engine/modules/sources/Vco.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

constexpr float rate = 48000.0f;

// 1 V per octave with 0 V at 261.6256 Hz. For example, 0.75 V gives 261.6256 × 2^0.75 ≈ 440.0 Hz.
double pitchToHz(double volts)
{
    return 261.6256 * std::pow(2.0, volts);
}

struct PitchCase
{
    const char* name;
    float oct, tune, fine, fmDepth, fmVolts;
    double expectedHz;
};

class VcoPitch : public ::testing::TestWithParam<PitchCase>
{
};

// Each case runs twice, once from a held keyboard voice and once from a patched V/Okt input at the
// same 0.75 V. Both paths must land on the same frequency.
TEST_P(VcoPitch, SoundsAtTheNoteFromKeyboardAndJack)
{
    const PitchCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    for (bool patched : { false, true })
    {
        ModuleHarness h("vco", rate, 1);
        h.setParam("oct", c.oct);
        h.setParam("tune", c.tune);
        h.setParam("fine", c.fine);
        h.setParam("fm", c.fmDepth);
        // The FM input is patched only for the cases that use it, so the others run with FM
        // unpatched.
        if (c.fmVolts != 0.0f)
            h.setInput("fm", c.fmVolts);
        if (patched)
            h.setInput("voct", 0.75f); // MIDI note 69
        else
            h.setKeyboard(0, 0.75f, true);
        const Samples out = h.render(48000, "sin");
        // A tolerance of 2e-4 of the target: for example, ±0.088 Hz at 440 Hz.
        EXPECT_NEAR(lwtest::frequencyByZeroCrossings(out, rate), c.expectedHz, c.expectedHz * 2e-4)
            << c.name << (patched ? " (jack)" : " (keyboard)");
    }
}

// FM adds depth × volts in octaves. 1 V at full depth doubles 440 Hz to 880 Hz, and -1 V at half
// depth lowers it half an octave to about 311.1 Hz. Octave -1 with tune +7 gives 220 × 2^(7/12) ≈
// 329.6 Hz.
INSTANTIATE_TEST_SUITE_P(Cases, VcoPitch,
                         ::testing::Values(PitchCase { "note 69", 0, 0, 0, 0, 0, 440.0 }, PitchCase { "octave up", 1, 0, 0, 0, 0, 880.0 },
                                           PitchCase { "octave down, fifth up", -1, 7, 0, 0, 0, 220.0 * std::pow(2.0, 7.0 / 12.0) },
                                           PitchCase { "fine +100 cents", 0, 0, 100, 0, 0, 440.0 * std::pow(2.0, 1.0 / 12.0) },
                                           PitchCase { "fm 1 V at full depth", 0, 0, 0, 1, 1, 880.0 },
                                           PitchCase { "fm -1 V at half depth", 0, 0, 0, 0.5f, -1, 440.0 / std::sqrt(2.0) }));

TEST(Vco, EveryKeyboardVoicePlaysItsOwnNote)
{
    lw::ScopedFlushDenormals flush;
    // These pitches give about 261.6, 440.0, 130.8 and 740.0 Hz.
    const float pitches[] = { 0.0f, 0.75f, -1.0f, 1.5f };
    ModuleHarness h("vco", rate, 4);
    for (int v = 0; v < 4; ++v)
        h.setKeyboard(v, pitches[v], true);
    h.render(48000);
    EXPECT_EQ(h.outputVoices("sin"), 4);
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(lwtest::frequencyByZeroCrossings(h.output("sin", v), rate), pitchToHz(pitches[v]), pitchToHz(pitches[v]) * 2e-4)
            << "voice " << v;
}

TEST(Vco, EveryOutputSpansFiveVolts)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vco", rate, 1);
    // About -1.25 V, which gives 110 Hz.
    h.setInput("voct", static_cast<float>(std::log2(110.0 / 261.6256)));
    h.render(48000);
    for (const char* port : { "sin", "tri", "saw", "sqr", "out" })
    {
        const Samples out = h.output(port);
        EXPECT_LE(lwtest::peak(out), 5.0 + 1e-4) << port;
        EXPECT_GE(lwtest::peak(out), 4.9) << port;
        // 43200 samples at 110 Hz are exactly 99 periods, so any DC offset would show in the mean.
        EXPECT_NEAR(lwtest::mean(out, 0, 43200), 0.0, 0.02) << port; // whole periods of 110 Hz
    }
}

TEST(Vco, FrequencyClampsAtBothEnds)
{
    lw::ScopedFlushDenormals flush;
    // oct -3 and -10 V ask for far below 0.05 Hz: after one second the phase is 0.05.
    ModuleHarness slow("vco", rate, 1);
    slow.setParam("oct", -3);
    slow.setInput("voct", -10.0f);
    const Samples tri = slow.render(48001, "tri");
    // Sample 48000 is one second in. The triangle formula from the shape test gives 5 × (1 - 4 ×
    // 0.45) = -4 V at phase 0.05.
    EXPECT_NEAR(tri[48000], 5.0 * (1.0 - 4.0 * std::abs(0.05 - 0.5)), 1e-3);

    // Far above the top: 0.45 x 48 kHz.
    for (float volts : { 6.5f, 10.0f })
    {
        ModuleHarness fast("vco", rate, 1);
        fast.setInput("voct", volts);
        const Samples sine = fast.render(16384, "sin");
        EXPECT_NEAR(lwtest::dominantFrequency(sine, rate, 15000.0, 23900.0), 21600.0, 10.0) << volts << " V";
    }
}

struct MorphCase
{
    // The expected output is a linear mix of the two shapes next to form. For example, form 1.25
    // gives 0.75 triangle and 0.25 saw.
    float form;
    float sin, tri, saw, sqr; // expected weights
};

class VcoMorph : public ::testing::TestWithParam<MorphCase>
{
};

TEST_P(VcoMorph, CrossFadesNeighbouringShapes)
{
    const MorphCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vco", rate, 1);
    h.setParam("form", c.form);
    h.setParam("pw", 0.3f);
    h.setInput("voct", 0.2f);
    h.render(2000);
    const Samples sin = h.output("sin"), tri = h.output("tri"), saw = h.output("saw"), sqr = h.output("sqr"), out = h.output("out");
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float expected = c.sin * sin[i] + c.tri * tri[i] + c.saw * saw[i] + c.sqr * sqr[i];
        ASSERT_NEAR(out[i], expected, 1e-4) << "form " << c.form << " sample " << i;
    }
    // At the last shape the output must equal the square exactly, not just within 1e-4.
    if (c.form == 3.0f)
    {
        EXPECT_EQ(out, sqr);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, VcoMorph,
                         ::testing::Values(MorphCase { 0.0f, 1, 0, 0, 0 }, MorphCase { 0.5f, 0.5f, 0.5f, 0, 0 },
                                           MorphCase { 1.0f, 0, 1, 0, 0 }, MorphCase { 1.25f, 0, 0.75f, 0.25f, 0 },
                                           MorphCase { 2.0f, 0, 0, 1, 0 }, MorphCase { 2.5f, 0, 0, 0.5f, 0.5f },
                                           MorphCase { 3.0f, 0, 0, 0, 1 }));

TEST(Vco, SineAndTriangleHaveTheirShapes)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vco", rate, 1);
    h.setInput("voct", 0.0f);
    h.render(4800);
    const Samples sin = h.output("sin"), tri = h.output("tri");
    // The reference phase advances 261.6256 / 48000 per sample and is wrapped with floor. Under
    // the formula below, the triangle starts at -5 V at phase 0 and reaches +5 V at phase 0.5.
    double phase = 0.0;
    const double dt = 261.6256 / rate;
    for (size_t i = 0; i < sin.size(); ++i)
    {
        ASSERT_NEAR(sin[i], 5.0 * std::sin(2.0 * lw::piOf<double> * phase), 2e-3) << i;
        ASSERT_NEAR(tri[i], 5.0 * (1.0 - 4.0 * std::abs(phase - 0.5)), 2e-3) << i;
        phase += dt;
        phase -= std::floor(phase);
    }
}

struct WidthCase
{
    // The cases imply 0.1 of width per PWM volt, with 2 V turning 0.5 into 0.7. The results are
    // bounded at 0.02 and 0.98, as shown by ±10 V.
    float pw, pwmVolts, expectedWidth;
};

class VcoPulseWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(VcoPulseWidth, SquareIsHighForTheWidth)
{
    const WidthCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vco", rate, 1);
    h.setParam("pw", c.pw);
    h.setInput("pwm", c.pwmVolts);
    // 48000 samples are exactly 50 periods, so the fraction of high samples measures the width
    // directly.
    h.setInput("voct", static_cast<float>(std::log2(50.0 / 261.6256))); // 960 samples a period
    const Samples sqr = h.render(48000, "sqr");
    long high = 0;
    for (float x : sqr)
        high += x > 0.0f ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(sqr.size()), c.expectedWidth, 0.003);
    // The mean of a ±5 V pulse is 5 × (2w - 1). For example, w = 0.25 gives -2.5 V.
    EXPECT_NEAR(lwtest::mean(sqr), 5.0 * (2.0 * c.expectedWidth - 1.0), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Widths, VcoPulseWidth,
                         ::testing::Values(WidthCase { 0.5f, 0.0f, 0.5f }, WidthCase { 0.25f, 0.0f, 0.25f }, WidthCase { 0.5f, 2.0f, 0.7f },
                                           WidthCase { 0.95f, 10.0f, 0.98f }, WidthCase { 0.05f, -10.0f, 0.02f }));

// 1 V counts as high and 0.5 V as low, while 0.7 V keeps the previous state. The return to 1 V at
// 700 is therefore no new edge, and only the edges at 300 and 900 restart the cycle. Sample 0
// counts because the phase starts at 0. A restart shows as the triangle at its -5 V floor.
TEST(Vco, SyncResetsOnlyOnRisingEdges)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vco", rate, 1);
    h.setParam("oct", -3); // 32.7 Hz: no natural wrap within 1000 samples
    h.setInput("voct", 0.0f);
    // On at exactly 1 V (300), holds at 0.7 V (600) and back at 1 V (700), off at
    // exactly 0.5 V (800), on again (900).
    h.setInputFunction("sync", 1,
                       [](int, long t)
                       {
                           if (t < 300)
                               return 0.0f;
                           if (t < 600)
                               return 1.0f;
                           if (t < 700)
                               return 0.7f;
                           if (t < 800)
                               return 1.0f;
                           if (t < 900)
                               return 0.5f;
                           return 1.0f;
                       });
    const Samples tri = h.render(1000, "tri");
    std::set<long> restarts;
    for (size_t i = 0; i < tri.size(); ++i)
        if (tri[i] <= -5.0f + 1e-4f)
            restarts.insert(static_cast<long>(i));
    EXPECT_EQ(restarts, (std::set<long> { 0, 300, 900 }));
}

// Unplugging the sync cable reads 0 V: a source that is already high when
// plugged in again restarts the cycle.
TEST(Vco, SyncStateFallsWhileUnpatched)
{
    // Each render is one 320-sample piece. After the unpatch, the 0 V read drops the held-high
    // state, so the 10 V on re-patching is a rising edge at the first sample.
    ModuleHarness h("vco", rate, 1);
    h.setParam("oct", -3);
    h.setInput("voct", 0.0f);
    h.setInput("sync", 10.0f);
    h.render(320, "tri");
    h.unpatch("sync");
    h.render(320, "tri");
    h.setInput("sync", 10.0f);
    const Samples tri = h.render(64, "tri");
    EXPECT_LE(tri[0], -5.0f + 1e-4f);
}

struct VoiceCase
{
    const char* name;
    // The module runs with 8 keyboard voices. The voice count follows the widest patched V/Okt or
    // FM input, or the keyboard count when V/Okt is unpatched, as in "keyboard pitch, one-voice
    // fm", which gives 8.
    int voctVoices; // 0 = unpatched
    int fmVoices;
    int expected;
};

class VcoVoices : public ::testing::TestWithParam<VoiceCase>
{
};

TEST_P(VcoVoices, FollowTheWidestInputOrTheKeyboard)
{
    const VoiceCase& c = GetParam();
    ModuleHarness h("vco", rate, 8);
    if (c.voctVoices > 0)
        h.setInputVoices("voct", std::vector<float>(static_cast<size_t>(c.voctVoices), 0.0f));
    if (c.fmVoices > 0)
    {
        h.setInputVoices("fm", std::vector<float>(static_cast<size_t>(c.fmVoices), 0.0f));
        // A one-voice PWM input is patched alongside FM; the 3/5 case still expects 5, so it does
        // not change the count.
        h.setInput("pwm", 1.0f);
    }
    h.render(64);
    for (const char* port : { "sin", "tri", "saw", "sqr", "out" })
        EXPECT_EQ(h.outputVoices(port), c.expected) << c.name << " " << port;
}

INSTANTIATE_TEST_SUITE_P(Cases, VcoVoices,
                         ::testing::Values(VoiceCase { "nothing patched", 0, 0, 8 }, VoiceCase { "one-voice pitch", 1, 0, 1 },
                                           VoiceCase { "keyboard pitch, one-voice fm", 0, 1, 8 },
                                           VoiceCase { "3-voice pitch, 5-voice fm", 3, 5, 5 }));

TEST(Vco, NonFinitePitchLeavesThePhaseIntact)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("vco", rate, 1);
    // The NaN samples fall only in the first render of 32 samples. From then on, 0.75 V must give
    // finite samples at 440 Hz within 0.1 Hz.
    h.setInputFunction("voct", 1, [](int, long t) { return t < 32 ? std::nanf("") : 0.75f; });
    h.render(32);
    const Samples out = h.render(48000, "sin");
    ASSERT_TRUE(lwtest::allFinite(out));
    EXPECT_NEAR(lwtest::frequencyByZeroCrossings(out, rate), 440.0, 0.1);
}
// The saw's step is rounded off around every wrap, whether the pitch holds
// still (worked out in closed form, with the other shapes or alone) or
// arrives sample by sample (a moving FM input at zero depth gives the same
// pitch): missing rounding would differ by volts right at the wraps.
TEST(Vco, SteadySawRoundsOffEveryWrapLikeAMovingOne)
{
    lw::ScopedFlushDenormals flush;
    for (const bool sawAlone : { false, true })
        for (const float pitch : { 0.0f, 0.4f, 2.0f, 3.5f, 4.6f })
        {
            Samples steady, moving;
            for (const bool moved : { false, true })
            {
                ModuleHarness h("vco", rate, 1);
                // FM depth 0 with a changing FM input (0, 1, 2 V repeating) leaves the pitch
                // unchanged but makes it arrive sample by sample. With sawAlone, the steady run
                // also reads only the saw output bit. The pitches run from 261.6 Hz up to about
                // 6.3 kHz at 4.6 V.
                h.setParam("fm", 0.0f);
                h.setInput("voct", pitch);
                if (moved)
                    h.setInputFunction("fm", [](long t) { return static_cast<float>(t % 3); });
                else if (sawAlone)
                    h.module().readOutputs = 1u << lw::Vco::sawOutput;
                Samples& out = moved ? moving : steady;
                // Both runs render 1200 samples through renderInPieces and append each piece, so
                // wraps land inside and across sub-blocks alike. The two results must match within
                // 0.05 V.
                lwtest::renderInPieces(1200,
                                       [&](long n)
                                       {
                                           const Samples part = h.render(n, "saw");
                                           out.insert(out.end(), part.begin(), part.end());
                                       });
            }
            ASSERT_EQ(steady.size(), moving.size());
            for (size_t s = 0; s < steady.size(); ++s)
                ASSERT_NEAR(steady[s], moving[s], 0.05f) << "pitch " << pitch << " V, saw alone " << sawAlone << ", sample " << s;
        }
}
// A sync edge restarts the phase inside a sub-block: the saw's step there is
// rounded off like a wrap's, whether the pitch holds still or moves.
TEST(Vco, SteadySawRoundsOffASyncRestartLikeAMovingOne)
{
    lw::ScopedFlushDenormals flush;
    Samples steady, moving;
    for (const bool moved : { false, true })
    {
        ModuleHarness h("vco", rate, 1);
        h.setParam("fm", 0.0f);
        h.setInput("voct", 0.0f);
        // A 5 V pulse for 5 of every 37 samples gives a rising edge every 37 samples, most of them
        // inside a sub-block of the 320-sample render.
        h.setInputFunction("sync", 1, [](int, long t) { return t % 37 < 5 ? 5.0f : 0.0f; });
        if (moved)
            h.setInputFunction("fm", [](long t) { return static_cast<float>(t % 3); });
        (moved ? moving : steady) = h.render(320, "saw");
    }
    for (size_t s = 0; s < steady.size(); ++s)
        ASSERT_NEAR(steady[s], moving[s], 0.05f) << "sample " << s;
}
} // namespace
