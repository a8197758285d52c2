/*
 * Tests the "ring" module at 48 kHz through the harness. With only input "a" held at 5 V, the
 * output is a 220 Hz sine with a 5 V peak. Constant polyphonic voices at "a" come out as exact
 * scaled copies of one shared carrier. After a patched "b" is removed, the built-in carrier
 * carries on at the phase it would have reached had it never stopped.
 */
#include "engine/Denormals.h"
#include "tests/kit/EffectsKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lwtest;

namespace
{
TEST(RingModulator, BuiltInCarrierIsAFiveVoltSine)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ring", 48000.0f);
    h.setInput("a", 5.0f);
    const Samples out = h.render(48000);
    EXPECT_NEAR(frequencyByZeroCrossings(out, 48000.0), 220.0, 0.1);
    EXPECT_NEAR(peak(out), 5.0, 1e-3);
    EXPECT_NEAR(rms(out), 5.0 / std::sqrt(2.0), 0.01);
}

TEST(RingModulator, AllVoicesShareOneCarrier)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ring", 48000.0f);
    h.setInputVoices("a", { 1.0f, 2.0f, 3.0f, 4.0f });
    h.render(500);
    ASSERT_EQ(h.outputVoices("out"), 4);
    const Samples first = h.output("out", 0);
    EXPECT_GT(peak(first), 0.9);
    for (int v = 1; v < 4; ++v)
    {
        const Samples voice = h.output("out", v);
        for (size_t s = 0; s < first.size(); ++s)
            ASSERT_FLOAT_EQ(voice[s], first[s] * static_cast<float>(v + 1));
    }
}

TEST(RingModulator, CarrierRunsOnWhileReplaced)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("ring", 48000.0f);
    h.setParam("freq", 1000);
    h.setInput("a", 5.0f);
    h.setInputVoices("b", { 5.0f, 5.0f, 5.0f }); // a patched carrier widens the output too
    h.render(100);
    EXPECT_EQ(h.outputVoices("out"), 3);
    h.unpatch("b");
    // Sample s of this render is sample 100 + s since the harness started, so the expected sine is
    // phased as if the 1000 Hz carrier had kept running under the patched "b".
    const Samples out = h.render(20);
    for (size_t s = 0; s < out.size(); ++s)
        EXPECT_NEAR(out[s], 5.0 * std::sin(2.0 * lw::piOf<double> * 1000.0 * static_cast<double>(100 + s) / 48000.0), 2e-3);
}
} // namespace
