// The editor's alerts as JUCE really opens them: windows of their own with no
// parent, which must still wear the editor's look and the product face.
#include "tests/ui/TextInk.h"
#include "tests/xvfb/DesktopEditor.h"
#include "tests/xvfb/ScreenKit.h"

#include "ui/UiFont.h"

#include <gtest/gtest.h>

namespace
{
using lwtest::openAlert;
using lwtest::settle;
using lwtest::shareOf;

// Text drawn in the product face is as wide as that face draws it; JUCE's
// default face draws each text measured here wider by more than the tolerance.
void expectProductFace(const juce::Image& picture, juce::Rectangle<int> area, const juce::String& text, const juce::Font& font)
{
    const juce::Colour ink { 0xffcfe3ffu }, background { 0xff0a2147u };
    const int product = lwtest::inkWidthOf(font, text, ink, background);
    const int plain = lwtest::inkWidthOf(juce::Font(font.getHeight(), font.getStyleFlags()), text, ink, background);
    ASSERT_GT(std::abs(product - plain), 5) << text;
    EXPECT_NEAR(lwtest::inkColumns(picture, area, ink).getLength(), product, 2) << text << ", default face " << plain;
}

void expectProductAlert(juce::AlertWindow& alert, juce::LookAndFeel& look, const juce::String& title)
{
    EXPECT_EQ(alert.getName(), title);
    EXPECT_EQ(&alert.getLookAndFeel(), &look);
    const auto picture = alert.createComponentSnapshot(alert.getLocalBounds());
    EXPECT_GT(shareOf(picture, juce::Colour(0xff0a2147u)), 0.5);

    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            EXPECT_EQ(&button->getLookAndFeel(), &look) << button->getButtonText();
        }
    // The title opens the text, right of the sign's 80 pixels.
    const auto titleFont = uiFont(18.0f, juce::Font::bold);
    const int titleBottom = 10 + juce::roundToInt(titleFont.getHeight()) + 4;
    expectProductFace(picture, { 90, 10, alert.getWidth() - 100, titleBottom - 10 }, title, titleFont);
}

TEST(AlertLook, AlertsOpenInTheEditorsLookAndFace)
{
    LitzenwirrProcessor processor;
    lwtest::RealAlerts dialogs;
    lwtest::DesktopEditor editor(processor, dialogs);
    ASSERT_NE(editor.get(), nullptr);
    auto& look = editor->getLookAndFeel();

    auto* templates = dynamic_cast<juce::Button*>(editor->findChildWithID(LitzenwirrEditor::Ids::templates));
    ASSERT_NE(templates, nullptr);
    templates->triggerClick();
    settle();
    ASSERT_NE(dialogs.menuDone, nullptr);
    dialogs.menuDone(2);
    settle();
    auto* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    expectProductAlert(*alert, look, "Patch ersetzen?");
    alert->exitModalState(0);
    settle();

    juce::TemporaryFile notAPatch(".litzenwirr");
    ASSERT_TRUE(notAPatch.getFile().replaceWithText("kein Patch"));
    auto* open = dynamic_cast<juce::Button*>(editor->findChildWithID(LitzenwirrEditor::Ids::open));
    ASSERT_NE(open, nullptr);
    open->triggerClick();
    settle();
    ASSERT_NE(dialogs.fileDone, nullptr);
    dialogs.fileDone(notAPatch.getFile());
    settle();
    alert = openAlert();
    ASSERT_NE(alert, nullptr);
    expectProductAlert(*alert, look, "Kein Patch");
    alert->exitModalState(0);
    settle();
    EXPECT_EQ(openAlert(), nullptr);
}
} // namespace
