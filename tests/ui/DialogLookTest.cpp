// Alerts and tooltips in the product's look: the editor's alerts belong to it
// (JUCE takes an alert's look from that component), and its tips are drawn
// on the product's colours in the product face.
#include "tests/ui/EditorFixture.h"
#include "tests/ui/TextInk.h"

#include "ui/Theme.h"
#include "ui/UiFont.h"

namespace
{
using lwtest::EditorTest;
using Ids = LitzenwirrEditor::Ids;

juce::TooltipWindow& tooltipWindowOf(juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* tips = dynamic_cast<juce::TooltipWindow*>(child))
            return *tips;
    throw std::logic_error("the editor has no tooltip window");
}

TEST_F(EditorTest, TooltipsDrawInTheProductLook)
{
    openEditor();
    auto& tips = tooltipWindowOf(*editor);
    const juce::Colour tipText { 0xffcfe3ffu };
    const juce::Colour outline { 0xff2f5f9eu };
    // A tip shown, then another: each in the product face, whatever it says.
    for (const char* id : { Ids::open, Ids::zoom })
    {
        auto& target = part<juce::Component>(id);
        const auto text = dynamic_cast<juce::SettableTooltipClient&>(target).getTooltip();
        SCOPED_TRACE(text);
        tips.displayTip(target.getScreenBounds().getCentre(), text);
        ASSERT_TRUE(tips.isVisible());
        const auto picture = lwtest::paintToImage(tips);
        const auto bounds = picture.getBounds();

        EXPECT_GT(lwtest::countPixels(picture, bounds, theme::dark, 4), bounds.getWidth() * bounds.getHeight() / 2);
        for (const auto corner : { juce::Point<int>(0, 0), juce::Point<int>(bounds.getRight() - 1, bounds.getBottom() - 1) })
            EXPECT_EQ(picture.getPixelAt(corner.x, corner.y), outline);

        // As wide as the product face draws the text; JUCE's default face draws it wider.
        const int product = lwtest::inkWidthOf(uiFont(13.0f, juce::Font::bold), text, tipText, theme::dark);
        const int plain = lwtest::inkWidthOf(juce::Font(13.0f, juce::Font::bold), text, tipText, theme::dark);
        ASSERT_GT(std::abs(product - plain), 5);
        EXPECT_NEAR(lwtest::inkColumns(picture, bounds, tipText).getLength(), product, 2) << "default face: " << plain;
        tips.hideTip();
    }
}

// The replace question, a file that is no patch and a full rack: each alert
// path of the editor and its rack.
TEST_F(EditorTest, EveryAlertBelongsToTheEditor)
{
    openEditor();
    part<juce::TextButton>(Ids::templates).triggerClick();
    settle();
    dialogs.menus.back().done(2);

    juce::TemporaryFile notAPatch(".litzenwirr");
    ASSERT_TRUE(notAPatch.getFile().replaceWithText("kein Patch"));
    part<juce::TextButton>(Ids::open).triggerClick();
    settle();
    dialogs.files.back().done(notAPatch.getFile());

    while (processor.engine.addModule("vca", 0, 0) != nullptr)
    {
    }
    part<juce::TextButton>("category0").triggerClick();
    settle();
    lwtest::chooseItem(dialogs.menus.back().menu, juce::String::fromUTF8(lw::findSpec("vco")->name.c_str()));

    std::vector<juce::String> titles;
    for (const auto& alert : dialogs.alerts)
    {
        titles.push_back(alert.options.getTitle());
        EXPECT_EQ(alert.options.getAssociatedComponent(), editor.get()) << alert.options.getTitle();
    }
    EXPECT_EQ(titles, (std::vector<juce::String> { "Patch ersetzen?", "Kein Patch", "Rack voll" }));
}
} // namespace
