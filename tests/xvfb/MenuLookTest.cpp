// The header's menus as JUCE really opens them: a window of their own on the
// desktop, which must be drawn in the editor's look, not JUCE's default one.
#include "tests/xvfb/DesktopEditor.h"
#include "tests/xvfb/ScreenKit.h"

#include "ui/SystemDialogs.h"
#include "ui/rack/ModuleComponent.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using lwtest::settle;
using lwtest::shareOf;

// Opens every menu on screen and keeps what its window looked like at once,
// since bare Xvfb closes pop-up menus as soon as they appear.
class ShownMenus : public SystemDialogs
{
public:
    struct Window
    {
        juce::LookAndFeel* lookAndFeel = nullptr;
        juce::Image picture;
    };
    std::vector<Window> windows;

    void showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void(int)> done) override
    {
        auto& desktop = juce::Desktop::getInstance();
        std::set<juce::Component*> before;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            before.insert(desktop.getComponent(i));
        SystemDialogs::showMenu(menu, options, std::move(done));
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i); before.count(c) == 0)
                windows.push_back({ &c->getLookAndFeel(), c->createComponentSnapshot(c->getLocalBounds()) });
        juce::PopupMenu::dismissAllActiveMenus();
    }
};

TEST(MenuLook, HeaderMenusOpenInTheEditorsLook)
{
    LitzenwirrProcessor processor;
    ShownMenus dialogs;
    lwtest::DesktopEditor editor(processor, dialogs);
    ASSERT_NE(editor.get(), nullptr);

    auto& look = editor->getLookAndFeel();
    const auto background = look.findColour(juce::PopupMenu::backgroundColourId);
    ASSERT_NE(background, juce::LookAndFeel_V4().findColour(juce::PopupMenu::backgroundColourId));
    const char* buttons[]
        = { "category0", "category1", "category2", "category3", "category4", "category5", LitzenwirrEditor::Ids::templates };
    for (const char* id : buttons)
    {
        auto* button = dynamic_cast<juce::Button*>(editor->findChildWithID(id));
        ASSERT_NE(button, nullptr) << id;
        dialogs.windows.clear();
        button->triggerClick();
        settle(50);
        ASSERT_EQ(dialogs.windows.size(), 1u) << id;
        EXPECT_EQ(dialogs.windows[0].lookAndFeel, &look) << id;
        EXPECT_GT(shareOf(dialogs.windows[0].picture, background), 0.5) << id;
    }
}
// The first choice button on a panel that offers more than two choices.
juce::Button* longChoiceButton(juce::Component& root)
{
    if (auto* panel = dynamic_cast<rack::ModuleComponent*>(&root))
        for (const auto& control : panel->getControls())
            if (control.choice != nullptr && panel->module.spec->params[static_cast<size_t>(control.paramIndex)].choices.size() > 2)
                return control.choice.get();
    for (auto* child : root.getChildren())
        if (auto* found = longChoiceButton(*child))
            return found;
    return nullptr;
}

TEST(MenuLook, PanelChoiceMenusOpenInTheEditorsLook)
{
    LitzenwirrProcessor processor;
    ASSERT_NE(processor.engine.addModule("quant", 0, 0), nullptr);
    SystemDialogs dialogs;
    lwtest::DesktopEditor editor(processor, dialogs);
    ASSERT_NE(editor.get(), nullptr);
    auto* button = longChoiceButton(*editor.get());
    ASSERT_NE(button, nullptr);

    auto& desktop = juce::Desktop::getInstance();
    std::set<juce::Component*> before;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        before.insert(desktop.getComponent(i));
    // A click delivered directly opens the menu window before this returns;
    // bare Xvfb would close it again at the next turn of the message loop.
    auto source = desktop.getMainMouseSource();
    const auto centre = button->getLocalBounds().toFloat().getCentre();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press(source, centre, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, button, button, now,
                                 centre, now, 1, false);
    const juce::MouseEvent release(source, centre, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, button, button, now, centre, now, 1,
                                   false);
    juce::Component& clicked = *button;
    clicked.mouseDown(press);
    clicked.mouseUp(release);
    juce::LookAndFeel* menuLook = nullptr;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); before.count(c) == 0)
            menuLook = &c->getLookAndFeel();
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_NE(menuLook, nullptr) << "no menu window opened";
    EXPECT_EQ(menuLook, &editor->getLookAndFeel());
}
} // namespace
