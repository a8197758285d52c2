#include "tests/kit/ModuleTestKit.h"
#include "tests/kit/TunedLoopKit.h"

#include "engine/Denormals.h"
#include "engine/ModuleRules.h"
#include "engine/modules/filters/CombFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

constexpr float rate = 48000.0f;

auto impulse = [](int, long t) { return t == 0 ? 1.0f : 0.0f; };

struct CombPitchCase
{
    float tune, fine;
    double expectedHz;
};

class CombFilterPitch : public ::testing::TestWithParam<CombPitchCase>
{
};

TEST_P(CombFilterPitch, RingsAtTheTunedNote)
{
    const CombPitchCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comb", rate, 1);
    h.setParam("damp", 0.0f);
    h.setParam("feedback", 0.95f);
    h.setParam("mix", 1.0f);
    h.setParam("tune", c.tune);
    h.setParam("fine", c.fine);
    h.setInput("voct", 0.0f);
    h.setInputFunction("in", 1, impulse);
    const Samples out = h.render(48000);
    EXPECT_NEAR(lwtest::dominantFrequency(out, rate, c.expectedHz * 0.8, c.expectedHz * 1.2), c.expectedHz, c.expectedHz * 0.003);
}

INSTANTIATE_TEST_SUITE_P(Tunings, CombFilterPitch,
                         ::testing::Values(CombPitchCase { 0, 0, 261.6256 }, CombPitchCase { 12, 0, 523.2512 },
                                           CombPitchCase { 0, -100, 261.6256 / std::pow(2.0, 1.0 / 12.0) },
                                           CombPitchCase { -24, 50, 261.6256 / 4.0 * std::pow(2.0, 0.5 / 12.0) }));

struct EchoCase
{
    float rate;
    float volts;
    long delay;
    double share; // of the echo in its first sample, by interpolation
};

class CombFilterLine : public ::testing::TestWithParam<EchoCase>
{
};

// The lowest tuning (20 Hz) fits the line at every rate; the echo comes after fs / f samples.
TEST_P(CombFilterLine, EchoArrivesAfterOnePeriod)
{
    const EchoCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comb", c.rate, 1);
    h.setParam("feedback", 0.0f);
    h.setParam("mix", 1.0f);
    h.setInput("voct", c.volts);
    h.setInputFunction("in", 1, impulse);
    const Samples out = h.render(c.delay + 100);
    EXPECT_EQ(lwtest::firstCrossing(out, 1e-6f), c.delay);
    // Back in volts: the stored 1.25 tanh(0.8 x 0.2 x 1 V), times 5.
    EXPECT_NEAR(out[static_cast<size_t>(c.delay)], 6.25 * std::tanh(0.16) * c.share, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Rates, CombFilterLine,
                         ::testing::Values(EchoCase { 48000.0f, -10.0f, 2400, 1.0 }, EchoCase { 44100.0f, -10.0f, 2205, 1.0 },
                                           EchoCase { 96000.0f, -10.0f, 4800, 1.0 }, EchoCase { 192000.0f, -10.0f, 9600, 1.0 },
                                           // the top, 0.3 fs: a delay of 3 1/3 samples
                                           EchoCase { 48000.0f, 10.0f, 3, 2.0 / 3.0 }));

struct LineCase
{
    float rate;
    int length;
};

class CombFilterLineLength : public ::testing::TestWithParam<LineCase>
{
};

// Every voice's line is a power of two long enough for 20 Hz plus a few samples.
TEST_P(CombFilterLineLength, HoldsThePowerOfTwoAboveOneFifteenthSecond)
{
    const LineCase& c = GetParam();
    ModuleHarness h("comb", c.rate, 1);
    const auto& comb = h.as<lw::CombFilter>();
    for (const lw::DelayLine& line : comb.lines)
    {
        EXPECT_EQ(line.buffer.size(), static_cast<size_t>(c.length));
        EXPECT_EQ(line.mask, c.length - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, CombFilterLineLength,
                         ::testing::Values(LineCase { 44100.0f, 4096 }, LineCase { 48000.0f, 4096 }, LineCase { 96000.0f, 8192 },
                                           LineCase { 192000.0f, 16384 }));

TEST(CombFilter, UnpatchedFollowsTheKeyboardVoicesInSilence)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness quiet("comb", rate, 8);
    quiet.render(256);
    EXPECT_EQ(quiet.outputVoices("out"), 8);
    EXPECT_EQ(lwtest::peak(quiet.output("out", 3)), 0.0);

    ModuleHarness h("comb", rate, 2);
    h.setKeyboard(0, 0.0f, true);
    h.setKeyboard(1, 1.0f, true);
    h.setParam("mix", 1.0f);
    h.setInputFunction("in", 1, impulse);
    h.render(400);
    EXPECT_EQ(lwtest::firstCrossing(h.output("out", 0), 1e-6f), 183); // 48000 / 261.6 = 183.5
    EXPECT_EQ(lwtest::firstCrossing(h.output("out", 1), 1e-6f), 91);  // an octave up
}

TEST(CombFilter, DryAtMixZeroAndTuneStepped)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comb", rate, 1);
    EXPECT_EQ(h.module().setParam(h.param("tune"), 7.4f), 7.0f);
    h.setParam("mix", 0.0f);
    h.setInputFunction("in", 1, [](int, long t) { return static_cast<float>(3.0 * std::sin(0.01 * t)); });
    const Samples out = h.render(4800);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<float>(3.0 * std::sin(0.01 * static_cast<double>(i)))) << i;
}

