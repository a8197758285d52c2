// The module menu and the add menu: their items, what each result does, and
// results that arrive late.
#include "tests/ui/PatchAreaFixture.h"

#include <functional>

namespace
{
using Fixture = lwtest::PatchAreaFixture;
using Menus = Fixture;

// A flat copy of one menu item, so a test can index the items and call their actions after the
// menu has been handed over.
struct Entry
{
    juce::String text;
    int id = 0;
    bool header = false;
    bool separator = false;
    // Points into the sub-menu owned by the item; it stays valid only while the menu it came from
    // lives.
    const juce::PopupMenu* subMenu = nullptr;
    // Held by value, so an action can be called after the rack that built the menu is destroyed,
    // as MenuActionsAfterTheRackIsGoneDoNothing does.
    std::function<void()> action;
};

std::vector<Entry> entriesOf(const juce::PopupMenu& menu)
{
    std::vector<Entry> list;
    // The iterator walks only the top level; sub-menu items are reached through subMenu.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        list.push_back({ item.text, item.itemID, item.isSectionHeader, item.isSeparator, item.subMenu.get(), item.action });
    }
    return list;
}

TEST_F(Menus, ModuleMenuOffersFourActionsUnderTheTypeName)
{
    openRack();
    add("adsr", 0, 0);
    // A right-button press on panel 1 opens its module menu; dialogs records it instead of showing
    // it.
    panel(1).mouseDown(lwtest::mouseAt(panel(1), { 60.0f, 200.0f }, lwtest::right));
    ASSERT_EQ(dialogs.menus.size(), 1u);

    const auto entries = entriesOf(dialogs.menus[0].menu);
    // Header, ids 1 to 3, a separator, then id 4: the results done(1) to done(4) the tests below
    // send.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries[0].header);
    EXPECT_EQ(entries[0].text, juce::String::fromUTF8("Hüllkurve"));
    const std::vector<std::pair<int, const char*>> items { { 1, "Duplizieren" }, { 2, "Standardwerte" }, { 3, "Alle Kabel lösen" } };
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(entries[i + 1].id, items[i].first);
        EXPECT_EQ(entries[i + 1].text, juce::String::fromUTF8(items[i].second));
    }
    EXPECT_TRUE(entries[4].separator);
    EXPECT_EQ(entries[5].id, 4);
    EXPECT_EQ(entries[5].text, juce::String::fromUTF8("Entfernen"));
}

TEST_F(Menus, AddMenuOffersEveryCategoryWithItsTypes)
{
    openRack();
    auto& content = area->getContent();
    content.mouseDown(lwtest::mouseAt(content, { 100.0f, 500.0f }, lwtest::right));
    ASSERT_EQ(dialogs.menus.size(), 1u);
    // A 1 by 1 target area anchors the menu at the clicked point.
    EXPECT_EQ(dialogs.menus[0].targetArea.getWidth(), 1);
    EXPECT_EQ(dialogs.menus[0].targetArea.getHeight(), 1);

    const auto entries = entriesOf(dialogs.menus[0].menu);
    // The header plus one sub-menu per category, indices 0 to 5 in the order of lw::categoryName.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_TRUE(entries[0].header);
    EXPECT_EQ(entries[0].text, juce::String::fromUTF8("Modul hinzufügen"));
    for (int category = 0; category < 6; ++category)
    {
        const auto& entry = entries[static_cast<size_t>(category + 1)];
        EXPECT_EQ(entry.text, juce::String::fromUTF8(lw::categoryName(category)));
        ASSERT_NE(entry.subMenu, nullptr);
        std::vector<juce::String> expected;
        // Built in registry order, so the comparison checks both which types are offered and their
        // order.
        for (const auto& spec : lw::registry())
            if (spec.category == category)
                expected.push_back(juce::String::fromUTF8(spec.name.c_str()));
        std::vector<juce::String> offered;
        for (const auto& item : entriesOf(*entry.subMenu))
        {
            offered.push_back(item.text);
            EXPECT_TRUE(item.action != nullptr);
        }
        EXPECT_EQ(offered, expected) << lw::categoryName(category);
    }

    // Choosing "Filter" from the second sub-menu adds one where the rack was clicked.
    entriesOf(*entries[2].subMenu)[0].action();
    ASSERT_EQ(area->modules.size(), 1u);
    EXPECT_EQ(area->modules[0]->module.spec->id, "vcf");
    // The click at (100, 500) at zoom 1 places the module at x 105 on row 1.
    EXPECT_EQ(area->modules[0]->module.x.load(), 105);
    EXPECT_EQ(area->modules[0]->module.row.load(), 1);

    // A double click with any button opens it too; the point is taken back to zoom 1.
    area->setZoom(0.5f);
    content.mouseDoubleClick(lwtest::mouseAt(content, { 150.0f, 200.0f }, lwtest::left, 2));
    ASSERT_EQ(dialogs.menus.size(), 2u);
    entriesOf(*entriesOf(dialogs.menus[1].menu)[6].subMenu)[1].action(); // "Werkzeuge": the second type
    ASSERT_EQ(area->modules.size(), 2u);
    // 150 taken back from zoom 0.5 gives x 300; y 200 becomes 400, again row 1.
    EXPECT_EQ(area->modules[1]->module.x.load(), 300);
    EXPECT_EQ(area->modules[1]->module.row.load(), 1);
}

