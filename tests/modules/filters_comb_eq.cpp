#include "tests/kit/ModuleTestKit.h"
#include "tests/kit/TunedLoopKit.h"

#include "engine/Denormals.h"
#include "engine/ModuleRules.h"
#include "engine/modules/filters/CombFilter.h"
#include "engine/modules/filters/Equalizer.h"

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

// ---- Comb -----------------------------------------------------------------

struct CombPitchCase
{
    float tune, fine;
    double expectedHz;
};

class CombPitch : public ::testing::TestWithParam<CombPitchCase>
{
};

TEST_P(CombPitch, RingsAtTheTunedNote)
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

INSTANTIATE_TEST_SUITE_P(Tunings, CombPitch,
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

class CombLine : public ::testing::TestWithParam<EchoCase>
{
};

// The lowest tuning (20 Hz) fits the line at every rate; the echo comes after fs / f samples.
TEST_P(CombLine, EchoArrivesAfterOnePeriod)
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

INSTANTIATE_TEST_SUITE_P(Rates, CombLine,
                         ::testing::Values(EchoCase { 48000.0f, -10.0f, 2400, 1.0 }, EchoCase { 44100.0f, -10.0f, 2205, 1.0 },
                                           EchoCase { 96000.0f, -10.0f, 4800, 1.0 }, EchoCase { 192000.0f, -10.0f, 9600, 1.0 },
                                           // the top, 0.3 fs: a delay of 3 1/3 samples
                                           EchoCase { 48000.0f, 10.0f, 3, 2.0 / 3.0 }));

struct LineCase
{
    float rate;
    int length;
};

class CombLineLength : public ::testing::TestWithParam<LineCase>
{
};

// Every voice's line is a power of two long enough for 20 Hz plus a few samples.
TEST_P(CombLineLength, HoldsThePowerOfTwoAboveOneFifteenthSecond)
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

INSTANTIATE_TEST_SUITE_P(Rates, CombLineLength,
                         ::testing::Values(LineCase { 44100.0f, 4096 }, LineCase { 48000.0f, 4096 }, LineCase { 96000.0f, 8192 },
                                           LineCase { 192000.0f, 16384 }));

TEST(Comb, UnpatchedFollowsTheKeyboardVoicesInSilence)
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

TEST(Comb, DryAtMixZeroAndTuneStepped)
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
TEST(Comb, RingsAgainAfterNonFiniteInputs)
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

class CombSplit : public ::testing::TestWithParam<CombSplitCase>
{
};

double volts(double hz)
{
    return std::log2(hz / 261.6256);
}

// Loops longer and shorter than a sub-block, held or moving, read and written
// as rows or sample by sample: each voice sounds the same however the host
// splits the samples.
TEST_P(CombSplit, ShortSubBlocksSoundLikeWholeOnes)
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
    Pitches, CombSplit,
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
TEST(Comb, HeldNoteFollowsTheTune)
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
TEST(Comb, FedFromItsOwnOutputHearsTheLastSubBlock)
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

// ---- Equalizer ------------------------------------------------------------

double eqGainDb(ModuleHarness& h, double hz)
{
    h.setInputFunction("in", 1, [hz, &h](int, long t) { return static_cast<float>(std::sin(2.0 * M_PI * hz * t / h.sampleRate())); });
    h.render(9600);
    return lwtest::toDb(lwtest::amplitudeAt(h.render(48000), h.sampleRate(), hz));
}

TEST(Equalizer, FlatIsTheIdentity)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("eq", rate, 1);
    lw::Xorshift noise;
    std::vector<float> input(4800);
    for (float& x : input)
        x = 5.0f * noise.nextBipolar();
    h.setInputFunction("in", 1, [&input](int, long t) { return input[static_cast<size_t>(t)]; });
    const Samples out = h.render(4800);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], input[i], 1e-5) << i;
}

struct BandCase
{
    const char* param;
    float value;
    float midFreq;
    double hz;
    double expectedDb;
    double tolerance;
};

class EqualizerBands : public ::testing::TestWithParam<BandCase>
{
};

// Shelves give half their gain at the corner (150 Hz, 5 kHz) and all of it far
// beyond; the peak gives its gain at its centre.
TEST_P(EqualizerBands, GainAtTheBandFrequencies)
{
    const BandCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("eq", rate, 1);
    h.setParam(c.param, c.value);
    h.setParam("midfreq", c.midFreq);
    EXPECT_NEAR(eqGainDb(h, c.hz), c.expectedDb, c.tolerance) << c.param << " at " << c.hz;
}

INSTANTIATE_TEST_SUITE_P(Bands, EqualizerBands,
                         ::testing::Values(BandCase { "low", 12, 1000, 150, 6, 0.2 }, BandCase { "low", 12, 1000, 20, 12, 0.5 },
                                           BandCase { "low", -9, 1000, 150, -4.5, 0.2 }, BandCase { "low", 12, 1000, 5000, 0, 0.2 },
                                           BandCase { "high", 12, 1000, 5000, 6, 0.2 }, BandCase { "high", 12, 1000, 20000, 12, 0.5 },
                                           BandCase { "high", 12, 1000, 150, 0, 0.2 }, BandCase { "mid", -9, 1000, 1000, -9, 0.1 },
                                           BandCase { "mid", 15, 3000, 3000, 15, 0.1 }, BandCase { "mid", 15, 3000, 60, 0, 0.3 }));