// A non-finite pitch or input once must not leave the comb dead or poisoned.
TEST(CombFilter, RingsAgainAfterNonFiniteInputs)
{
    lw::ScopedFlushDenormals flush;
    for (const char* port : { "voct", "in" })
    {
        ModuleHarness h("comb", rate, 1);
        h.setParam("mix", 1.0f);
        h.setParam("damp", 0.0f);
        const std::string poisoned = port;
        h.setInputFunction("voct", 1, [poisoned](int, long t) { return poisoned == "voct" && t < 32 ? std::nanf("") : 0.0f; });
        h.setInputFunction("in", 1,
                           [poisoned](int, long t)
                           {
                               if (t < 32)
                                   return poisoned == "in" ? std::numeric_limits<float>::infinity() : 0.0f;
                               return t == 4800 ? 1.0f : 0.0f;
                           });
        h.render(32);
        const Samples out = h.render(9600);
        ASSERT_TRUE(lwtest::allFinite(out)) << port;
        EXPECT_GT(lwtest::peak(out, 4800 + 150), 0.5) << port;
    }
}

struct CombSplitCase
{
    const char* name;
    int pitchVoices; // 1: every voice reads one pitch row
    std::function<float(int voice, long sample)> pitch;
};

class CombFilterSplit : public ::testing::TestWithParam<CombSplitCase>
{
};

double volts(double hz)
{
    return std::log2(hz / 261.6256);
}

