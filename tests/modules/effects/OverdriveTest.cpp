/*
 * Checks the overdrive module through the harness. Hard clipping at zero drive and 0 dB level
 * stays linear, so the tone low-pass can be measured on its own with sine inputs. Polyphonic DC
 * inputs show that each voice settles at its own value.
 */
#include "engine/Denormals.h"
#include "tests/kit/EffectsKit.h"

#include <gtest/gtest.h>

using namespace lwtest;

namespace
{
TEST(Overdrive, ToneFilterRollsOffTheHighs)
{
    lw::ScopedFlushDenormals flush;
    // A fresh harness for each frequency means no filter state carries over between measurements.
    auto level = [](double f)
    {
        ModuleHarness h("drive", 48000.0f);
        h.setParam("type", 1); // hard clip at unity drive: linear below 5 V
        h.setParam("drive", 0);
        h.setParam("level", 0);
        h.setParam("tone", 500);
        h.setInputFunction("in", 1, sineWave(f, 48000.0));
        return amplitudeAt(h.render(48000), 48000.0, f, 24000);
    };
    // A one-pole low-pass at 500 Hz: about -3 dB at its corner, -20 dB a decade up.
    EXPECT_NEAR(level(50.0), 1.0, 0.01);
    EXPECT_NEAR(toDb(level(500.0)), -3.0, 0.5);
    // 5000 Hz is ten times the corner: 1/sqrt(1 + 10²) ≈ 0.0995, or about -20 dB.
    EXPECT_NEAR(toDb(level(5000.0)), -20.0, 1.0);
}

TEST(Overdrive, EachVoiceKeepsItsOwnTone)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("drive", 48000.0f);
    h.setParam("type", 1);
    h.setParam("drive", 0);
    h.setParam("level", 0);
    h.setInputVoices("in", { 1.0f, -2.0f, 3.0f });
    // 4800 samples is 0.1 s at 48 kHz, long enough for DC to settle through the default tone
    // filter.
    h.render(4800);
    // The output has as many voices as the input. Each voice's last sample matching its own input
    // shows that no filter state is shared between voices.
    ASSERT_EQ(h.outputVoices("out"), 3);
    EXPECT_NEAR(h.output("out", 0).back(), 1.0f, 1e-4);
    EXPECT_NEAR(h.output("out", 1).back(), -2.0f, 1e-4);
    EXPECT_NEAR(h.output("out", 2).back(), 3.0f, 1e-4);
}
} // namespace