// The bands stay at their frequencies when the rate changes.
TEST(Equalizer, NewSampleRateKeepsThePeakInPlace)
{
    lw::ScopedFlushDenormals flush;
    const lw::ModuleSpec* spec = lw::findSpec("eq");
    auto eq = spec->factory();
    eq->init(*spec, 1);
    eq->setParam(eq->paramIndex("mid"), 12.0f);
    lw::Signal input;
    eq->inputs[0] = &input;
    auto gainAt1k = [&](float fs)
    {
        eq->prepare(fs);
        lw::ProcessContext context;
        context.sampleRate = fs;
        context.invSampleRate = 1.0f / fs;
        Samples out;
        for (long start = 0; start < static_cast<long>(fs); start += lw::subBlockSize)
        {
            context.numSamples = lw::subBlockSize;
            for (int s = 0; s < lw::subBlockSize; ++s)
                input.data[0][s] = static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * (start + s) / fs));
            eq->process(context);
            out.insert(out.end(), eq->outputs[0].data[0], eq->outputs[0].data[0] + lw::subBlockSize);
        }
        return lwtest::toDb(lwtest::amplitudeAt(out, fs, 1000.0, out.size() / 2));
    };
    EXPECT_NEAR(gainAt1k(44100.0f), 12.0, 0.1);
    EXPECT_NEAR(gainAt1k(96000.0f), 12.0, 0.1);
}

TEST(Equalizer, GainChangeReachesEveryVoice)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("eq", rate, 8);
    h.setInputFunction("in", 3, [](int v, long t) { return static_cast<float>((v + 1) * std::sin(2.0 * M_PI * 1000.0 * t / rate)); });
    h.render(4800);
    EXPECT_EQ(h.outputVoices("out"), 3);
    h.setParam("mid", -6.0f);
    h.render(4800);
    h.render(24000);
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(lwtest::toDb(lwtest::amplitudeAt(h.output("out", v), rate, 1000.0) / (v + 1)), -6.0, 0.1) << v;

    ModuleHarness unpatched("eq", rate, 8);
    unpatched.render(64);
    EXPECT_EQ(unpatched.outputVoices("out"), 1);
}

TEST(Equalizer, RecoversFromNonFiniteInput)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("eq", rate, 1);
    h.setParam("low", 6.0f);
    h.setInputFunction("in", 1,
                       [](int, long t) { return t < 32 ? std::nanf("") : static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * t / rate)); });
    h.render(32);
    const Samples out = h.render(4800);
    ASSERT_TRUE(lwtest::allFinite(out));
    EXPECT_NEAR(lwtest::amplitudeAt(out, rate, 1000.0, 2400), 1.0, 0.05);
}

// Spots every biquad coefficient of every voice, so a recompute is seen by its
// overwriting them.
void markCoefficients(lw::Equalizer& eq)
{
    for (auto& voice : eq.bands)
        for (lw::Equalizer::Biquad& b : voice)
            b.b2 = 123.0f;
}

int markedCoefficients(const lw::Equalizer& eq)
{
    int marked = 0;
    for (const auto& voice : eq.bands)
        for (const lw::Equalizer::Biquad& b : voice)
            marked += b.b2 == 123.0f ? 1 : 0;
    return marked;
}

// Values within 1e-6 of the cached ones keep the coefficients; any real move
// rebuilds all three bands of all eight voices, whichever voices are playing.
TEST(Equalizer, RecomputesOnlyWhenAParameterMoves)
{
    ModuleHarness h("eq", rate, 1);
    auto& eq = h.as<lw::Equalizer>();
    h.setParam("midfreq", 1000.0f);
    h.render(32);
    markCoefficients(eq);
    h.setParam("midfreq", 1000.0f);
    h.setParam("mid", 5e-7f); // a gain close to 0 is the finest step the cache can see
    h.render(32);
    EXPECT_EQ(markedCoefficients(eq), 24);

    struct Move
    {
        const char* param;
        float value;
    };
    // midfreq by its smallest float step (about 6e-5 at 1000 Hz) is a real move.
    for (const Move& move :
         { Move { "midfreq", std::nextafter(1000.0f, 2000.0f) }, Move { "low", 2e-6f }, Move { "high", -1.0f }, Move { "mid", 3.0f } })
    {
        markCoefficients(eq);
        h.setParam(move.param, move.value);
        h.render(32);
        EXPECT_EQ(markedCoefficients(eq), 0) << move.param;
    }
}

// A gain change swaps the coefficients under running states: the output goes
// on from where it was, with no restart transient.
TEST(Equalizer, GainChangeKeepsTheFilterStates)
{
    lw::ScopedFlushDenormals flush;
    auto input = [](int v, long t)
    {
        const double w = 2.0 * M_PI * t / rate;
        return static_cast<float>((v + 1) * (std::sin(80.0 * w) + std::sin(1000.0 * w) + std::sin(9000.0 * w)));
    };
    auto setGains = [](ModuleHarness& h, float mid)
    {
        h.setParam("low", 9.0f);
        h.setParam("high", -9.0f);
        h.setParam("mid", mid);
    };
    ModuleHarness changed("eq", rate, 8);
    ModuleHarness steady("eq", rate, 8);
    setGains(changed, 6.0f);
    setGains(steady, 6.1f);
    changed.setInputFunction("in", 3, input);
    steady.setInputFunction("in", 3, input);
    changed.render(9600);
    steady.render(9600);
    changed.setParam("mid", 6.1f);
    changed.render(32);
    steady.render(32);
    for (int v = 0; v < 3; ++v)
    {
        const Samples a = changed.output("out", v);
        const Samples b = steady.output("out", v);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 0.05 * (v + 1)) << "voice " << v << " sample " << i;
    }
}
} // namespace