// Loops longer and shorter than a sub-block, held or moving, read and written
// as rows or sample by sample: each voice sounds the same however the host
// splits the samples.
TEST_P(CombFilterSplit, ShortSubBlocksSoundLikeWholeOnes)
{
    const CombSplitCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    const int voices = 3;
    const long total = 6000;
    ModuleHarness whole("comb", rate, voices), split("comb", rate, voices);
    for (ModuleHarness* h : { &whole, &split })
    {
        h->setParam("feedback", 0.9f);
        h->setParam("mix", 1.0f);
        h->setInputFunction("voct", c.pitchVoices, c.pitch);
        h->setInputFunction("in", voices, [](int v, long t) { return t == 100 * v || t == 3000 ? 1.0f : 0.0f; });
    }
    whole.render(total);
    const std::vector<Samples> pieces = lwtest::renderVoicesInPieces(split, total, voices, "out");
    for (int v = 0; v < voices; ++v)
    {
        const Samples reference = whole.output("out", v);
        EXPECT_GT(lwtest::peak(reference, 3000), 0.5) << "voice " << v;
        EXPECT_EQ(pieces[static_cast<size_t>(v)], reference) << "voice " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, CombFilterSplit,
    ::testing::Values(
        // Loops of about 180, 46 and 11 samples.
        CombSplitCase { "Held", 3, [](int v, long) { return static_cast<float>(volts(v == 0 ? 261.6 : (v == 1 ? 1040.0 : 4200.0))); } },
        // One voice glides while the others hold; the third's loop is shorter than a sub-block.
        CombSplitCase { "Gliding", 3,
                        [](int v, long time) {
                            return static_cast<float>(v == 1 ? volts(300.0 + 0.05 * static_cast<double>(time)) : volts(1500.0 * (v + 1)));
                        } },
        // A vibrato through every voice from one pitch row, crossing a sub-block's length.
        CombSplitCase { "SharedVibrato", 1,
                        [](int, long time)
                        { return static_cast<float>(volts(1500.0) + 0.5 * std::sin(0.003 * static_cast<double>(time))); } }),
    [](const ::testing::TestParamInfo<CombSplitCase>& paramInfo) { return std::string(paramInfo.param.name); });

// A held note follows the tune knob at once, not only when its pitch moves.
TEST(CombFilter, HeldNoteFollowsTheTune)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("comb", rate, 1);
    h.setParam("damp", 0.0f);
    h.setParam("feedback", 0.95f);
    h.setParam("mix", 1.0f);
    h.setInput("voct", 0.0f);
    h.setInputFunction("in", 1, [](int, long t) { return t % 24000 == 0 ? 1.0f : 0.0f; });
    const Samples before = h.render(24000);
    h.setParam("tune", 7.0f);
    const Samples after = h.render(24000);
    EXPECT_NEAR(lwtest::dominantFrequency(before, rate, 200.0, 320.0), 261.6256, 1.0);
    EXPECT_NEAR(lwtest::dominantFrequency(after, rate, 340.0, 450.0), 261.6256 * std::pow(2.0, 7.0 / 12.0),
                1.5); // no partial of the old note
}

// A comb patched into itself hears the sound of the sub-block before, as any
// module fed from its own output does: the same as a comb fed, sub-block by
// sub-block, a copy of what it gave the sub-block before. Voice 0 loops in
// fewer samples than a sub-block, the others in more.
TEST(CombFilter, FedFromItsOwnOutputHearsTheLastSubBlock)
{
    lw::ScopedFlushDenormals flush;
    constexpr int blocks = 40;
    auto kick = [](long t) { return t < 2 * lw::subBlockSize && t % 16 == 0 ? 5.0f : 0.0f; };
    for (int voices : { 1, 3, 8 })
    {
        SCOPED_TRACE(voices);
        std::vector<float> pitches(static_cast<size_t>(voices));
        for (int v = 0; v < voices; ++v)
            pitches[static_cast<size_t>(v)] = v == 0 ? 5.0f : 0.1f * static_cast<float>(v);
        ModuleHarness looped("comb", rate, voices), copied("comb", rate, voices);
        std::vector<Samples> last(static_cast<size_t>(voices), Samples(lw::subBlockSize, 0.0f));
        for (ModuleHarness* h : { &looped, &copied })
        {
            h->setInputVoices("voct", pitches);
            h->setParam("feedback", 0.9f);
        }
        looped.setInputFunction("in", voices, [&](int, long t) { return kick(t); });
        copied.setInputFunction("in", voices,
                                [&](int v, long t)
                                {
                                    const float fed = t < 2 * lw::subBlockSize
                                                          ? 0.0f
                                                          : last[static_cast<size_t>(v)][static_cast<size_t>(t % lw::subBlockSize)];
                                    return kick(t) + fed;
                                });
        for (int block = 0; block < blocks; ++block)
        {
            if (block == 2)
                looped.module().inputs[lw::CombFilter::inInput] = &looped.module().outputs[lw::CombFilter::outOutput];
            looped.render(lw::subBlockSize);
            copied.render(lw::subBlockSize);
            for (int v = 0; v < voices; ++v)
            {
                const Samples heard = copied.output("out", v);
                ASSERT_EQ(looped.output("out", v), heard) << "voice " << v << " block " << block;
                last[static_cast<size_t>(v)] = heard;
            }
        }
    }
}
} // namespace
