// What all effects share: the folding of polyphonic inputs into one stereo
// voice, and recovery once a non-finite value has passed through.

#include "engine/Denormals.h"
#include "engine/ModuleRules.h"
#include "tests/kit/EffectsKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lwtest;

namespace
{
const char* const stereoEffects[] = { "delay", "reverb", "chorus", "phaser", "comp" };

struct FoldCase
{
    const char* name;
    std::vector<float> left;  // voices at "l"; empty = unpatched
    std::vector<float> right; // voices at "r"; empty = unpatched
    float expectedLeft;
    float expectedRight;
};

const FoldCase foldCases[] = {
    { "only_l_three_voices", { 1.0f, 2.0f, 3.0f }, {}, 6.0f, 6.0f },
    { "both_patched", { 1.0f, -0.5f }, { 0.25f, 0.25f, 0.5f }, 0.5f, 1.0f },
    { "eight_voices_added_not_averaged", { 1, 1, 1, 1, 1, 1, 1, 1 }, {}, 8.0f, 8.0f },
    { "only_r_patched", {}, { 2.0f }, 0.0f, 2.0f },
    { "nothing_patched", {}, {}, 0.0f, 0.0f },
};

class StereoFolding : public ::testing::TestWithParam<const char*>
{
};

// With mix 0 every stereo effect passes its folded input unchanged, in one voice.
TEST_P(StereoFolding, MixZeroPassesTheFoldedInputInOneVoice)
{
    lw::ScopedFlushDenormals flush;
    for (const FoldCase& c : foldCases)
    {
        SCOPED_TRACE(c.name);
        ModuleHarness h(GetParam(), 48000.0f, 8);
        h.setParam("mix", 0.0f);
        if (! c.left.empty())
            h.setInputVoices("l", c.left);
        if (! c.right.empty())
            h.setInputVoices("r", c.right);
        const Samples left = h.render(200, "l");
        const Samples right = h.output("r");
        EXPECT_EQ(h.outputVoices("l"), 1);
        EXPECT_EQ(h.outputVoices("r"), 1);
        for (size_t s = 0; s < left.size(); ++s)
        {
            ASSERT_FLOAT_EQ(left[s], c.expectedLeft) << s;
            ASSERT_FLOAT_EQ(right[s], c.expectedRight) << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, StereoFolding, ::testing::ValuesIn(stereoEffects),
                         [](const ::testing::TestParamInfo<const char*>& paramInfo) { return std::string(paramInfo.param); });

TEST(StereoFolding, PolyphonicVoicesEnterTheEchoAsTheirSum)
{
    lw::ScopedFlushDenormals flush;
    ModuleHarness h("delay", 48000.0f, 8);
    h.setParam("mix", 1.0f);
    h.setParam("feedback", 0.0f);
    h.setParam("time", 0.01f);
    h.setInputFunction("l", 8, impulseAt(0)); // 1 V on each of 8 voices
    const Samples out = h.render(600, "l");
    EXPECT_NEAR(out[480], 5.0 * std::tanh(0.2 * 8.0), 2e-3);
}

// Renders `type` with every input patched: silence, then a probe tone from
// sample `probeFrom`. While the first 64 samples, `poisoned` (if any) carries `poison`.
Samples renderAfterPoison(const std::string& type, const std::string& poisoned, float poison, long probeFrom, long length)
{
    ModuleHarness h(type, 48000.0f);
    if (type == "delay")
        h.setParam("feedback", 0.0f); // no lingering repeats of what the poison wrote
    const auto tone = sineWave(330.0, 48000.0, 2.0f);
    for (const lw::PortSpec& port : h.module().spec->inputs)
    {
        const bool hit = port.id == poisoned;
        h.setInputFunction(port.id, 2,
                           [=](int v, long t)
                           {
                               if (t < 64)
                                   return hit ? poison : 0.0f;
                               return t >= probeFrom ? tone(v, t) * (v == 0 ? 1.0f : 0.5f) : 0.0f;
                           });
    }
    h.render(length - 4800);
    Samples all = h.render(4800);
    for (size_t o = 1; o < h.module().spec->outputs.size(); ++o)
    {
        const Samples other = h.output(h.module().spec->outputs[o].id);
        all.insert(all.end(), other.begin(), other.end());
    }
    return all;
}

class StereoRecovery : public ::testing::TestWithParam<std::string>
{
};

// A non-finite value at any input must not leave a memory poisoned: once it
// has passed and the module has had time to ring out, it sounds exactly like a
// module that never saw it.
TEST_P(StereoRecovery, SoundsAsNewAfterANonFiniteInput)
{
    lw::ScopedFlushDenormals flush;
    const std::string type = GetParam();
    constexpr long probeFrom = 72000;
    constexpr long length = probeFrom + 9600;
    const Samples reference = renderAfterPoison(type, "", 0.0f, probeFrom, length);
    ASSERT_GT(peak(reference), 0.05) << "the probe is heard";
    for (const lw::PortSpec& port : lw::findSpec(type)->inputs)
        for (float poison : { nanValue, infValue, -infValue })
        {
            SCOPED_TRACE(port.id);
            SCOPED_TRACE(poison);
            const Samples out = renderAfterPoison(type, port.id, poison, probeFrom, length);
            ASSERT_TRUE(allFinite(out));
            ASSERT_EQ(out.size(), reference.size());
            double worst = 0.0;
            for (size_t s = 0; s < out.size(); ++s)
                worst = std::max(worst, static_cast<double>(std::abs(out[s] - reference[s])));
            EXPECT_LT(worst, 1e-4);
        }
}

INSTANTIATE_TEST_SUITE_P(Effects, StereoRecovery,
                         ::testing::Values("delay", "reverb", "chorus", "phaser", "drive", "folder", "crush", "ring", "comp"),
                         [](const ::testing::TestParamInfo<std::string>& paramInfo) { return paramInfo.param; });
} // namespace
