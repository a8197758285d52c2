// Hosts send blocks of any length, so modules see short sub-blocks: the sound
// must not depend on how the samples are split.

#include "engine/Denormals.h"
#include "tests/kit/ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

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
    const long sizes[] = { 1, 5, 31, 32, 33, 7, 64, 17, 2 };
    for (long done = 0, i = 0; done < total; ++i)
    {
        const long n = std::min(sizes[i % 9], total - done);
        const Samples part = split.render(n, c.port);
        pieces.insert(pieces.end(), part.begin(), part.end());
        done += n;
    }
    // Gain ramps run over one call, so a new mixer's fade-in may differ at the start.
    double worst = 0.0;
    for (size_t i = 64; i < reference.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(pieces[i]) - reference[i]));
    EXPECT_LE(worst, c.tolerance);
    EXPECT_GT(lwtest::peak(reference), 0.5); // the case makes sound
}

float sine(long t, double hz)
{
    return static_cast<float>(5.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(t) / 48000.0));
}

INSTANTIATE_TEST_SUITE_P(
    Modules, HostBlocks,
    ::testing::Values(
        // Attack, decay, sustain and release all cross short sub-blocks.
        SplitCase { "adsr", "env", 1e-4,
                    [](ModuleHarness& h) {
                        h.setParam("a", 0.01f);
                        h.setParam("d", 0.03f);
                        h.setParam("s", 0.5f);
                        h.setParam("r", 0.02f);
                        h.setInputFunction("gate", 1, [](int, long t) { return t >= 100 && t < 5000 ? 10.0f : 0.0f; });
                    } },
        // A held pitch: the phase runs on by exactly the samples rendered.
        SplitCase { "vco", "sin", 1e-3, [](ModuleHarness& h) { h.setInput("voct", 0.5f); } },
        SplitCase { "vca", "out", 1e-5,
                    [](ModuleHarness& h) {
                        h.setInputFunction("in", 1, [](int, long t) { return sine(t, 220.0); });
                        h.setInputFunction("cv", 1, [](int, long t) { return t < 4000 ? 10.0f : 4.0f; });
                    } },
        SplitCase { "vcf", "lp", 1e-4,
                    [](ModuleHarness& h) {
                        h.setInputFunction("in", 1, [](int, long t) { return sine(t, 330.0) + sine(t, 2900.0); });
                        h.setInputFunction("cutoff", 1, [](int, long t) { return t < 3000 ? 0.0f : 2.0f; });
                    } },
        SplitCase { "mixer", "l", 1e-5,
                    [](ModuleHarness& h) { h.setInputFunction("in1", 1, [](int, long t) { return sine(t, 440.0); }); } },
        SplitCase { "xfade", "out", 1e-5,
                    [](ModuleHarness& h) {
                        h.setInputFunction("a", 1, [](int, long t) { return sine(t, 110.0); });
                        h.setInput("b", 3.0f);
                        h.setInput("cv", 3.0f);
                    } }),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.type); });
} // namespace
