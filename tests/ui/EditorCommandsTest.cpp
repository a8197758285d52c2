// The header's texts and what its buttons, menus, zoom slider and voices box do.
#include "tests/ui/EditorFixture.h"

#include "plugin/Templates.h"

namespace
{
using lwtest::EditorTest;
using Ids = LitzenwirrEditor::Ids;

juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Pins every header text as written, so rewording any button, label, hint, tooltip or the link
// fails here.
TEST_F(EditorTest, HeaderTextsAndTooltipsReadAsWritten)
{
    openEditor();
    struct Text
    {
        const char* id;
        juce::String text, tooltip;
    };
    // Each entry pairs a button's id with the caption and the tooltip it must carry.
    const Text buttons[] = {
        { Ids::templates, utf8("Vorlagen ▾"), "Fertige Patches zum Ausprobieren und Weiterbauen" },
        { Ids::open, utf8("Öffnen …"), "Patch aus einer Datei laden" },
        { Ids::save, utf8("Sichern …"), "Patch als Datei speichern (im DAW-Projekt wird er ohnehin mitgespeichert)" },
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ(part<juce::TextButton>(b.id).getButtonText(), b.text);
        EXPECT_EQ(part<juce::TextButton>(b.id).getTooltip(), b.tooltip);
    }
    const std::pair<const char*, const char*> labels[]
        = { { Ids::modulesLabel, "MODULE" }, { Ids::patchLabel, "PATCH" }, { Ids::voicesLabel, "STIMMEN" }, { Ids::zoomLabel, "ZOOM" } };
    for (const auto& [id, text] : labels)
        EXPECT_EQ(part<juce::Label>(id).getText(), text);
    // fullHintText and subtitleText are static, so they are checked without looking up any part of
    // the editor.
    EXPECT_EQ(LitzenwirrEditor::fullHintText(), utf8("Doppelklick ins Rack: Modul einsetzen  ·  Von Buchse zu Buchse ziehen: Kabel  ·  "
                                                     "Doppelklick auf Buchse: Kabel lösen  ·  Titel ziehen: Modul verschieben"));
    EXPECT_EQ(LitzenwirrEditor::subtitleText(), utf8("Modularer Synthesizer – stecken, drehen, spielen"));

    // The link button has an empty caption and is expected to be identified by its title and
    // tooltip only.
    auto& link = part<juce::HyperlinkButton>(Ids::link);
    EXPECT_EQ(link.getURL().toString(false), "https://quarnklang.de");
    EXPECT_EQ(link.getTooltip(), "quarnklang.de");
    EXPECT_EQ(link.getTitle(), "Quarnklang Website");
    EXPECT_EQ(link.getButtonText(), juce::String());

    auto& voices = part<juce::ComboBox>(Ids::voices);
    EXPECT_EQ(voices.getTooltip(), "Polyphonie: 1 = monofon mit Legato, sonst so viele Noten gleichzeitig");
    // Eight items whose ids run from 1 to 8 and whose text is the same number, so the selected id
    // equals the voice count.
    ASSERT_EQ(voices.getNumItems(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(voices.getItemId(i), i + 1);
        EXPECT_EQ(voices.getItemText(i), juce::String(i + 1));
    }
    auto& zoom = part<juce::Slider>(Ids::zoom);
    EXPECT_EQ(zoom.getTooltip(), utf8("Rack vergrößern oder verkleinern"));
    // The value text rounds to whole percents: 149.6 reads "150 %".
    EXPECT_EQ(zoom.getTextFromValue(80.0), "80 %");
    EXPECT_EQ(zoom.getTextFromValue(149.6), "150 %");
}

// For each of the six categories, the expected menu is built from the registry in registry order
// with every type whose category matches, so a newly registered type must appear in its button's
// menu and in the count on its tooltip.
TEST_F(EditorTest, CategoryButtonsOfferExactlyTheirRegisteredTypes)
{
    openEditor();
    const char* names[] = { "Klangquellen", "Filter", "Modulation", "Steuerung", "Effekte", "Werkzeuge" };
    for (int c = 0; c < 6; ++c)
    {
        // Category buttons have the ids "category0" to "category5", the same numbers as
        // spec.category.
        auto& button = part<juce::TextButton>(("category" + std::to_string(c)).c_str());
        std::vector<std::pair<juce::String, int>> expected;
        for (const auto& spec : lw::registry())
            if (spec.category == c)
                expected.emplace_back(utf8(spec.name.c_str()), 0);
        ASSERT_FALSE(expected.empty()) << names[c];
        EXPECT_EQ(button.getButtonText(), names[c]);
        // The tooltip begins with the count of the category's types: three types give "3 Module:
        // ...".
        EXPECT_EQ(button.getTooltip(), juce::String(static_cast<int>(expected.size())) + utf8(" Module: klicken und eins auswählen"));

        button.triggerClick();
        settle();
        // Each click records one more menu, so after button c there are c + 1, and each menu is
        // recorded against the button that opened it.
        ASSERT_EQ(dialogs.menus.size(), static_cast<size_t>(c + 1)) << names[c];
        EXPECT_EQ(dialogs.menus.back().target, &button);
        auto items = lwtest::menuItems(dialogs.menus.back().menu);
        for (auto& item : items)
            item.second = 0; // the items carry actions, not result ids
        EXPECT_EQ(items, expected) << names[c];
    }
}

// Adding through the last category's menu must append exactly one panel, at the end of the rack's
// list.
TEST_F(EditorTest, CategoryMenuItemAddsItsModuleIntoTheRack)
{
    openEditor();
    const auto before = rack().modules.size();
    part<juce::TextButton>("category5").triggerClick();
    settle();
    ASSERT_EQ(dialogs.menus.size(), 1u);
    const auto& scope = *lw::findSpec("scope");
    // Guards the assumption that the scope type lives in category 5, whose menu is the one opened
    // above.
    ASSERT_EQ(scope.category, 5);
    lwtest::chooseItem(dialogs.menus.back().menu, utf8(scope.name.c_str()));
    ASSERT_EQ(rack().modules.size(), before + 1);
    EXPECT_EQ(rack().modules.back()->module.spec->id, "scope");

    // A menu still open when the editor closes: its items do nothing.
    part<juce::TextButton>("category0").triggerClick();
    settle();
    // The menu is copied so its item actions can still be run once the editor is gone.
    const auto menu = dialogs.menus.back().menu;
    const auto types = engineTypes();
    closeEditor();
    // Choosing an item after closeEditor must leave the engine's module types as they were.
    lwtest::chooseItem(menu, utf8(lw::findSpec("vco")->name.c_str()));
    EXPECT_EQ(engineTypes(), types);
}

// The rack and its panels show their menus where the editor shows its own:
// the module menu, the add menu and a choice button's list, also on panels
// made anew by a load.
TEST_F(EditorTest, RackAndPanelMenusGoToTheEditorsDialogs)
{
    // The drive module is in the engine before the editor opens, so the rack builds a panel for it
    // and it is expected as the last panel.
    ASSERT_NE(processor.engine.addModule("drive", 0, 0), nullptr);
    openEditor();
    // Finds the panel's choice control bound to the parameter with id "type" and returns its
    // button with the parameter index; throwing fails the test when there is none.
    const auto typeParam = [](const rack::ModuleComponent& panel)
    {
        const auto& params = panel.module.spec->params;
        for (const auto& control : panel.getControls())
            if (control.choice != nullptr && params[static_cast<size_t>(control.paramIndex)].id == "type")
                return std::make_pair(control.choice.get(), control.paramIndex);
        throw std::logic_error("no type button");
    };
    // Round 0 uses the panels made when the editor opened, round 1 those rebuilt by the applyPatch
    // at the end of round 0; both must route their menus into the recorded dialogs.
    for (const int round : { 0, 1 })
    {
        SCOPED_TRACE(round == 0 ? "opened" : "after a load");
        // Cleared so indices 0 to 2 below name this round's three menus.
        dialogs.clear();
        auto& panel = *rack().modules.back();
        ASSERT_EQ(panel.module.spec->id, "drive");

        // A right-click on the panel body opens the module menu, whose first item is
        // "Duplizieren".
        panel.mouseDown(lwtest::mouseAt(panel, { 60.0f, 200.0f }, lwtest::right));
        ASSERT_EQ(dialogs.menus.size(), 1u);
        EXPECT_EQ(lwtest::menuItems(dialogs.menus[0].menu).front().first, "Duplizieren");

        auto& content = rack().getContent();
        content.mouseDown(lwtest::mouseAt(content, { 10.0f, 10.0f }, lwtest::right));
        ASSERT_EQ(dialogs.menus.size(), 2u);
        // A right-click on empty rack content shows the add menu at a point, recorded as a target
        // area one pixel wide.
        EXPECT_EQ(dialogs.menus[1].targetArea.getWidth(), 1);

        const auto [button, param] = typeParam(panel);
        button->triggerClick();
        settle();
        ASSERT_EQ(dialogs.menus.size(), 3u);
        EXPECT_EQ(dialogs.menus[2].target, button);
        // Result 2 in round 0 sets the parameter to 1, result 3 in round 1 sets it to 2: the
        // result id is one above the stored value.
        dialogs.menus[2].done(2 + round);
        EXPECT_EQ(panel.module.param(param), static_cast<float>(1 + round));

        // Reapplying the engine's own snapshot rebuilds the panels with the same modules for round
        // 1.
        processor.applyPatch(processor.engine.snapshot());
        settle();
    }
}

// Both directions are checked: the slider sets the rack's zoom and the processor's editorZoom, and
// a zoom set on the rack moves the slider without notifying the slider's listeners.
TEST_F(EditorTest, ZoomSliderAndRackFollowEachOther)
{
    openEditor();
    auto& zoom = part<juce::Slider>(Ids::zoom);
    EXPECT_EQ(zoom.getMinimum(), 40.0);
    EXPECT_EQ(zoom.getMaximum(), 150.0);
    EXPECT_NEAR(zoom.getValue(), rack().zoom * 100.0, 0.5); // whole percents

    zoom.setValue(150.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(rack().zoom, 1.5f);
    EXPECT_FLOAT_EQ(processor.editorZoom.load(), 1.5f);

    // Counts listener calls to show that setZoom updates the slider silently.
    struct Counter : juce::Slider::Listener
    {
        int changes = 0;
        void sliderValueChanged(juce::Slider*) override { ++changes; }
    } counter;
    zoom.addListener(&counter);
    rack().setZoom(0.4f);
    EXPECT_DOUBLE_EQ(zoom.getValue(), 40.0);
    EXPECT_EQ(counter.changes, 0); // set without notification: no call back into the rack
    zoom.removeListener(&counter);

    // A double-click resets the slider to 80 %, which is a rack zoom of 0.8.
    zoom.mouseDoubleClick(lwtest::mouseAt(zoom, zoom.getLocalBounds().getCentre().toFloat(), lwtest::left, 2));
    EXPECT_DOUBLE_EQ(zoom.getValue(), 80.0);
    EXPECT_FLOAT_EQ(rack().zoom, 0.8f);
}

// At 1440 x 894 the rack picks a zoom just above 0.8 by itself, which the
// slider shows as 80 %: a double-click there must still choose 0.8.
TEST_F(EditorTest, DoubleClickOnZoomSliderChoosesEightyPercentWhenItShowsIt)
{
    // With this stored size and no stored zoom, the rack picks a zoom of its own that the slider
    // rounds to 80.
    processor.editorWidth = 1440;
    processor.editorHeight = 894;
    openEditor();
    auto& zoom = part<juce::Slider>(Ids::zoom);
    ASSERT_EQ(processor.editorZoom.load(), 0.0f) << "the rack chooses its zoom";
    ASSERT_NE(rack().zoom, 0.8f);
    ASSERT_EQ(zoom.getValue(), 80.0);

    // The press lands exactly where the slider draws 80, so it does not move the value by itself.
    const juce::Point<float> thumb { static_cast<float>(zoom.getPositionOfValue(80.0)), zoom.getHeight() / 2.0f };
    // Two press and release pairs with click counts 1 and 2, then the double-click call, the way a
    // real double-click arrives.
    for (int clicks : { 1, 2 })
    {
        zoom.mouseDown(lwtest::mouseAt(zoom, thumb, lwtest::left, clicks));
        zoom.mouseUp(lwtest::mouseAt(zoom, thumb, {}, clicks));
    }
    zoom.mouseDoubleClick(lwtest::mouseAt(zoom, thumb, {}, 2));
    EXPECT_EQ(zoom.getValue(), 80.0);
    EXPECT_EQ(rack().zoom, 0.8f);
    // editorZoom was 0, meaning the rack chooses; after the double-click it holds 0.8 as a choice.
    EXPECT_EQ(processor.editorZoom.load(), 0.8f);

    // Chosen, not automatic: a taller editor keeps it, and so does the next editor.
    editor->setSize(1440, 1100);
    EXPECT_EQ(rack().zoom, 0.8f);
    // openEditor closes and rebuilds the editor, which must take the stored 0.8.
    openEditor();
    EXPECT_EQ(rack().zoom, 0.8f);
    EXPECT_EQ(part<juce::Slider>(Ids::zoom).getValue(), 80.0);
}

// The box id is the voice count and the parameter's raw value is one less, so the two sides are
// checked through that offset.
TEST_F(EditorTest, VoicesBoxAndHostParameterFollowEachOther)
{
    openEditor();
    auto& voices = part<juce::ComboBox>(Ids::voices);
    auto* parameter = processor.apvts.getParameter("voices");
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(voices.getSelectedId(), 8); // the default of 8 voices

    voices.setSelectedId(3, juce::sendNotificationSync);
    // Id 3 gives raw value 2.0.
    EXPECT_FLOAT_EQ(processor.apvts.getRawParameterValue("voices")->load(), 2.0f);

    // The host sets raw 0 through its normalised form; settle lets the change reach the box, which
    // then shows id 1.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(0.0f));
    settle();
    EXPECT_EQ(voices.getSelectedId(), 1);
}

// Parameterised over the template menu's item ids.
class EditorTemplateTest : public EditorTest, public ::testing::WithParamInterface<int>
{
};

// Item n loads buildTemplate(n - 1); since the opened rack holds modules, a replace question comes
// first.
TEST_P(EditorTemplateTest, MenuItemLoadsTheTemplateBeforeIt)
{
    const int item = GetParam();
    openEditor();
    ASSERT_FALSE(rack().modules.empty());
    part<juce::TextButton>(Ids::templates).triggerClick();
    settle();
    ASSERT_EQ(dialogs.menus.size(), 1u);
    const auto& menu = dialogs.menus.back();
    EXPECT_EQ(menu.target, &part<juce::TextButton>(Ids::templates));
    std::vector<std::pair<juce::String, int>> expected;
    // Expected items are the template names in order with ids counting from 1.
    for (size_t i = 0; i < templateNames().size(); ++i)
        expected.emplace_back(utf8(templateNames()[i].c_str()), static_cast<int>(i) + 1);
    EXPECT_EQ(lwtest::menuItems(menu.menu), expected);

    menu.done(item);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    const auto& ask = dialogs.alerts.back().options;
    EXPECT_EQ(ask.getTitle(), "Patch ersetzen?");
    EXPECT_EQ(ask.getMessage(), utf8("Der aktuelle Patch wird ersetzt. Nicht gesicherte Änderungen gehen verloren."));
    ASSERT_EQ(ask.getNumButtons(), 2);
    EXPECT_EQ(ask.getButtonText(0), "Ersetzen");
    EXPECT_EQ(ask.getButtonText(1), "Abbrechen");
    EXPECT_EQ(ask.getIconType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ(ask.getAssociatedComponent(), editor.get());

    // Answer 1 replaces; the other tests answer 0 to cancel.
    dialogs.answerAlert(1);
    settle();
    EXPECT_EQ(engineTypes(), typesOf(buildTemplate(item - 1)));
    EXPECT_EQ(rack().modules.size(), typesOf(buildTemplate(item - 1)).size());
}

// Range(1, 7) runs items 1 to 6, one per template.
INSTANTIATE_TEST_SUITE_P(Items, EditorTemplateTest, ::testing::Range(1, 7));

// Steps run in order on one rack: dismiss, cancel, replace with item 1 which empties the rack,
// then item 4 loads without a question because nothing would be lost.
TEST_F(EditorTest, TemplatesAskOnlyWhenTheRackHoldsModules)
{
    openEditor();
    const auto start = engineTypes();
    part<juce::TextButton>(Ids::templates).triggerClick();
    settle();
    // Result 0 means the menu was dismissed: no alert and no change.
    dialogs.menus.back().done(0); // dismissed
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_EQ(engineTypes(), start);

    // The same recorded menu callback is called again for each later choice.
    dialogs.menus.back().done(3);
    dialogs.answerAlert(0); // "Abbrechen"
    settle();
    EXPECT_EQ(engineTypes(), start);

    dialogs.menus.back().done(1); // the empty rack
    dialogs.answerAlert(1);
    settle();
    ASSERT_TRUE(rack().modules.empty());

    const auto alertsBefore = dialogs.alerts.size();
    dialogs.menus.back().done(4);
    settle();
    EXPECT_EQ(dialogs.alerts.size(), alertsBefore); // nothing to lose, nothing asked
    // Item 4 loads buildTemplate(3).
    EXPECT_EQ(engineTypes(), typesOf(buildTemplate(3)));
}

TEST_F(EditorTest, AnswersArrivingAfterTheEditorClosedChangeNothing)
{
    openEditor();
    const auto start = engineTypes();
    part<juce::TextButton>(Ids::templates).triggerClick();
    settle();
    // The callback is copied so it can still be called after the editor is gone; neither the
    // pending alert's answer nor a later menu choice may open another alert or change the engine.
    auto menuDone = dialogs.menus.back().done;
    menuDone(3);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    closeEditor();

    dialogs.answerAlert(1);
    menuDone(5);
    settle();
    EXPECT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(engineTypes(), start);
}
} // namespace
