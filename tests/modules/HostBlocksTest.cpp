// Hosts send blocks of any length, so modules see short sub-blocks: the sound
// must not depend on how the samples are split.

#include "engine/Denormals.h"
#include "tests/kit/ModuleTestKit.h"
#include "engine/dsp/Pi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using lwtest::ModuleHarness;
using lwtest::Samples;

struct SplitCase
{
    const char* type;
    const char* port;
    double tolerance; // volts
    std::function<void(ModuleHarness&)> setup;
};

class HostBlocks : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(HostBlocks, ShortSubBlocksSoundLikeWholeOnes)
{
    const SplitCase c = GetParam();
    lw::ScopedFlushDenormals flush;
    const long total = 9000;
    ModuleHarness whole(c.type), split(c.type);
    c.setup(whole);
    c.setup(split);
    const Samples reference = whole.render(total, c.port);

    Samples pieces;
    lwtest::renderInPieces(total,
                           [&](long n)
                           {
                               const Samples part = split.render(n, c.port);
                               pieces.insert(pieces.end(), part.begin(), part.end());
                           });
    // Gain ramps run over one call, so a new mixer's fade-in may differ at the start.
    double worst = 0.0;
    for (size_t i = 64; i < reference.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(pieces[i]) - reference[i]));
    EXPECT_LE(worst, c.tolerance);
    EXPECT_GT(lwtest::peak(reference), 0.5); // the case makes sound
}

float sine(long t, double hz)
{
    return static_cast<float>(5.0 * std::sin(2.0 * lw::piOf<double> * hz * static_cast<double>(t) / 48000.0));
}

INSTANTIATE_TEST_SUITE_P(
    Modules, HostBlocks,
    ::testing::Values(
        // Attack, decay, sustain and release all cross short sub-blocks.
        SplitCase { "adsr", "env", 1e-4,
                    [](ModuleHarness& h)
                    {
                        h.setParam("a", 0.01f);
                        h.setParam("d", 0.03f);
                        h.setParam("s", 0.5f);
                        h.setParam("r", 0.02f);
                        h.setInputFunction("gate", 1, [](int, long time) { return time >= 100 && time < 5000 ? 10.0f : 0.0f; });
                    } },
        // A held pitch: the phase runs on by exactly the samples rendered.
        SplitCase { "vco", "sin", 1e-3, [](ModuleHarness& h) { h.setInput("voct", 0.5f); } },
        SplitCase { "vca", "out", 1e-5,
                    [](ModuleHarness& h)
                    {
                        h.setInputFunction("in", 1, [](int, long time) { return sine(time, 220.0); });
                        h.setInputFunction("cv", 1, [](int, long time) { return time < 4000 ? 10.0f : 4.0f; });
                    } },
        SplitCase { "vcf", "lp", 1e-4,
                    [](ModuleHarness& h)
                    {
                        h.setInputFunction("in", 1, [](int, long time) { return sine(time, 330.0) + sine(time, 2900.0); });
                        h.setInputFunction("cutoff", 1, [](int, long time) { return time < 3000 ? 0.0f : 2.0f; });
                    } },
        SplitCase { "mixer", "l", 1e-5,
                    [](ModuleHarness& h) { h.setInputFunction("in1", 1, [](int, long time) { return sine(time, 440.0); }); } },
        SplitCase { "xfade", "out", 1e-5,
                    [](ModuleHarness& h)
                    {
                        h.setInputFunction("a", 1, [](int, long time) { return sine(time, 110.0); });
                        h.setInput("b", 3.0f);
                        h.setInput("cv", 3.0f);
                    } }),
    [](const ::testing::TestParamInfo<SplitCase>& paramInfo) { return std::string(paramInfo.param.type); });
} // namespace

