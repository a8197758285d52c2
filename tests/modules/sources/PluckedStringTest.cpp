#include "tests/kit/ModuleTestKit.h"
#include "tests/kit/TunedLoopKit.h"

#include "engine/Denormals.h"
#include "engine/modules/sources/PluckedString.h"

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

float voltsFor(double hz)
{
    return static_cast<float>(std::log2(hz / 261.6256));
}

// Amplitude of one frequency within [from, from + length).
double amplitudeIn(const Samples& s, double hz, size_t from, size_t length)
{
    const Samples part(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + length));
    return lwtest::amplitudeAt(part, rate, hz);
}

TEST(PluckedString, KeyboardVoicesSoundAtTheirNotes)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("string", rate, 2);
    h.setKeyboard(0, 0.0f, true);  // MIDI note 60
    h.setKeyboard(1, 0.75f, true); // MIDI note 69
    h.render(48000);
    EXPECT_EQ(h.outputVoices("out"), 2);
    const double expected[] = { 261.6256, 440.0 };
    for (int v = 0; v < 2; ++v)
    {
        const Samples out = h.output("out", v);
        EXPECT_NEAR(lwtest::dominantFrequency(out, rate, expected[v] * 0.8, expected[v] * 1.2, 2400), expected[v], expected[v] * 0.002)
            << "voice " << v;
    }
}

struct BurstCase
{
    float rate;
    int burst; // one period of the note, whole samples
};

class PluckedStringBurst : public ::testing::TestWithParam<BurstCase>
{
};

// A keyboard note-on at MIDI note 60 (261.6256 Hz) plays one period of noise:
// the burst counts down by one sample each and draws the shared generator once per sample.
TEST_P(PluckedStringBurst, LastsOnePeriodOfTheNote)
{
    const BurstCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("string", c.rate, 1);
    h.setKeyboard(0, 0.0f, true);
    const auto& string = h.as<lw::PluckedString>();
    const long before = (c.burst / 32) * 32; // the last whole sub-block still inside the burst
    h.render(before);
    EXPECT_EQ(string.voiceState[0].burstLeft, c.burst - before);
    h.render(96);
    EXPECT_EQ(string.voiceState[0].burstLeft, 0);
    lw::Xorshift reference;
    for (int i = 0; i < c.burst; ++i)
        reference.next();
    EXPECT_EQ(string.rng.state, reference.state); // exactly `burst` noise samples were drawn
}

INSTANTIATE_TEST_SUITE_P(Rates, PluckedStringBurst,
                         ::testing::Values(BurstCase { 48000.0f, 183 }, BurstCase { 44100.0f, 168 }, BurstCase { 96000.0f, 366 }));

TEST(PluckedString, PlucksOncePerRisingGate)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("string", rate, 1);
    h.setParam("decay", 0.3f);
    h.setInput("voct", 0.0f);
    // High from 0 s, 0.7 V (still on) from 0.5 s, 0.5 V (off) from 1.0 s, 1 V (on) from 1.2 s.
    h.setInputFunction("gate", 1,
                       [](int, long t)
                       {
                           if (t < 24000)
                               return 10.0f;
                           if (t < 48000)
                               return 0.7f;
                           if (t < 57600)
                               return 0.5f;
                           return 1.0f;
                       });
    const Samples out = h.render(62400);
    const double first = lwtest::rms(out, 480, 2880);
    EXPECT_GT(first, 0.3);
    EXPECT_LT(lwtest::rms(out, 50400, 52800), first * 1e-4); // no pluck at 0.7 V
    EXPECT_GT(lwtest::rms(out, 57600 + 480, 57600 + 2880), first * 0.3);
}

struct DecayCase
{
    float decay;
};

class PluckedStringDecay : public ::testing::TestWithParam<DecayCase>
{
};

// With full brightness the loop loses exactly its gain: the note falls 60 dB
// in `decay` seconds (its upper partials fall faster, through the interpolation).
TEST_P(PluckedStringDecay, FallsSixtyDecibelsInTheDecayTime)
{
    const float decay = GetParam().decay;
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("string", rate, 1);
    h.setParam("decay", decay);
    h.setParam("bright", 1.0f);
    h.setInput("voct", voltsFor(220.0));
    h.setInput("gate", 10.0f);
    const long shift = static_cast<long>(decay * rate);
    const Samples out = h.render(shift + 4800 + 2400);
    const double early = amplitudeIn(out, 220.0, 2400, 2400);
    const double late = amplitudeIn(out, 220.0, static_cast<size_t>(2400 + shift), 2400);
    EXPECT_NEAR(lwtest::toDb(late / early), -60.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Times, PluckedStringDecay, ::testing::Values(DecayCase { 0.5f }, DecayCase { 1.0f }));

TEST(PluckedString, ShortDecayHalvesEachPeriodAtOneHundredHertz)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("string", rate, 1);
    h.setParam("decay", 0.1f);
    h.setParam("bright", 1.0f);
    h.setInput("voct", voltsFor(100.0));
    h.setInput("gate", 10.0f);
    const Samples out = h.render(480 * 12);
    // The note in four periods from period 2 on, and the same four periods later.
    const double now = amplitudeIn(out, 100.0, 960, 1920);
    const double later = amplitudeIn(out, 100.0, 960 + 1920, 1920);
    EXPECT_NEAR(std::pow(later / now, 0.25), std::exp(-0.69), 0.01);
}

