// The echo and the reverb work a whole row at a time and skip work while they
// hold only silence. Neither may change what they play: short sub-blocks must
// give the samples of whole ones, and silent lines must move on exactly as if
// every zero had been written, so the next sound comes out where it would have.

#include "engine/Denormals.h"
#include "engine/ModuleSpec.h"
#include "engine/modules/effects/Echo.h"
#include "engine/modules/effects/Reverb.h"
#include "tests/kit/EffectsKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::unique_ptr<lw::Module> makePrepared(const char* type, float rate)
{
    const lw::ModuleSpec* spec = lw::findSpec(type);
    auto module = spec->factory();
    module->init(*spec, 1);
    module->prepare(rate);
    return module;
}

TEST(Silence, EchoAndReverbLinesAdvanceThroughSilenceAsIfWritten)
{
    lw::ScopedFlushDenormals flush;
    const float rate = 44100.0f;
    auto echo = makePrepared("delay", rate);
    auto reverb = makePrepared("reverb", rate);
    lw::Signal silence, sound;
    for (float& x : sound.data[0])
        x = 1.0f;
    lw::ProcessContext context;
    context.sampleRate = rate;
    context.invSampleRate = 1.0f / rate;

    // A sound, its tail, then long silence in sub-blocks of two lengths.
    long written = 0;
    auto run = [&](const lw::Signal* in, int n)
    {
        context.numSamples = n;
        echo->inputs[lw::Echo::leftInput] = in;
        reverb->inputs[lw::Reverb::leftInput] = in;
        echo->process(context);
        reverb->process(context);
        written += n;
    };
    run(&sound, 32);
    for (int k = 0; k < 100000; ++k)
        run(&silence, k % 3 == 0 ? 17 : 32);

    const auto& e = static_cast<const lw::Echo&>(*echo);
    EXPECT_EQ(e.left.writePos, written & e.left.mask);
    EXPECT_EQ(e.right.writePos, written & e.right.mask);
    const auto& r = static_cast<const lw::Reverb&>(*reverb);
    for (const auto& c : r.combs)
        EXPECT_EQ(c.pos, written % c.length);
    for (const auto& a : r.allpasses)
        EXPECT_EQ(a.pos, written % a.length);
    EXPECT_EQ(r.predelay.writePos, written & r.predelay.mask);
    for (int s = 0; s < 17; ++s)
    {
        EXPECT_EQ(echo->outputs[lw::Echo::leftOutput].data[0][s], 0.0f);
        EXPECT_EQ(reverb->outputs[lw::Reverb::leftOutput].data[0][s], 0.0f);
    }
}

struct SplitCase
{
    const char* name;
    const char* type;
    float sampleRate;
    std::vector<std::pair<const char*, float>> params;
    bool modulatedTime = false; // the time input keeps the echo gliding, sample by sample
};

class EffectSplits : public ::testing::TestWithParam<SplitCase>
{
};

// Sound on both inputs that differs between the sides and stops half way.
void setUp(lwtest::ModuleHarness& h, const SplitCase& c)
{
    h.setInputFunction("l", 2, [](int v, long t) { return t < 3000 ? std::sin(0.05f * static_cast<float>(t + 7 * v)) : 0.0f; });
    h.setInputFunction("r", 1, [](int, long t) { return t < 3000 ? std::sin(0.013f * static_cast<float>(t)) : 0.0f; });
    for (const auto& [id, value] : c.params)
        h.setParam(id, value);
    if (c.modulatedTime)
        h.setInputFunction("time", 1, [](int, long t) { return 2.0f * std::sin(0.002f * static_cast<float>(t)); });
}

// A short sub-block leaves stale samples at the end of every row it reads;
// none of them may reach a line, a filter or an output sample.
TEST_P(EffectSplits, ShortSubBlocksGiveTheSamplesOfWholeOnes)
{
    const SplitCase& c = GetParam();
    lw::ScopedFlushDenormals flush;
    const long total = 6000;
    lwtest::ModuleHarness whole(c.type, c.sampleRate), split(c.type, c.sampleRate);
    setUp(whole, c);
    setUp(split, c);
    const lwtest::Samples referenceL = whole.render(total, "l");
    const lwtest::Samples referenceR = whole.output("r");

    lwtest::Samples piecesL, piecesR;
    lwtest::renderInPieces(total,
                           [&](long n)
                           {
                               const lwtest::Samples partL = split.render(n, "l");
                               const lwtest::Samples partR = split.output("r");
                               piecesL.insert(piecesL.end(), partL.begin(), partL.end());
                               piecesR.insert(piecesR.end(), partR.begin(), partR.end());
                           });
    EXPECT_EQ(piecesL, referenceL);
    EXPECT_EQ(piecesR, referenceR);
    EXPECT_GT(lwtest::peak(referenceL, static_cast<size_t>(total / 2), static_cast<size_t>(total)), 0.05) << "the tail rings";
}

INSTANTIATE_TEST_SUITE_P(
    EchoAndReverb, EffectSplits,
    ::testing::Values(
        // 480 samples, a whole number: the line is read as plain stretches.
        SplitCase { "echo_whole_delay", "delay", 48000.0f, { { "time", 0.01f }, { "feedback", 0.7f } } },
        SplitCase {
            "echo_fractional_delay", "delay", 48000.0f, { { "time", 480.5f / 48000.0f }, { "feedback", 0.7f }, { "pingpong", 1.0f } } },
        SplitCase { "echo_modulated_time", "delay", 48000.0f, { { "time", 0.004f }, { "feedback", 0.8f } }, true },
        // 8 samples: shorter than a sub-block, so writes feed reads within one.
        SplitCase { "echo_shorter_than_a_sub_block", "delay", 8000.0f, { { "time", 0.001f }, { "feedback", 0.9f } } },
        SplitCase { "reverb", "reverb", 48000.0f, { { "mix", 1.0f }, { "width", 0.3f } } },
        SplitCase { "reverb_fractional_predelay", "reverb", 44100.0f, { { "predelay", 100.5f / 44100.0f }, { "mix", 0.7f } } },
        // Combs of 25 to 37 samples: whole sub-blocks take the sample-by-sample path.
        SplitCase { "reverb_lines_shorter_than_a_sub_block", "reverb", 1000.0f, { { "mix", 1.0f }, { "size", 1.0f } } }),
    [](const ::testing::TestParamInfo<SplitCase>& paramInfo) { return std::string(paramInfo.param.name); });
} // namespace
