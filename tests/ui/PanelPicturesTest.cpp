// Pictures of every panel in the product's look, one PNG per module type, the
// output panel, and one sheet with all of them, for a person to look over.
#include "tests/ui/UiTestKit.h"

#include "plugin/PluginProcessor.h"
#include "ui/QuarnLookAndFeel.h"
#include "ui/rack/MixerComponent.h"
#include "ui/rack/OutputPanel.h"

#include "engine/modules/utilities/Mixer.h"

namespace
{
// Deletes the old file first because a JUCE FileOutputStream writes after any existing contents;
// returns false when the stream cannot open or the PNG write fails.
bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

// Places pictures left to right with 8 px gaps and wraps when the next one would pass maxWidth;
// with maxWidth 2400 and pictures 900 wide, they go at x 8 and 916, and the third starts a new
// row.
juce::Image sheetOf(const std::vector<juce::Image>& pictures, int maxWidth)
{
    constexpr int gap = 8;
    int width = 0, height = 0, x = gap, y = gap, rowHeight = 0;
    std::vector<juce::Point<int>> places;
    for (const auto& picture : pictures)
    {
        // The x > gap test puts a picture wider than maxWidth alone on its row instead of opening
        // an empty row before it.
        if (x > gap && x + picture.getWidth() > maxWidth)
        {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        places.push_back({ x, y });
        x += picture.getWidth() + gap;
        rowHeight = std::max(rowHeight, picture.getHeight());
        width = std::max(width, x);
        height = std::max(height, y + rowHeight + gap);
    }
    juce::Image sheet(juce::Image::ARGB, width, height, true);
    juce::Graphics g(sheet);
    // Fills the sheet with one background colour, so the 8 px gaps between pictures show it.
    g.fillAll(juce::Colour(0xff08162du));
    for (size_t i = 0; i < pictures.size(); ++i)
        g.drawImageAt(pictures[i], places[i].x, places[i].y);
    return sheet;
}

TEST(PanelPicturesTest, EveryPanelIsWrittenAsPngAndOnOneSheet)
{
    QuarnLookAndFeel lookAndFeel;
    LitzenwirrProcessor processor;
    lwtest::RecordingHost host { &processor.apvts };
    const auto dir = lwtest::picturesDir();
    std::vector<juce::Image> pictures;
    lw::Signal signal;

    // Paints the panel in the product's look, writes it, and reads the file back to check that the
    // PNG is exactly the panel's size.
    const auto keep = [&](juce::Component& panel, const juce::String& name)
    {
        panel.setLookAndFeel(&lookAndFeel);
        auto picture = lwtest::paintToImage(panel);
        panel.setLookAndFeel(nullptr);
        const auto file = dir.getChildFile("panel-" + name + ".png");
        EXPECT_TRUE(writePng(picture, file)) << file.getFullPathName();
        auto readBack = juce::ImageFileFormat::loadFrom(file);
        EXPECT_EQ(readBack.getBounds(), panel.getLocalBounds()) << name;
        pictures.push_back(picture);
    };

    for (const auto& spec : lw::registry())
    {
        if (spec.id == "output")
            continue;
        SCOPED_TRACE(spec.id);
        auto module = lwtest::makeModule(spec.id);
        // Lit lamps and, on the mixer, a few patched channels, as in a playing patch.
        for (int m = 0; m < module->meterCount; ++m)
            module->setMeter(m, 0.2f + 0.6f * float(m % 3) / 2.0f);
        std::unique_ptr<rack::ModuleComponent> panel;
        if (dynamic_cast<lw::Mixer*>(module.get()) != nullptr)
        {
            module->inputs[0] = module->inputs[2] = &signal;
            panel = std::make_unique<rack::MixerComponent>(*module, host);
        }
        else
            panel = std::make_unique<rack::ModuleComponent>(*module, host);
        panel->updateSize();
        panel->refresh();
        keep(*panel, juce::String(spec.id));
    }

    rack::OutputPanel output { processor, host };
    output.setSize(176, 654);
    output.updateMeters(0.7f, 0.25f);
    keep(output, "output");

    const auto sheet = sheetOf(pictures, 2400);
    EXPECT_TRUE(writePng(sheet, dir.getChildFile("panels-sheet.png")));
    // One picture per registered module panel plus the output panel, so this count follows the
    // registry.
    EXPECT_EQ(pictures.size(), 34u);
}
} // namespace
