#pragma once

#include "ui/EditorDialogs.h"

#include "engine/ModuleSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace rack
{
// The control of a choice parameter: shows the current choice, toggles a
// two-choice list on click and offers longer lists in a menu.
class ChoiceButton : public juce::TextButton
{
public:
    // A longer list's menu is shown through `dialogs`.
    ChoiceButton(const lw::ParamSpec& spec, std::function<float()> getValue, std::function<void(float)> setValue, EditorDialogs& dialogs);

    void refresh();
    // Whether the button lights for this value (two-choice switches only).
    bool litFor(float value) const;

    // The menu's result handling, reachable without showing a menu.
    void choiceMenuDone(int result);
    juce::PopupMenu buildChoiceMenu() const;
    // What the shown menu calls back: does nothing once the button is gone.
    std::function<void(int)> menuResultHandler();

    // A button at rest is part of its panel's still look: a panel that draws
    // it into its cached layer says so, and the button then paints itself
    // only while the mouse is over it or holds it.
    bool isAtRest() const { return getState() == juce::Button::buttonNormal; }
    void paintStillParts(juce::Graphics& g) { juce::TextButton::paintButton(g, false, false); }
    void setStillPartsCached(bool cached) { stillPartsCached = cached; }

protected:
    // Keeps the base's clicked(ModifierKeys) in view beside this override.
    using juce::TextButton::clicked;
    void clicked() override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    const lw::ParamSpec& spec;
    std::function<float()> getValue;
    std::function<void(float)> setValue;
    EditorDialogs& dialogs;
    bool stillPartsCached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChoiceButton)
};
} // namespace rack
