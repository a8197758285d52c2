// The output panel's meter scale as painted, and what its meters repaint on
// the rack's timer ticks.
#include "UiTestKit.h"

#include "plugin/PluginProcessor.h"
#include "ui/rack/OutputPanel.h"

namespace
{
class OutputMeters : public ::testing::Test
{
protected:
    LitzenwirrProcessor processor;
    uitest::RecordingHost host { &processor.apvts };
    rack::OutputPanel panel { processor, host };

    OutputMeters() { panel.setSize(176, 654); }
};

// Centres of the blocks of text rows in the scale's column left of the bars;
// a row holds text where it differs from the plain panel beside the column.
std::vector<float> scaleLabelCentres(const juce::Image& image, juce::Rectangle<float> meters)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const int left = juce::roundToInt(meters.getX()) - 26;
    const int right = juce::roundToInt(meters.getX()) - 4;
    auto rowHasText = [&](int y) {
        const auto plain = data.getPixelColour(left - 4, y);
        for (int x = left; x < right; ++x)
        {
            const auto p = data.getPixelColour(x, y);
            if (std::abs(p.getRed() - plain.getRed()) + std::abs(p.getGreen() - plain.getGreen())
                    + std::abs(p.getBlue() - plain.getBlue()) > 30)
                return true;
        }
        return false;
    };
    std::vector<float> centres;
    int start = -1;
    for (int y = juce::roundToInt(meters.getY()) - 10; y <= juce::roundToInt(meters.getBottom()) + 10; ++y)
    {
        const bool text = rowHasText(y);
        if (text && start < 0)
            start = y;
        if (!text && start >= 0)
        {
            centres.push_back(0.5f * float(start + y));
            start = -1;
        }
    }
    return centres;
}

// At the smallest editor's rack height the bars are some 39 px high, and "-12"
// would cover "0": it is left out, the others stay where the scale puts them.
TEST_F(OutputMeters, ScaleLabelsNeverOverlap)
{
    struct Row
    {
        int rackHeight;
        std::vector<int> shownMarks;
    };
    for (const auto& row : { Row { 454, { 0, -24, -48 } }, Row { 654, { 0, -12, -24, -48 } } })
    {
        SCOPED_TRACE(row.rackHeight);
        panel.setSize(176, row.rackHeight);
        const auto meters = panel.getMeterArea();
        const auto centres = scaleLabelCentres(uitest::paintToImage(panel), meters);
        ASSERT_EQ(centres.size(), row.shownMarks.size());
        for (size_t i = 0; i < centres.size(); ++i)
        {
            const float expected = meters.getBottom() - float(row.shownMarks[i] + 60) * meters.getHeight() / 60.0f;
            EXPECT_NEAR(centres[i], expected, 2.0f) << "mark " << row.shownMarks[i];
        }
    }
}

// One second of silence after the fill has gone repaints nothing; while the
// level falls every tick shows it, and a new peak shows at once.
TEST_F(OutputMeters, RepaintOnlyWhenABarChanges)
{
    uitest::RepaintRecorder recorder(panel);
    panel.updateMeters(1.0f, 0.5f);
    EXPECT_EQ(recorder.areas.size(), 1u) << "the peak";

    int fallingTicks = 0;
    for (int tick = 0; tick < 60; ++tick)
    {
        const bool barShowsLevel = panel.getMeterLevel(0) >= 1e-3f;
        recorder.areas.clear();
        panel.updateMeters(0.0f, 0.0f);
        EXPECT_EQ(recorder.areas.size(), barShowsLevel ? 1u : 0u) << "tick " << tick;
        fallingTicks += barShowsLevel ? 1 : 0;
    }
    EXPECT_EQ(fallingTicks, 35);

    recorder.areas.clear();
    for (int tick = 0; tick < 30; ++tick)
        panel.updateMeters(0.0f, 0.0f);
    EXPECT_TRUE(recorder.areas.empty());

    panel.updateMeters(0.0f, 0.25f);
    ASSERT_EQ(recorder.areas.size(), 1u);
    EXPECT_TRUE(recorder.areas[0].toFloat().contains(panel.getMeterArea()));
}
} // namespace