TEST_F(Menus, DuplicateCopiesValuesButNoCables)
{
    openRack();
    auto& original = add("lfo", 0, 0);
    add("vcf", 500, 0);
    for (int i = 0; i < original.paramCount; ++i)
        original.setParam(i, original.spec->params[static_cast<size_t>(i)].max * 0.6f);
    // One cable touches the original; a count of 1 after duplicating shows the copy received none.
    processor.engine.connect(1, 0, 2, 1, 0);
    area->syncWithEngine();

    area->moduleMenuRequested(panel(1));
    // Result 1, the first item under the header.
    dialogs.menus.back().done(1);

    // The copy takes id 3, after the two added modules 1 and 2.
    auto* copy = processor.engine.findModule(3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->spec, original.spec);
    EXPECT_EQ(copy->row.load(), 0);
    for (int i = 0; i < original.paramCount; ++i)
        EXPECT_EQ(copy->param(i), original.param(i)) << original.spec->params[static_cast<size_t>(i)].id;
    EXPECT_EQ(cableCount(), 1);
    EXPECT_EQ(area->modules.size(), 3u);
}

TEST_F(Menus, DefaultsResetEveryParameter)
{
    openRack();
    auto& module = add("seq", 0, 0);
    for (int i = 0; i < module.paramCount; ++i)
        module.setParam(i, module.spec->params[static_cast<size_t>(i)].max);

    area->moduleMenuRequested(panel(1));
    dialogs.menus.back().done(2);

    for (int i = 0; i < module.paramCount; ++i)
    {
        const auto& spec = module.spec->params[static_cast<size_t>(i)];
        // The expectation clamps the default into the range and rounds it for stepped parameters,
        // e.g. a stepped default of 2.4 gives 2.
        float expected = juce::jlimit(spec.min, spec.max, spec.defaultValue);
        if (spec.stepped)
            expected = std::round(expected);
        EXPECT_EQ(module.param(i), expected) << spec.id;
    }
}

TEST_F(Menus, DisconnectAllRemovesCablesBothWays)
{
    openRack();
    add("vcf", 0, 0);
    add("vco", 300, 0);
    add("vca", 600, 0);
    processor.engine.connect(2, 0, 1, 0, 0); // into it
    processor.engine.connect(1, 0, 3, 0, 1); // out of it
    processor.engine.connect(1, 1, 1, 3, 2); // to its own input
    processor.engine.connect(2, 1, 3, 1, 3); // elsewhere
    area->syncWithEngine();

    area->moduleMenuRequested(panel(1));
    // Result 3; of the four cables, only the one from 2 to 3, which does not touch module 1, may
    // survive.
    dialogs.menus.back().done(3);

    const auto left = processor.engine.getCables();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].fromModule, 2);
    EXPECT_EQ(left[0].toModule, 3);
    EXPECT_EQ(area->getCables().size(), 1u);
}

TEST_F(Menus, RemovalIsPostedAndRunsOnce)
{
    openRack();
    add("vco", 0, 0);
    add("vca", 300, 0);
    processor.engine.connect(1, 0, 2, 0, 0);
    area->syncWithEngine();

    area->moduleMenuRequested(panel(1));
    // The menu's removal and the close box below both request removing panel 1; both only post
    // work.
    dialogs.menus.back().done(4);
    auto& p = panel(1);
    const auto close = p.getCloseBox().getCentre().toFloat();
    p.mouseDown(lwtest::mouseAt(p, close));
    p.mouseUp(lwtest::mouseAt(p, close));
    EXPECT_EQ(area->modules.size(), 2u) << "nothing goes while the panel's own callback runs";

    runPosted();
    EXPECT_EQ(area->modules.size(), 1u);
    EXPECT_EQ(processor.engine.findModule(1), nullptr);
    // The second posted removal finds module 1 gone and must leave module 2 alone.
    EXPECT_NE(processor.engine.findModule(2), nullptr) << "the second posted removal removes nothing else";
    EXPECT_EQ(cableCount(), 0);

    dialogs.menus.clear();
    area->moduleMenuRequested(panel(2));
    // Result 0 is a dismissed menu.
    dialogs.menus.back().done(0);
    runPosted();
    EXPECT_EQ(area->modules.size(), 1u) << "a dismissed menu changes nothing";
}

