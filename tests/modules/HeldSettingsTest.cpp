// Modules keep work that depends only on held inputs and knobs from one
// sub-block to the next: a held note must still follow a knob or a new sample
// rate at once.

#include "tests/kit/ModuleTestKit.h"

#include "engine/Denormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

constexpr double middleC = 261.6255653;

struct HeldPitchCase
{
    const char* name;
    const char* type;
    const char* output;
    std::function<void(ModuleHarness&)> start;  // patch and sound the held note
    std::function<void(ModuleHarness&)> change; // the knob or the rate
    double expectedHz;
};

void PrintTo(const HeldPitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldPitch : public ::testing::TestWithParam<HeldPitchCase>
{
};

TEST_P(HeldPitch, FollowsTheChangeAtOnce)
{
    const HeldPitchCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    ModuleHarness h(c.type, 48000.0f, 1);
    c.start(h);
    h.render(9600);
    c.change(h);
    // The new pitch from the first sub-block after the change, over a quarter second.
    const Samples after = h.render(static_cast<long>(h.sampleRate() / 4.0f), c.output);
    EXPECT_NEAR(lwtest::dominantFrequency(after, h.sampleRate(), c.expectedHz * 0.8, c.expectedHz * 1.2), c.expectedHz,
                c.expectedHz * 0.003);
}

void heldOscillator(ModuleHarness& h)
{
    h.setInput("voct", 0.0f);
}

// A comb rung by a click every quarter second, so it rings on after the change.
void ringingComb(ModuleHarness& h)
{
    h.setInput("voct", 0.0f);
    h.setParam("feedback", 0.95f);
    h.setParam("damp", 0.0f);
    h.setParam("mix", 1.0f);
    h.setInputFunction("in", 1, [&h](int, long t) { return t % static_cast<long>(h.sampleRate() / 4.0f) == 0 ? 1.0f : 0.0f; });
}

void heldString(ModuleHarness& h)
{
    h.setParam("decay", 15.0f);
    h.setKeyboard(0, 0.0f, true);
}

// The string plucks again after the rate change, the key still held.
void replucked(ModuleHarness& h, float rate)
{
    h.setSampleRate(rate);
    h.setKeyboard(0, 0.0f, false);
    h.render(lw::subBlockSize);
    h.setKeyboard(0, 0.0f, true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldPitch,
    ::testing::Values(
        HeldPitchCase { "OscillatorTune", "vco", "sin", heldOscillator, [](ModuleHarness& h) { h.setParam("tune", 7.0f); },
                        middleC* std::pow(2.0, 7.0 / 12.0) },
        HeldPitchCase { "OscillatorOctave", "vco", "sin", heldOscillator, [](ModuleHarness& h) { h.setParam("oct", 1.0f); },
                        middleC * 2.0 },
        HeldPitchCase { "OscillatorFine", "vco", "sin", heldOscillator, [](ModuleHarness& h) { h.setParam("fine", 100.0f); },
                        middleC* std::pow(2.0, 1.0 / 12.0) },
        HeldPitchCase { "OscillatorRate", "vco", "sin", heldOscillator, [](ModuleHarness& h) { h.setSampleRate(96000.0f); }, middleC },
        HeldPitchCase { "CombRate", "comb", "out", ringingComb, [](ModuleHarness& h) { h.setSampleRate(96000.0f); }, middleC },
        HeldPitchCase { "StringRate", "string", "out", heldString, [](ModuleHarness& h) { replucked(h, 96000.0f); }, middleC }),
    [](const ::testing::TestParamInfo<HeldPitchCase>& paramInfo) { return std::string(paramInfo.param.name); });

// The envelope's attack lasts its time in seconds after the rate changes.
TEST(HeldEnvelope, AttackKeepsItsTimeAtANewRate)
{
    lw::ScopedFlushDenormals flush;
    for (float rate : { 96000.0f, 22050.0f })
    {
        SCOPED_TRACE(rate);
        ModuleHarness h("adsr", 48000.0f, 1);
        h.setParam("a", 0.01f);
        h.setParam("s", 1.0f);
        h.setKeyboard(0, 0.0f, true);
        h.render(4800);
        h.setKeyboard(0, 0.0f, false);
        h.render(48000); // released to silence
        h.setSampleRate(rate);
        h.setKeyboard(0, 0.0f, true);
        const Samples env = h.render(static_cast<long>(rate * 0.02f), "env");
        long top = 0;
        while (top < static_cast<long>(env.size()) && env[static_cast<size_t>(top)] < 9.999f)
            ++top;
        EXPECT_NEAR(static_cast<double>(top), 0.01 * rate, 2.0);
    }
}
} // namespace
