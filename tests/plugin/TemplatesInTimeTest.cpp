// The clocked templates follow the host's transport: their step gates open
// on the host's sixteenth-note grid wherever the host starts.

#include "plugin/PluginProcessor.h"
#include "plugin/Templates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Stands in for the host: it always reports playing at tempo bpm, with the quarter-note position
// ppq that the test moves forward before each block.
class MovingPlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setIsPlaying(true);
        info.setPpqPosition(ppq);
        return info;
    }
};

// One run: which template to build, the type id of its clocked module, the host tempo, and the
// host position in quarter notes at sample 0.
struct GridCase
{
    int templateIndex;
    const char* clockedType;
    double bpm;
    double startPpq;
};

// Renders in 32-sample host blocks and returns the samples at which the
// clocked module's gate output rises.
std::vector<long> gateEdges(const GridCase& c, long numSamples)
{
    constexpr double rate = 48000.0;
    constexpr int block = 32;
    // The play head is attached before prepareToPlay and the patch is applied after it, so the
    // processor is prepared with a host attached before any module exists.
    LitzenwirrProcessor p;
    MovingPlayHead head;
    head.bpm = c.bpm;
    p.setPlayHead(&head);
    p.prepareToPlay(rate, block);
    p.applyPatch(buildTemplate(c.templateIndex));

    lw::Module* clocked = nullptr;
    // If the template holds more than one module of this type, the last one found is the one
    // watched.
    for (lw::Module* m : p.engine.getModules())
        if (m->spec->id == c.clockedType)
            clocked = m;
    EXPECT_NE(clocked, nullptr);
    if (clocked == nullptr)
        return {};
    int gatePort = -1;
    for (size_t i = 0; i < clocked->spec->outputs.size(); ++i)
        if (clocked->spec->outputs[i].id == "gate")
            gatePort = static_cast<int>(i);

    std::vector<long> edges;
    bool high = false;
    juce::AudioBuffer<float> buffer(2, block);
    for (long start = 0; start < numSamples; start += block)
    {
        // Host position at the block's first sample, in quarter notes: at 120 bpm and 48 kHz each
        // 32-sample block moves it on by 32 × 2 / 48000 ≈ 0.00133.
        head.ppq = c.startPpq + static_cast<double>(start) * c.bpm / 60.0 / rate;
        juce::MidiBuffer midi;
        // Three notes are held from the first sample on, so any module that plays held notes has
        // something to step through.
        if (start == 0)
            for (int note : { 64, 60, 67 })
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        p.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < block; ++s)
                EXPECT_TRUE(std::isfinite(buffer.getSample(ch, s)));
        const float* gate = clocked->outputs[static_cast<size_t>(gatePort)].data[0];
        for (int s = 0; s < block; ++s)
        {
            // Because high carries over from one block to the next, a gate that stays open across
            // a block boundary counts as a single rise.
            if (! high && gate[s] >= 1.0f)
                edges.push_back(start + s);
            high = gate[s] >= 1.0f;
        }
    }
    // Detached before head goes out of scope, so the processor keeps no pointer to it.
    p.setPlayHead(nullptr);
    return edges;
}

class ClockedTemplate : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(ClockedTemplate, GatesOpenOnTheHostsSixteenthGrid)
{
    const GridCase c = GetParam();
    // At 120 bpm a sixteenth lasts 48000 × 60 / 120 / 4 = 6000 samples.
    const double samplesPerSixteenth = 48000.0 * 60.0 / c.bpm / 4.0;
    const auto edges = gateEdges(c, 48000 * 3);
    ASSERT_GE(edges.size(), 8u);
    for (long edge : edges)
    {
        if (edge == 0)
            continue; // the step the host starts in plays at once
        const double ppq = c.startPpq + static_cast<double>(edge) * c.bpm / 60.0 / 48000.0;
        // std::remainder gives the distance in quarters to the nearest multiple of 0.25.
        // Multiplying by 4 turns that into sixteenths, and multiplying by samplesPerSixteenth
        // turns it into samples. An edge passes if it falls within just over one sample of the
        // grid.
        const double offGrid = std::remainder(ppq, 0.25) * 4.0 * samplesPerSixteenth;
        EXPECT_LE(std::abs(offGrid), 1.01) << "gate at sample " << edge << " is " << offGrid << " samples off the grid";
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, ClockedTemplate,
                         ::testing::Values(GridCase { 2, "seq", 120.0, 0.0 }, GridCase { 2, "seq", 97.0, 3.1 },
                                           GridCase { 4, "arp", 120.0, 0.0 }, GridCase { 4, "arp", 140.0, 7.3 }),
                         [](const ::testing::TestParamInfo<GridCase>& paramInfo)
                         { return std::string(paramInfo.param.clockedType) + "_" + std::to_string(paramInfo.index); });
} // namespace