// Every module type inside an engine: host blocks that split into short
// sub-blocks must sound like blocks of 512. The stale tails of short rows hold
// earlier samples there, so a module that lets them reach its state, a meter
// or a later sample shows up here.
namespace
{
// Samples at which every host block size of the test starts a sub-block, so
// a note lands at the same sample whatever the split.
bool startsSubBlockInEverySplit(long t, const std::vector<int>& blockSizes)
{
    for (int block : blockSizes)
        if (t % block % lw::subBlockSize != 0)
            return false;
    return true;
}

std::vector<lw::MidiEvent> chordsAtCommonStarts(long total, const std::vector<int>& blockSizes)
{
    std::vector<long> times;
    for (long t = 0; t < total && times.size() < 4; ++t)
        if (startsSubBlockInEverySplit(t, blockSizes))
            times.push_back(t);
    std::vector<lw::MidiEvent> events;
    auto add = [&events](long t, uint8_t status, uint8_t note, uint8_t velocity) {
        events.push_back(lw::MidiEvent { static_cast<int32_t>(t), status, note, velocity });
    };
    const uint8_t chord[] = { 48, 55, 64, 71 };
    for (size_t k = 0; k < times.size(); ++k)
        for (uint8_t note : chord)
            add(times[k], k % 2 == 0 ? 0x90 : 0x80, static_cast<uint8_t>(note + (k / 2) * 2), 100);
    return events;
}

// The module under test with its inputs fed from noise and an LFO, sources
// whose samples do not depend on the split: all of them, or only the first,
// so the others play their defaults. Pitch, gate and trigger inputs are left
// to the keyboard. Outputs `first` and `first + 1` go to the left and right output.
lw::PatchData patchAround(const lw::ModuleSpec& spec, size_t first, bool allInputs)
{
    lw::PatchData p;
    p.modules.push_back(lw::ModuleState { 1, "noise", 0, 0, {} });
    p.modules.push_back(lw::ModuleState { 2, "lfo", 150, 0, { { "rate", 3.0f } } });
    p.modules.push_back(lw::ModuleState { 3, spec.id, 300, 0, {} });
    const char* sources[] = { "white", "sin" };
    for (size_t j = 0; j < (allInputs ? spec.inputs.size() : std::min<size_t>(1, spec.inputs.size())); ++j)
    {
        const std::string& port = spec.inputs[j].id;
        if (port == "voct" || port == "gate" || port == "trig")
            continue;
        p.cables.push_back(lw::CableState { j % 2 == 0 ? 1 : 2, sources[j % 2], 3, port, 0 });
    }
    p.cables.push_back(lw::CableState { 3, spec.outputs[first].id, 0, "l", 0 });
    if (first + 1 < spec.outputs.size())
        p.cables.push_back(lw::CableState { 3, spec.outputs[first + 1].id, 0, "r", 0 });
    return p;
}

// Where a type's sound may depend on the split, and why.
struct SplitAllowance
{
    const char* type;
    int voices;
    double tolerance; // of full scale
};

const SplitAllowance splitAllowances[] = {
    // At a steady pitch its phase is a line anchored at each sub-block's
    // start, so the split moves it by rounding, and a saw or pulse edge by up
    // to a sample; its own split test holds the sine to 1e-3.
    { "vco", 4, 0.2 },
    // Its voices draw their pluck noise from one generator in turn, so with
    // several voices the split decides which voice gets which noise.
    { "string", 1, 1e-5 },
};

SplitAllowance allowanceFor(const std::string& type)
{
    for (const SplitAllowance& a : splitAllowances)
        if (type == a.type)
            return a;
    return { nullptr, 4, 1e-5 };
}

TEST(HostBlocksInEngine, EveryModuleTypeSoundsTheSameInAnyHostBlockSize)
{
    lw::ScopedFlushDenormals flush;
    const long total = 110000; // the fourth common start is sample 96096
    // A new module fades its gains in over its first sub-block, whatever its length.
    const long fadeIn = lw::subBlockSize;
    const std::vector<int> splits = { 1, 7, 33, 48, 100 };
    std::vector<int> allSizes = splits;
    allSizes.push_back(512);
    const std::vector<lw::MidiEvent> events = chordsAtCommonStarts(total, allSizes);
    ASSERT_GE(events.size(), 12u); // notes start and end more than once

    int checked = 0;
    for (const lw::ModuleSpec& spec : lw::registry())
    {
        const SplitAllowance allowance = allowanceFor(spec.id);
        double loudest = 0.0;
        for (size_t first = 0; first < spec.outputs.size(); first += 2)
            for (bool allInputs : { true, false })
            {
                const lw::PatchData patch = patchAround(spec, first, allInputs);
                auto renderIn = [&](int blockSize)
                {
                    lw::Engine engine;
                    engine.prepare(48000.0);
                    engine.requestedVoices.store(allowance.voices);
                    engine.loadPatch(patch);
                    return lwtest::renderEngine(engine, total, events, blockSize);
                };
                const lwtest::EngineRender whole = renderIn(512);
                loudest = std::max({ loudest, lwtest::peak(whole.left), lwtest::peak(whole.right) });
                for (int blockSize : splits)
                {
                    const lwtest::EngineRender split = renderIn(blockSize);
                    double worst = 0.0;
                    for (long i = fadeIn; i < total; ++i)
                        worst = std::max(
                            { worst, std::abs(static_cast<double>(split.left[static_cast<size_t>(i)]) - whole.left[static_cast<size_t>(i)]),
                              std::abs(static_cast<double>(split.right[static_cast<size_t>(i)]) - whole.right[static_cast<size_t>(i)]) });
                    EXPECT_LE(worst, allowance.tolerance)
                        << spec.id << " output " << spec.outputs[first].id << (allInputs ? ", all inputs" : ", first input")
                        << ", host blocks of " << blockSize;
                }
                ++checked;
            }
        // The case makes sound, unless the type has no outputs (the scope).
        if (! spec.outputs.empty())
        {
            EXPECT_GT(loudest, 0.01) << spec.id << " is silent";
        }
    }
    EXPECT_GT(checked, 30);
}
} // namespace
