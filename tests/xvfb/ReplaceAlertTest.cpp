// The replace question as JUCE really shows it: a modal AlertWindow on a
// display, answered the way its buttons answer.
#include "tests/xvfb/DesktopEditor.h"
#include "tests/xvfb/ScreenKit.h"

#include "plugin/Templates.h"

#include <gtest/gtest.h>

namespace
{
using lwtest::openAlert;
using lwtest::settle;

// The module with id 0 is skipped, so this list can be compared with typesOf, which skips "output"
// entries.
std::vector<std::string> moduleTypes(LitzenwirrProcessor& processor)
{
    std::vector<std::string> types;
    for (auto* m : processor.engine.getModules())
        if (m->id != 0)
            types.push_back(m->spec->id);
    return types;
}

std::vector<std::string> typesOf(const PatchData& patch)
{
    std::vector<std::string> types;
    for (const auto& m : patch.modules)
        if (m.type != "output")
            types.push_back(m.type);
    return types;
}

// Texts come back in child order, which is how the buttons' order is checked.
std::vector<juce::String> buttonTexts(juce::AlertWindow& alert)
{
    std::vector<juce::String> texts;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            texts.push_back(button->getButtonText());
    return texts;
}

class ReplaceAlertTest : public ::testing::Test
{
protected:
    LitzenwirrProcessor processor;
    // RealAlerts shows the alert for real but only stores the menu callback, so the test answers
    // the menu through menuDone.
    lwtest::RealAlerts dialogs;
    lwtest::DesktopEditor editor { processor, dialogs };

    void SetUp() override { ASSERT_NE(editor.get(), nullptr); }

    // Picks a template from the menu and waits for the question to appear.
    juce::AlertWindow* askForTemplate(int item)
    {
        auto* button = dynamic_cast<juce::Button*>(editor->findChildWithID(LitzenwirrEditor::Ids::templates));
        if (button == nullptr)
            return nullptr;
        button->triggerClick();
        settle();
        // menuDone stays empty when the click never reached showMenu.
        if (dialogs.menuDone == nullptr)
            return nullptr;
        // The item id is passed back as if it had been picked in the menu.
        dialogs.menuDone(item);
        settle();
        // This returns null when no modal AlertWindow is open after the pick.
        return openAlert();
    }
};

TEST_F(ReplaceAlertTest, CancelKeepsThePatchAndReplaceLoadsTheTemplate)
{
    const auto start = moduleTypes(processor);
    // As the last expectation shows, menu item 3 loads buildTemplate(2).
    auto* alert = askForTemplate(3);
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isShowing());
    EXPECT_EQ(alert->getName(), "Patch ersetzen?");
    EXPECT_EQ(alert->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ(buttonTexts(*alert), (std::vector<juce::String> { "Ersetzen", "Abbrechen" }));
    // Result 0 answers like cancel: the alert closes and the modules stay unchanged.
    alert->exitModalState(0);
    settle();
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(moduleTypes(processor), start);

    alert = askForTemplate(3);
    ASSERT_NE(alert, nullptr);
    // Result 1 answers like the first button, "Ersetzen", which replaces the patch with the
    // template.
    alert->exitModalState(1);
    settle();
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(moduleTypes(processor), typesOf(buildTemplate(2)));
}

TEST_F(ReplaceAlertTest, AnswerAfterTheEditorClosedChangesNothing)
{
    const auto start = moduleTypes(processor);
    auto* alert = askForTemplate(5);
    ASSERT_NE(alert, nullptr);
    // The SafePointer turns null if closing the editor deletes the alert, so the answer is given
    // only if the alert is still there.
    juce::Component::SafePointer<juce::AlertWindow> safeAlert(alert);
    editor.close();
    settle();
    if (safeAlert != nullptr)
        safeAlert->exitModalState(1);
    settle();
    // Whether or not the alert survived, the patch must stay as it was.
    EXPECT_EQ(moduleTypes(processor), start);
}
} // namespace
