/*
 * Exercises the "eq" module: an unchanged module passes its input through, the low and high
 * shelves and the mid peak reach their gains at the band frequencies, the peak stays put across
 * sample rates, and gain changes reach every voice. It also checks recovery after NaN input, that
 * the coefficient cache rebuilds only on a real parameter move, and that a coefficient swap keeps
 * running filter states. Most tests go through ModuleHarness. One drives the module directly
 * through init, prepare and process so that it can be prepared again at a second rate.
 */
#include "tests/kit/ModuleTestKit.h"

#include "engine/Denormals.h"
#include "engine/ModuleRules.h"
#include "engine/modules/filters/Equalizer.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

constexpr float rate = 48000.0f;

// Feeds a unit sine at hz and renders 9600 samples to let the filter settle. It then measures the
// amplitude at hz over the next 48000 samples; because the input amplitude is 1, that amplitude
// converted to dB is the gain.
double eqGainDb(ModuleHarness& h, double hz)
{
    h.setInputFunction("in", 1,
                       [hz, &h](int, long t) { return static_cast<float>(std::sin(2.0 * lw::piOf<double> * hz * t / h.sampleRate())); });
    h.render(9600);
    return lwtest::toDb(lwtest::amplitudeAt(h.render(48000), h.sampleRate(), hz));
}

// Relies on the default parameters being flat: random input must pass within 1e-5.
TEST(Equalizer, FlatIsTheIdentity)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("eq", rate, 1);
    lw::Xorshift noise;
    std::vector<float> input(4800);
    // 4800 samples of noise scaled to ±5.
    for (float& x : input)
        x = 5.0f * noise.nextBipolar();
    h.setInputFunction("in", 1, [&input](int, long t) { return input[static_cast<size_t>(t)]; });
    const Samples out = h.render(4800);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], input[i], 1e-5) << i;
}

// One check: set param to value with the mid centre at midFreq, then expect expectedDb ± tolerance
// at hz.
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

// For example, low at 12 dB gives 6 dB at its 150 Hz corner, 12 at 20 Hz and 0 at 5 kHz; mid at 15
// dB centred at 3000 gives 15 there and 0 at 60 Hz.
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
    // Built by hand rather than through the harness so that prepare can be called again with a new
    // rate on the same module.
    auto eq = spec->factory();
    eq->init(*spec, 1);
    eq->setParam(eq->paramIndex("mid"), 12.0f);
    lw::Signal input;
    // The module reads its only input through this pointer; the test writes voice 0 of the signal
    // before each process call.
    eq->inputs[0] = &input;
    auto gainAt1k = [&](float fs)
    {
        // The second call prepares an already-run module at 96 kHz after 44.1 kHz, which is the
        // case under test.
        eq->prepare(fs);
        lw::ProcessContext context;
        context.sampleRate = fs;
        context.invSampleRate = 1.0f / fs;
        Samples out;
        for (long start = 0; start < static_cast<long>(fs); start += lw::subBlockSize)
        {
            context.numSamples = lw::subBlockSize;
            for (int s = 0; s < lw::subBlockSize; ++s)
                input.data[0][s] = static_cast<float>(std::sin(2.0 * lw::piOf<double> * 1000.0 * (start + s) / fs));
            eq->process(context);
            out.insert(out.end(), eq->outputs[0].data[0], eq->outputs[0].data[0] + lw::subBlockSize);
        }
        // Measures from the halfway point of the one-second render, past any start transient.
        return lwtest::toDb(lwtest::amplitudeAt(out, fs, 1000.0, out.size() / 2));
    };
    EXPECT_NEAR(gainAt1k(44100.0f), 12.0, 0.1);
    EXPECT_NEAR(gainAt1k(96000.0f), 12.0, 0.1);
}

TEST(Equalizer, GainChangeReachesEveryVoice)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("eq", rate, 8);
    // Three patched voices of amplitudes 1, 2 and 3 into an eight-voice harness; the output
    // follows the three patched voices.
    h.setInputFunction("in", 3,
                       [](int v, long t) { return static_cast<float>((v + 1) * std::sin(2.0 * lw::piOf<double> * 1000.0 * t / rate)); });
    h.render(4800);
    EXPECT_EQ(h.outputVoices("out"), 3);
    h.setParam("mid", -6.0f);
    h.render(4800);
    // The render before this one lets the new mid gain settle; only this last half second is
    // measured, with each voice's amplitude divided back out.
    h.render(24000);
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(lwtest::toDb(lwtest::amplitudeAt(h.output("out", v), rate, 1000.0) / (v + 1)), -6.0, 0.1) << v;

    ModuleHarness unpatched("eq", rate, 8);
    unpatched.render(64);
    // With nothing patched, the output carries a single voice whatever the voice count.
    EXPECT_EQ(unpatched.outputVoices("out"), 1);
}

TEST(Equalizer, RecoversFromNonFiniteInput)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("eq", rate, 1);
    h.setParam("low", 6.0f);
    // NaN for the first 32 samples, then a unit 1 kHz sine.
    h.setInputFunction("in", 1,
                       [](int, long t)
                       { return t < 32 ? std::nanf("") : static_cast<float>(std::sin(2.0 * lw::piOf<double> * 1000.0 * t / rate)); });
    h.render(32);
    const Samples out = h.render(4800);
    ASSERT_TRUE(lwtest::allFinite(out));
    // The low shelf leaves 1 kHz near unity, so an amplitude of about 1 from sample 2400 shows the
    // filter came back.
    EXPECT_NEAR(lwtest::amplitudeAt(out, rate, 1000.0, 2400), 1.0, 0.05);
}

// Spots every biquad coefficient of every voice, so a recompute is seen by its
// overwriting them.
void markCoefficients(lw::Equalizer& eq)
{
    // Marks the coefficient sets of all voices, not only the playing ones.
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
    // 5e-7 away from the default gain stays under the cache's 1e-6 tolerance, so nothing may be
    // rebuilt.
    h.setParam("mid", 5e-7f); // a gain close to 0 is the finest step the cache can see
    h.render(32);
    // 24 marks are eight voices times three bands; all of them surviving means no recompute.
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
        // Each move must overwrite all 24 marks; low at 2e-6 is just past the 1e-6 tolerance.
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
        const double w = 2.0 * lw::piOf<double> * t / rate;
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
    // The changed module jumps from 6.0 to 6.1 dB mid-stream while the steady one holds 6.1
    // throughout.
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
