/*
 * Shows a choice parameter's formatted value on a text button and changes it through the given
 * getter and setter. A click cycles lists of up to two choices and opens a menu for longer ones
 * through EditorDialogs. Menu item ids sit one above the choice index, so choiceMenuDone maps a
 * result back to a value, writes it and refreshes the text and lit state.
 */
#include "ui/rack/ChoiceButton.h"

#include "ui/Theme.h"
#include "ui/ValueFormat.h"

#include <cmath>

namespace rack
{
ChoiceButton::ChoiceButton(const lw::ParamSpec& paramSpec, std::function<float()> getter, std::function<void(float)> setter,
                           EditorDialogs& menuDialogs)
    : spec(paramSpec), getValue(std::move(getter)), setValue(std::move(setter)), dialogs(menuDialogs)
{
    getProperties().set("fontSize", 10.5);
    refresh();
}

namespace
{
bool sameNames(const std::vector<std::string>& choices)
{
    // True when the list starts with two identical names; such buttons light orange instead of
    // blue.
    return choices.size() >= 2 && choices[0] == choices[1];
}
} // namespace

bool ChoiceButton::litFor(float value) const
{
    const auto& choices = spec.choices;
    // Only two-choice lists light, and only at the second choice, when that choice is "An" or both
    // names match: a value of 1 lights, 0 does not.
    return choices.size() == 2 && value > 0.5f && (choices[1] == "An" || sameNames(choices));
}

void ChoiceButton::refresh()
{
    const float value = getValue();
    setButtonText(formatValue(spec, value));
    setToggleState(litFor(value), juce::dontSendNotification);
    setColour(juce::TextButton::buttonOnColourId, sameNames(spec.choices) ? theme::orange : theme::blue);
}

juce::PopupMenu ChoiceButton::buildChoiceMenu() const
{
    // std::lrint rounds halves to even in the default rounding mode.
    const auto current = static_cast<int>(std::lrint(getValue()));
    juce::PopupMenu menu;
    // A menu window has no parent to inherit the product look from.
    menu.setLookAndFeel(&getLookAndFeel());
    for (int i = 0; i < static_cast<int>(spec.choices.size()); ++i)
        menu.addItem(i + 1, juce::String::fromUTF8(spec.choices[static_cast<size_t>(i)].c_str()), true, i == current);
    return menu;
}

void ChoiceButton::choiceMenuDone(int result)
{
    if (result < 1)
        return;
    setValue(static_cast<float>(result - 1));
    refresh();
}

std::function<void(int)> ChoiceButton::menuResultHandler()
{
    // The SafePointer becomes null if the button is deleted before the menu returns, so a late
    // result is dropped.
    return [button = juce::Component::SafePointer<ChoiceButton>(this)](int result)
    {
        if (button != nullptr)
            button->choiceMenuDone(result);
    };
}

void ChoiceButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // With the resting look cached by the panel, nothing is painted at rest; hover and press still
    // paint over the cache.
    if (! (stillPartsCached && isAtRest()))
        juce::TextButton::paintButton(g, highlighted, down);
}

void ChoiceButton::clicked()
{
    const int count = static_cast<int>(spec.choices.size());
    if (count > 2)
    {
        dialogs.showMenu(buildChoiceMenu(), juce::PopupMenu::Options().withTargetComponent(this), menuResultHandler());
        return;
    }
    const int current = static_cast<int>(std::lrint(getValue()));
    const int modulus = std::max(count, 1);
    // Adds one and wraps: with two choices, 1 becomes 0. With one choice or none, the modulus is
    // 1, so the value is always 0.
    setValue(static_cast<float>(((current + 1) % modulus + modulus) % modulus));
    refresh();
}
} // namespace rack