struct LimitCase
{
    float rate;
    float outsideVolts;
    double limitHz;
};

class PluckedStringLimits : public ::testing::TestWithParam<LimitCase>
{
};

// A pitch beyond either limit plays like the limit itself.
TEST_P(PluckedStringLimits, PitchOutsideTheRangePlaysAtItsEdge)
{
    const LimitCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    double measured[2] = {};
    const float volts[2] = { c.outsideVolts, voltsFor(c.limitHz) };
    const long n = static_cast<long>(c.rate * 2.0f);
    for (int i = 0; i < 2; ++i)
    {
        ModuleHarness h("string", c.rate, 1);
        h.setParam("decay", 15.0f);
        h.setInput("voct", volts[i]);
        h.setInput("gate", 10.0f);
        const Samples out = h.render(n);
        measured[i]
            = lwtest::dominantFrequency(out, c.rate, c.limitHz * 0.5, std::min(c.limitHz * 1.5, c.rate * 0.49), static_cast<size_t>(n / 4));
    }
    EXPECT_NEAR(measured[0], measured[1], measured[1] * 0.005);
    if (c.limitHz == 20.0) // the line is long enough for the lowest note at every rate
    {
        EXPECT_NEAR(measured[0], 20.0, 0.2);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, PluckedStringLimits,
                         ::testing::Values(LimitCase { 48000.0f, 10.0f, 12000.0 }, LimitCase { 48000.0f, -10.0f, 20.0 },
                                           LimitCase { 44100.0f, -10.0f, 20.0 }, LimitCase { 96000.0f, -10.0f, 20.0 }));

struct SplitCase
{
    const char* name;
    std::function<float(int voice, long sample)> pitch;
};

class PluckedStringSplit : public ::testing::TestWithParam<SplitCase>
{
};

// A held note's loop may be longer or shorter than a sub-block, and a moving
// pitch retunes it sample by sample: each voice sounds the same however the
// host splits the samples.
TEST_P(PluckedStringSplit, ShortSubBlocksSoundLikeWholeOnes)
{
    const SplitCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    const int voices = 3;
    const long total = 6000;
    ModuleHarness whole("string", rate, voices), split("string", rate, voices);
    for (ModuleHarness* h : { &whole, &split })
    {
        h->setInputFunction("voct", voices, c.pitch);
        // Voices pluck one after another, the last one twice; their bursts do
        // not overlap, as the shared generator would deal them out differently.
        h->setInputFunction("gate", voices, [](int v, long t) { return t >= 400 * v && (v < 2 || t < 3000 || t >= 3100) ? 10.0f : 0.0f; });
    }
    whole.render(total);
    const std::vector<Samples> pieces = lwtest::renderVoicesInPieces(split, total, voices, "out");
    for (int v = 0; v < voices; ++v)
    {
        const Samples reference = whole.output("out", v);
        EXPECT_GT(lwtest::peak(reference), 0.5) << "voice " << v;
        EXPECT_EQ(pieces[static_cast<size_t>(v)], reference) << "voice " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Pitches, PluckedStringSplit,
                         ::testing::Values(
                             // Loops of about 180, 46 and 11 samples.
                             SplitCase { "Held", [](int v, long) { return voltsFor(v == 0 ? 261.6 : (v == 1 ? 1040.0 : 4200.0)); } },
                             // One voice glides while the others hold.
                             SplitCase { "Gliding",
                                         [](int v, long time) {
                                             return v == 1 ? voltsFor(300.0 + 0.05 * static_cast<double>(time)) : voltsFor(200.0 * (v + 1));
                                         } }),
                         [](const ::testing::TestParamInfo<SplitCase>& paramInfo) { return std::string(paramInfo.param.name); });

// A held note follows the decay knob at once: turned down mid-note, the
// string falls silent within its new decay time.
TEST(PluckedString, HeldNoteFollowsTheDecay)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("string", rate, 1);
    h.setParam("decay", 15.0f);
    h.setParam("bright", 1.0f);
    h.setInput("voct", 0.0f);
    h.setInput("gate", 10.0f);
    const Samples ringing = h.render(9600);
    h.setParam("decay", 0.1f);
    const Samples fading = h.render(9600);
    const double level = lwtest::rms(ringing, 4800, 9600);
    EXPECT_GT(level, 0.1);
    EXPECT_LT(lwtest::rms(fading, 4800, 9600), level * 1e-3); // 60 dB fall by 0.1 s
}

TEST(PluckedString, RecoversFromNonFinitePitch)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("string", rate, 1);
    h.setInputFunction("voct", 1, [](int, long t) { return t < 32 ? std::nanf("") : 0.0f; });
    h.setInputFunction("gate", 1, [](int, long t) { return t < 4800 || t >= 9600 ? 10.0f : 0.0f; });
    h.render(32);
    const Samples out = h.render(24000);
    ASSERT_TRUE(lwtest::allFinite(out));
    EXPECT_GT(lwtest::rms(out, 9600, 14400), 0.1);
    EXPECT_NEAR(lwtest::dominantFrequency(out, rate, 200.0, 330.0, 9600), 261.6256, 1.0);
}
} // namespace
