// Choice buttons on registered choice parameters: the text and light a user
// sees, toggling by click, the list menu and its late result.
#include "tests/ui/UiTestKit.h"

#include "engine/ModuleSpec.h"
#include "ui/QuarnLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/rack/ChoiceButton.h"

namespace
{
const lw::ParamSpec& registeredParam(const char* type, const char* id)
{
    // A linear search over the registered spec's parameters.
    for (const auto& p : lw::findSpec(type)->params)
        if (p.id == id)
            return p;
    // An unknown id throws, so a misspelt table row fails its test instead of returning a bad
    // reference.
    throw std::logic_error("no such parameter");
}

// A parameter value behind the button, counting the button's writes, and
// the dialogs its menu goes to.
struct ParamValue
{
    explicit ParamValue(float start = 0.0f) : value(start) {}

    float value;
    int writes = 0;
    lwtest::RecordingDialogs dialogs;

    std::unique_ptr<rack::ChoiceButton> makeButton(const lw::ParamSpec& spec)
    {
        // The button reads through the getter and writes through the setter, which counts each
        // write. The lambdas capture this, so ParamValue must outlive every call the button makes.
        auto button = std::make_unique<rack::ChoiceButton>(
            spec, [this] { return value; },
            [this](float v)
            {
                value = v;
                ++writes;
            },
            dialogs);
        // A fixed 76 x 20 size gives paintToImage something to paint.
        button->setBounds(0, 0, 76, 20);
        return button;
    }
};

juce::String utf8(const char* text)
{
    // Expected texts such as "Röhre" are not ASCII, so they are built from UTF-8 to compare equal
    // to the button's text.
    return juce::String::fromUTF8(text);
}

TEST(ChoiceButton, TextAndLightFollowTheValue)
{
    const struct
    {
        const char* type;
        const char* param;
        float value;
        const char* text;
        bool lit;
        juce::Colour onColour;
    } table[] = {
        { "scope", "trigger", 1.0f, "An", true, theme::blue },      { "scope", "trigger", 0.0f, "Aus", false, theme::blue },
        { "noise", "poly", 1.0f, "Je Stimme", false, theme::blue }, { "mixer", "mute1", 1.0f, "M", true, theme::orange },
        { "mixer", "mute1", 0.0f, "M", false, theme::orange },      { "drive", "type", 2.0f, "Röhre", false, theme::blue },
    };
    QuarnLookAndFeel lookAndFeel;
    for (const auto& row : table)
    {
        SCOPED_TRACE(std::string(row.type) + "." + row.param + " at " + std::to_string(row.value));
        ParamValue param { row.value };
        auto button = param.makeButton(registeredParam(row.type, row.param));
        button->setLookAndFeel(&lookAndFeel);
        EXPECT_EQ(button->getButtonText(), utf8(row.text));
        EXPECT_EQ(button->getToggleState(), row.lit);
        EXPECT_EQ(button->findColour(juce::TextButton::buttonOnColourId), row.onColour);
        const auto image = lwtest::paintToImage(*button);
        // A lit button must paint more than 200 pixels close to its on colour (tolerance 12); an
        // unlit one must not.
        EXPECT_EQ(lwtest::countPixels(image, image.getBounds(), row.onColour, 12) > 200, row.lit);
        EXPECT_EQ(param.writes, 0) << "showing a value never writes it";
        // The look and feel is detached before it goes out of scope at the end of the test.
        button->setLookAndFeel(nullptr);
    }
}

TEST(ChoiceButton, AsksForItsOwnFontSize)
{
    ParamValue param;
    auto button = param.makeButton(registeredParam("scope", "trigger"));
    EXPECT_EQ(static_cast<double>(button->getProperties()["fontSize"]), 10.5);
}

TEST(ChoiceButton, ClickTogglesTwoChoices)
{
    ParamValue param { 0.0f };
    auto button = param.makeButton(registeredParam("scope", "trigger"));
    const char* expected[] = { "An", "Aus", "An" };
    for (const char* text : expected)
    {
        // Dispatching messages after each click lets any queued work finish before the text and
        // toggle state are checked. From 0 the texts run An, Aus, An, with one write per click.
        button->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(button->getButtonText(), utf8(text));
        EXPECT_EQ(button->getToggleState(), param.value > 0.5f);
    }
    EXPECT_EQ(param.writes, 3);
    EXPECT_TRUE(param.dialogs.menus.empty()) << "two choices need no menu";
}

TEST(ChoiceButton, MenuListsEveryChoiceWithTheCurrentTicked)
{
    const auto& spec = registeredParam("drive", "type");
    ParamValue param { 3.0f };
    auto button = param.makeButton(spec);

    // Menu item IDs are the choice index plus one, so value 3 ticks item 4. Handing result 2 to
    // the handler then writes value 1, shown as "Hart".
    const auto menu = button->buildChoiceMenu();
    juce::PopupMenu::MenuItemIterator it(menu);
    int count = 0;
    while (it.next())
    {
        const auto& item = it.getItem();
        ++count;
        EXPECT_EQ(item.itemID, count);
        EXPECT_EQ(item.text, utf8(spec.choices[static_cast<size_t>(count - 1)].c_str()));
        EXPECT_TRUE(item.isEnabled);
        EXPECT_EQ(item.isTicked, count == 4) << item.text;
    }
    EXPECT_EQ(count, 4);

    button->menuResultHandler()(2);
    EXPECT_EQ(param.value, 1.0f);
    EXPECT_EQ(button->getButtonText(), utf8("Hart"));

    // Result 0 is the dismissed menu; it writes nothing, so the write count stays at 1.
    button->menuResultHandler()(0);
    EXPECT_EQ(param.value, 1.0f) << "a dismissed menu changes nothing";
    EXPECT_EQ(param.writes, 1);
}

// The ticked item of a recorded menu, 0 when none.
int tickedItem(const juce::PopupMenu& menu)
{
    // Returns the ID of the first ticked item.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().isTicked)
            return it.getItem().itemID;
    return 0;
}

TEST(ChoiceButton, ClickShowsALongListThroughItsDialogs)
{
    ParamValue param { 3.0f };
    auto button = param.makeButton(registeredParam("drive", "type"));

    button->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(param.dialogs.menus.size(), 1u);
    EXPECT_EQ(param.dialogs.menus[0].target, button.get());
    EXPECT_EQ(lwtest::menuItems(param.dialogs.menus[0].menu), lwtest::menuItems(button->buildChoiceMenu()));
    EXPECT_EQ(tickedItem(param.dialogs.menus[0].menu), 4);
    // Completing the recorded menu with 2 sets value 1, just as a direct handler call would.
    param.dialogs.menus[0].done(2);
    EXPECT_EQ(param.value, 1.0f);
    EXPECT_EQ(button->getButtonText(), utf8("Hart"));

    // The next menu ticks the new choice; its result arrives after the button is gone.
    button->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(param.dialogs.menus.size(), 2u);
    // The second menu ticks item 2, the value chosen before.
    EXPECT_EQ(tickedItem(param.dialogs.menus[1].menu), 2);
    button.reset();
    // A result arriving after reset neither writes nor touches the destroyed button.
    param.dialogs.menus[1].done(4);
    EXPECT_EQ(param.value, 1.0f);
    EXPECT_EQ(param.writes, 1);
}

TEST(ChoiceButton, MenuResultAfterTheButtonIsGoneDoesNothing)
{
    ParamValue param { 0.0f };
    auto button = param.makeButton(registeredParam("drive", "type"));
    // The handler is taken while the button lives and called only after it is destroyed.
    const auto handler = button->menuResultHandler();
    button.reset();
    handler(3);
    EXPECT_EQ(param.value, 0.0f);
    EXPECT_EQ(param.writes, 0);
}
} // namespace