// After a load another module carries the old id: late results must not hit
// it, whether the rack has synced with the load yet or not.
TEST_F(Menus, LateResultsAfterALoadDoNothing)
{
    // Every pass starts from template 0 with a new rack and resets the rack at the end, so each
    // combination runs alone.
    for (const bool synced : { true, false })
        for (int result : { 1, 2, 3, 4 })
        {
            SCOPED_TRACE(testing::Message() << "result " << result << (synced ? ", synced" : ", not yet synced"));
            processor.applyPatch(buildTemplate(0));
            dialogs.menus.clear();
            openRack();
            add("vco", 0, 0);
            add("vcf", 300, 0);
            area->moduleMenuRequested(panel(1));
            // Both the open menu and the posted removal refer to module 1 as it was before the
            // load.
            area->moduleRemoveRequested(panel(1));

            if (synced)
                loadWithRackOpen(buildTemplate(1));
            else
                loadNotYetSynced(buildTemplate(1));
            auto* successor = processor.engine.findModule(1);
            ASSERT_NE(successor, nullptr);
            // Set to its maximum, so a stray reset to defaults from result 2 would show.
            successor->setParam(0, successor->spec->params[0].max);
            const auto before = processor.engine.snapshot();

            dialogs.menus.back().done(result);
            runPosted();

            const auto after = processor.engine.snapshot();
            ASSERT_EQ(after.modules.size(), before.modules.size());
            EXPECT_EQ(after.cables.size(), before.cables.size());
            EXPECT_EQ(successor->param(0), successor->spec->params[0].max);
            // Syncing afterwards must leave panel 1 showing the successor: no late result removed
            // or replaced it.
            area->changeListenerCallback(&processor);
            EXPECT_EQ(&panel(1).module, successor);
            area.reset();
        }
}

TEST_F(Menus, MenuActionsAfterTheRackIsGoneDoNothing)
{
    openRack();
    add("vco", 0, 0);
    area->moduleMenuRequested(panel(1));
    area->getContent().mouseDown(lwtest::mouseAt(area->getContent(), { 10.0f, 10.0f }, lwtest::right));
    ASSERT_EQ(dialogs.menus.size(), 2u);
    // The add-vco action and the module menu's completion, kept as copies that outlive the rack.
    const auto addVco = entriesOf(*entriesOf(dialogs.menus[1].menu)[1].subMenu)[0].action;
    const auto moduleMenuDone = dialogs.menus[0].done;

    // From here every call meets a destroyed rack and must change nothing.
    area.reset();
    addVco();
    moduleMenuDone(1);
    moduleMenuDone(4);
    runPosted();
    EXPECT_EQ(processor.engine.getModules().size(), 2u) << "the output and the one vco";
}

TEST_F(Menus, AFullRackSaysSoAndChangesNothing)
{
    // Adds modules until the engine refuses, leaving the rack full by count.
    while (processor.engine.addModule("vca", 0, 0) != nullptr)
    {
    }
    openRack();
    const auto before = processor.engine.getModules().size();
    const auto panels = area->modules.size();

    // Three attempts follow, adding without a point, adding at a point and duplicating, and each
    // raises one alert.
    area->addModule("vco");
    area->addModule("vco", juce::Point<int>(0, 0));
    area->moduleMenuRequested(panel(1));
    dialogs.menus.back().done(1);

    ASSERT_EQ(dialogs.alerts.size(), 3u);
    for (const auto& alert : dialogs.alerts)
    {
        EXPECT_EQ(alert.options.getTitle(), juce::String::fromUTF8("Rack voll"));
        EXPECT_EQ(alert.options.getMessage(), juce::String::fromUTF8("Das Rack fasst keine weiteren Module."));
        ASSERT_EQ(alert.options.getNumButtons(), 1);
        EXPECT_EQ(alert.options.getButtonText(0), "OK");
    }
    EXPECT_EQ(processor.engine.getModules().size(), before);
    EXPECT_EQ(area->modules.size(), panels);

    // An unknown type and the fixed output type add nothing and raise no alert.
    area->addModule("nonsense");
    area->addModule("output");
    EXPECT_EQ(dialogs.alerts.size(), 3u) << "an unknown or fixed type is no full rack";
}

TEST_F(Menus, ARackOutOfDelayMemoryIsFullForEchoesOnly)
{
    processor.engine.loadPatch(PatchData {}); // an empty rack, so only the echoes hold memory
    // Adds delays until the engine refuses, here for lack of delay memory.
    while (processor.engine.addModule("delay", 0, 0) != nullptr)
    {
    }
    openRack();
    const auto before = processor.engine.getModules().size();
    ASSERT_LT(before, lw::Engine::maxModules) << "full by memory, not by count";

    area->addModule("delay");
    area->moduleMenuRequested(panel(1));
    // Duplicating panel 1, itself a delay, needs memory too and raises the second alert.
    dialogs.menus.back().done(1);
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    for (const auto& alert : dialogs.alerts)
        EXPECT_EQ(alert.options.getTitle(), juce::String::fromUTF8("Rack voll"));
    EXPECT_EQ(processor.engine.getModules().size(), before);

    // A type that needs no delay memory still fits, with no alert.
    area->addModule("vco");
    EXPECT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(processor.engine.getModules().size(), before + 1);
}
} // namespace
