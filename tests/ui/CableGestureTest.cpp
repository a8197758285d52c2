// Cable gestures as a user makes them on the jacks, and the cable palette.
#include "tests/ui/PatchAreaFixture.h"

#include "ui/rack/CableColour.h"

#include <functional>
#include <tuple>

namespace
{
using Fixture = lwtest::PatchAreaFixture;
using CableGestures = Fixture;
// (fromModule, fromPort, toModule, toPort, colour)
using CableTuple = std::tuple<int, int, int, int, int>;

// Sorted so comparisons do not depend on the order in which the engine keeps its cables.
std::vector<CableTuple> cablesOf(lw::Engine& engine)
{
    std::vector<CableTuple> list;
    for (const auto& c : engine.getCables())
        list.emplace_back(c.fromModule, c.fromPort, c.toModule, c.toPort, c.colour);
    std::sort(list.begin(), list.end());
    return list;
}

// vco 1, vcf 2 and vca 3 in row 0.
void threeModules(Fixture& f)
{
    // Module ids 1, 2 and 3 follow the order of adding.
    f.openRack();
    f.add("vco", 0, 0);
    f.add("vcf", 300, 0);
    f.add("vca", 600, 0);
}

// Each case starts from template 0 with a new rack and the three modules, and puts the before
// cables into the engine. It then performs one gesture and compares both the engine and the rack's
// copy with after.
TEST_F(CableGestures, CableGesturesDoWhatTheUserMeans)
{
    struct Case
    {
        const char* name;
        std::vector<CableTuple> before;
        std::function<void(Fixture&)> act;
        std::vector<CableTuple> after;
    };
    // A point used as a place to release a cable away from the jacks the cases use.
    const juce::Point<float> farAway(700.0f, 600.0f);
    // Each tuple is (from module, from port, to module, to port, colour index), as cablesOf builds
    // it.
    const std::vector<Case> cases {
        { "output to input connects in the next colour",
          {},
          [](Fixture& f) { f.connectByMouse(f.output(1, 0), f.input(2, 0)); },
          { { 1, 0, 2, 0, 0 } } },
        { "input to output connects that output to the input",
          {},
          [](Fixture& f) { f.connectByMouse(f.input(2, 0), f.output(1, 2)); },
          { { 1, 2, 2, 0, 0 } } },
        { "output to output connects nothing", {}, [](Fixture& f) { f.connectByMouse(f.output(1, 0), f.output(2, 0)); }, {} },
        { "input to input connects nothing", {}, [](Fixture& f) { f.connectByMouse(f.input(2, 0), f.input(3, 0)); }, {} },
        { "to the output panel",
          {},
          [](Fixture& f) { f.connectByMouse(f.output(3, 0), f.area->getOutputPanel().getRightJack()); },
          { { 3, 0, 0, 1, 0 } } },
        { "a jack of the source's own module is a target",
          {},
          [](Fixture& f) { f.connectByMouse(f.output(2, 0), f.input(2, 1)); },
          { { 2, 0, 2, 1, 0 } } },
        { "a picked-up cable released away stays removed",
          { { 1, 0, 2, 0, 5 } },
          [farAway](Fixture& f) { f.gesture(f.input(2, 0), { farAway }); },
          {} },
        { "a still click on an occupied input removes its cable",
          { { 1, 0, 2, 0, 5 } },
          [](Fixture& f) { f.gesture(f.input(2, 0), {}); },
          {} },
        { "a picked-up cable moves with its colour",
          { { 1, 0, 2, 0, 5 } },
          [](Fixture& f) { f.connectByMouse(f.input(2, 0), f.input(3, 0)); },
          { { 1, 0, 3, 0, 5 } } },
        { "dropped back on its own input it is connected again",
          { { 1, 0, 2, 0, 5 } },
          [farAway](Fixture& f) {
              // The cable is carried away, then back over the same input, before the release.
              f.gesture(f.input(2, 0), { farAway, f.centreOf(f.input(2, 0)) });
          },
          { { 1, 0, 2, 0, 5 } } },
        { "dropped on an occupied input it replaces that cable",
          { { 1, 0, 2, 0, 5 }, { 1, 1, 3, 0, 6 } },
          [](Fixture& f) { f.connectByMouse(f.input(2, 0), f.input(3, 0)); },
          { { 1, 0, 3, 0, 5 } } },
        { "a right click on an output removes every cable leaving it",
          { { 1, 0, 2, 0, 5 }, { 1, 0, 3, 0, 6 }, { 1, 1, 2, 1, 4 } },
          [](Fixture& f) {
              // A right button press at a point inside the jack's bounds.
              f.output(1, 0).mouseDown(lwtest::mouseAt(f.output(1, 0), { 12.0f, 12.0f }, lwtest::right));
          },
          { { 1, 1, 2, 1, 4 } } },
        { "a right click on an input removes its one cable",
          { { 1, 0, 2, 0, 5 }, { 1, 0, 3, 0, 6 } },
          [](Fixture& f) {
              f.input(3, 0).mouseDown(lwtest::mouseAt(f.input(3, 0), { 12.0f, 12.0f }, lwtest::right));
          },
          { { 1, 0, 2, 0, 5 } } },
        { "a double click on an output removes its cables",
          { { 1, 0, 2, 0, 5 }, { 1, 0, 3, 0, 6 } },
          [](Fixture& f) {
              // A double click with a click count of 2.
              f.output(1, 0).mouseDoubleClick(lwtest::mouseAt(f.output(1, 0), { 12.0f, 12.0f }, lwtest::left, 2));
          },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Template 0 resets the engine between cases. The rack is rebuilt by threeModules because
        // the previous case destroyed it.
        processor.applyPatch(buildTemplate(0));
        threeModules(*this);
        // Cables go straight into the engine, and syncWithEngine copies them into the rack before
        // the gesture.
        for (const auto& [from, fromPort, to, toPort, colour] : c.before)
            processor.engine.connect(from, fromPort, to, toPort, colour);
        area->syncWithEngine();

        c.act(*this);
        // Rack updates can arrive as posted messages, so they run before the rack's copy is
        // compared.
        runPosted();

        EXPECT_EQ(cablesOf(processor.engine), c.after);
        EXPECT_EQ(area->getCables().size(), c.after.size()) << "the rack's copy follows the engine";
        // Every gesture must end with no drag left in progress.
        EXPECT_FALSE(area->isDraggingCable());
        // Destroyed so the next case opens a fresh rack.
        area.reset();
    }
}

// dragHighlightFor reads 0 for no ring, 1 for a possible target and 2 for the target a release
// would hit.
TEST_F(CableGestures, OnlyAJackCloserThan18PixelsIsOffered)
{
    threeModules(*this);
    auto& source = output(1, 0);
    auto& target = input(2, 0);
    const auto down = source.getLocalBounds().toFloat().getCentre();
    source.mouseDown(lwtest::mouseAt(source, down));
    EXPECT_EQ(area->dragHighlightFor(target), 1) << "an input is a possible target of an output";
    EXPECT_EQ(area->dragHighlightFor(output(2, 0)), 0) << "an output is not";

    // At 18 px from its centre the target is only possible; at 17.9 px it becomes the drop target.
    for (const auto& [distance, highlight] : std::vector<std::pair<float, int>> { { 18.0f, 1 }, { 17.9f, 2 } })
    {
        const auto at = centreOf(target) + juce::Point<float>(0.0f, distance);
        // Drag positions are given in the source jack's coordinates, since the source receives the
        // drag; down is the press position.
        source.mouseDrag(lwtest::mouseAt(source, source.getLocalPoint(area.get(), at), lwtest::left, 1, down));
        EXPECT_EQ(area->dragHighlightFor(target), highlight) << "at " << distance << " px";
    }
    // Released where it was pressed, so the drag ends and all rings clear.
    source.mouseUp(lwtest::mouseAt(source, down, lwtest::left, 1, down));
    EXPECT_EQ(area->dragHighlightFor(target), 0) << "no drag, no rings";
}

// Scrolled right, the filter's inputs lie behind the output panel, and the
// first of them is nearer to this drop than the output panel's jack it lands on.
TEST_F(CableGestures, ADropOnTheOutputPanelNeverReachesAJackHiddenBehindIt)
{
    // A rack of 1408 by 654 is scrolled so the filter's input lies behind the output panel.
    openRack(1408, 654);
    add("vco", 600, 0);
    add("vcf", 1500, 1);
    area->getViewport().setViewPosition(229, 93);
    auto& left = area->getOutputPanel().getLeftJack();
    auto& hidden = input(2, 0);
    const auto drop = centreOf(left) + juce::Point<float>(8.0f, 0.0f);
    // As a precondition, the hidden input is less than 8 px from the drop, while the panel's left
    // jack is exactly 8 px away.
    ASSERT_LT(centreOf(hidden).getDistanceFrom(drop), 8.0f);

    auto& source = output(1, 0);
    const auto down = source.getLocalBounds().toFloat().getCentre();
    source.mouseDown(lwtest::mouseAt(source, down));
    EXPECT_EQ(area->dragHighlightFor(hidden), 0) << "a hidden jack shows no ring";
    source.mouseDrag(lwtest::mouseAt(source, source.getLocalPoint(area.get(), drop), lwtest::left, 1, down));
    // The visible panel jack wins over the nearer hidden one.
    EXPECT_EQ(area->dragHighlightFor(left), 2);
    EXPECT_EQ(area->dragHighlightFor(hidden), 0);
    source.mouseUp(lwtest::mouseAt(source, source.getLocalPoint(area.get(), drop), lwtest::left, 1, down));

    // Port 0 of module 0 is the panel's left jack.
    EXPECT_EQ(cablesOf(processor.engine), std::vector<CableTuple>({ { 1, 0, 0, 0, 0 } }));
}

// A module jack takes a cable while its centre lies in the viewport's visible area.
TEST_F(CableGestures, OnlyAModuleJackWhoseCentreIsInViewTakesACable)
{
    openRack(1408, 654);
    add("vco", 600, 0);
    add("vcf", 1500, 1);
    auto& viewport = area->getViewport();
    // The visible width and height, without the scroll bars.
    const float viewRight = static_cast<float>(viewport.getViewWidth());
    const float viewBottom = static_cast<float>(viewport.getViewHeight());
    struct Row
    {
        const char* where;
        juce::Point<float> centre;
        bool takes;
    };
    // Rows 1 px inside the visible edges take the cable. Rows 3 px past them, behind a scroll bar
    // or beyond the viewport, do not.
    const Row rows[] = {
        { "in the middle of the view", { 600.0f, 300.0f }, true },
        { "at the view's right edge", { viewRight - 1.0f, 300.0f }, true },
        { "at the view's bottom edge", { 600.0f, viewBottom - 1.0f }, true },
        { "behind the vertical scroll bar", { viewRight + 3.0f, 300.0f }, false },
        { "behind the gap", { static_cast<float>(viewport.getRight()) + 3.0f, 300.0f }, false },
        { "behind the horizontal scroll bar", { 600.0f, viewBottom + 3.0f }, false },
    };
    auto& source = output(1, 0);
    auto& target = input(2, 0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.where);
        // This is the target's centre in content coordinates. Scrolling by its difference from
        // row.centre puts the centre there, which the assertion confirms.
        const auto inContent = area->getContent().getLocalPoint(&target, target.getLocalBounds().toFloat().getCentre());
        viewport.setViewPosition((inContent - row.centre).toInt());
        ASSERT_EQ(centreOf(target), row.centre);

        const auto down = source.getLocalBounds().toFloat().getCentre();
        const auto over = source.getLocalPoint(area.get(), row.centre);
        source.mouseDown(lwtest::mouseAt(source, down));
        // Before any drag, a jack outside the visible area is not even a possible target.
        EXPECT_EQ(area->dragHighlightFor(target), row.takes ? 1 : 0);
        source.mouseDrag(lwtest::mouseAt(source, over, lwtest::left, 1, down));
        // Near the view's edge the drag scrolls it, which may bring the jack into view.
        EXPECT_EQ(area->dragHighlightFor(target) == 2, row.takes) << "offered as the drop target";
        source.mouseUp(lwtest::mouseAt(source, over, lwtest::left, 1, down));
        // A release over a jack that takes the cable connects it.
        EXPECT_EQ(cableCount(), row.takes ? 1 : 0);
        // The cable is removed in the engine and the rack, so every row starts with no cable.
        processor.engine.disconnect(2, 0);
        area->syncWithEngine();
    }
}

TEST_F(CableGestures, PressingAJackShowsEveryPossibleTarget)
{
    threeModules(*this);
    // Records the areas the rack repaints from here on.
    lwtest::RepaintRecorder recorder(*area);
    output(1, 0).mouseDown(lwtest::mouseAt(output(1, 0), { 12.0f, 12.0f }));

    // The targets are inputs in two other modules and a jack on the output panel.
    for (auto* jack : { &input(2, 0), &input(3, 1), &area->getOutputPanel().getLeftJack() })
    {
        EXPECT_EQ(area->dragHighlightFor(*jack), 1);
        const auto inArea = area->getLocalArea(jack, jack->getLocalBounds());
        // Each target must lie wholly inside some repainted rectangle, or its ring would not be
        // drawn.
        EXPECT_TRUE(std::any_of(recorder.areas.begin(), recorder.areas.end(),
                                [inArea](const juce::Rectangle<int>& r) { return r.contains(inArea); }))
            << "a target whose ring is not repainted stays unmarked";
    }
    // Ends the press so no drag is left open.
    output(1, 0).mouseUp(lwtest::mouseAt(output(1, 0), { 12.0f, 12.0f }));
}

TEST_F(CableGestures, NewCablesRunThroughThePalette)
{
    openRack();
    add("vco", 0, 0);
    add("mixer", 300, 0);
    // Entry 7 repeats entry 0, so eight cables in a row show the palette cycling with period 7.
    const std::vector<juce::uint32> palette {
        0xffffcf3f, 0xffff7a2a, 0xff2aa7ff, 0xffff8fb0, 0xff4fd1a5, 0xffb18cff, 0xffff5a5a, 0xffffcf3f
    };
    for (size_t k = 0; k < palette.size(); ++k)
    {
        // Cable k runs from vco output k % 5 to mixer input k, so each cable has its own input to
        // read the colour from.
        connectByMouse(output(1, static_cast<int>(k % 5)), input(2, static_cast<int>(k)));
        EXPECT_EQ(area->cableColourFor(input(2, static_cast<int>(k))).getARGB(), palette[k]) << "cable " << k;
    }
    EXPECT_EQ(area->cableColourFor(output(1, 0)).getARGB(), palette[0]) << "an output shows its first cable";
    // Mixer input 8 is still free.
    EXPECT_EQ(area->cableColourFor(input(2, 8)).getARGB(), 0u) << "an empty jack is fully transparent";

    // A press that starts a new cable takes a colour even when nothing follows.
    gesture(output(1, 0), {});
    connectByMouse(output(1, 0), input(2, 8));
    // The next cable takes index 9, and 9 mod 7 is 2.
    EXPECT_EQ(area->cableColourFor(input(2, 8)).getARGB(), palette[2]);

    // Negative indices wrap back from the end: -1 and -8 both give the colour of index 6, and 7
    // gives that of index 0.
    EXPECT_EQ(rack::cableColour(-1).getARGB(), 0xffff5a5au);
    EXPECT_EQ(rack::cableColour(7).getARGB(), 0xffffcf3fu);
    EXPECT_EQ(rack::cableColour(-8).getARGB(), 0xffff5a5au);
}

TEST_F(CableGestures, ClearingAJackSyncsLaterAndLeavesADragAlone)
{
    threeModules(*this);
    processor.engine.connect(1, 0, 2, 0, 3);
    area->syncWithEngine();
    auto& source = output(1, 1);
    // A drag from vco output 1 stays in progress through the first half of the test.
    source.mouseDown(lwtest::mouseAt(source, { 12.0f, 12.0f }));

    // A right click on another input removes its cable in the engine while the drag runs.
    input(2, 0).mouseDown(lwtest::mouseAt(input(2, 0), { 12.0f, 12.0f }, lwtest::right));
    EXPECT_EQ(cableCount(), 0) << "the engine changes at once";
    EXPECT_EQ(area->getCables().size(), 1u) << "the rack's copy waits for the posted sync";
    runPosted();
    EXPECT_TRUE(area->getCables().empty());
    EXPECT_TRUE(area->isDraggingCable()) << "the drag goes on";

    // Becomes null once the rack component is deleted.
    juce::Component::SafePointer<rack::PatchArea> gone(area.get());
    // Queues another sync, then deletes the rack before that sync runs.
    input(3, 0).mouseDown(lwtest::mouseAt(input(3, 0), { 12.0f, 12.0f }, lwtest::right));
    area.reset();
    runPosted(); // the posted sync must find the rack gone
    EXPECT_EQ(gone.getComponent(), nullptr);
}

// Template 1 reuses ids 1 to 3, so gestures on the old panels would edit the
// new patch's modules if the rack acted on ids alone.
TEST_F(CableGestures, GesturesBetweenALoadAndItsSyncChangeNothing)
{
    threeModules(*this);
    processor.engine.connect(1, 0, 2, 0, 3);
    area->syncWithEngine();
    // References to the old panels, kept across the unsynced load.
    auto& oldOutput = output(1, 0);
    auto& oldInput = input(2, 0);
    auto& oldFreeInput = input(3, 0);

    // The engine now holds template 1, while the rack still shows the old panels.
    loadNotYetSynced(buildTemplate(1));
    const auto before = cablesOf(processor.engine);

    // Four gestures follow on the old panels: a connect, a picked-up cable dropped away, a right
    // click and a connect to the output panel.
    connectByMouse(oldOutput, oldFreeInput);
    gesture(oldInput, { { 5.0f, 5.0f } });
    oldInput.mouseDown(lwtest::mouseAt(oldInput, { 12.0f, 12.0f }, lwtest::right));
    connectByMouse(oldOutput, area->getOutputPanel().getLeftJack());
    runPosted();

    // None of these gestures may change the loaded patch's cables.
    EXPECT_EQ(cablesOf(processor.engine), before);
    EXPECT_FALSE(area->isDraggingCable());
}

// A panel deleted during a cable drag must not leave the drag holding its jacks.
TEST_F(CableGestures, DeletingAPanelDuringACableDragEndsTheDrag)
{
    // Five ways the drag's panels can go: posted removal of each of the three panels, removal in
    // the engine followed by a sync, and a template load with the rack open.
    const std::vector<std::pair<const char*, std::function<void(Fixture&)>>> deletions {
        { "posted removal of the source's panel",
          [](Fixture& f)
          {
              f.area->moduleRemoveRequested(f.panel(1));
              f.runPosted();
          } },
        { "posted removal of the pressed jack's panel",
          [](Fixture& f)
          {
              f.area->moduleRemoveRequested(f.panel(2));
              f.runPosted();
          } },
        { "posted removal of the target's panel",
          [](Fixture& f)
          {
              f.area->moduleRemoveRequested(f.panel(3));
              f.runPosted();
          } },
        { "sync after the engine dropped it",
          [](Fixture& f)
          {
              f.processor.engine.removeModule(1);
              f.area->syncWithEngine();
          } },
        { "template load", [](Fixture& f) { f.loadWithRackOpen(buildTemplate(1)); } },
    };
    for (const auto& [name, deletePanel] : deletions)
    {
        SCOPED_TRACE(name);
        // A fresh template 0 and rack are set up for each deletion.
        processor.applyPatch(buildTemplate(0));
        threeModules(*this);
        auto& pressed = input(2, 0);
        // This is the cable that the press on input 2 will pick up.
        processor.engine.connect(1, 0, 2, 0, 4);
        area->syncWithEngine();
        const auto down = pressed.getLocalBounds().toFloat().getCentre();
        pressed.mouseDown(lwtest::mouseAt(pressed, down)); // picks up the cable from the vco's output
        // Carries the cable to just over the vca's first input, so a target is offered.
        pressed.mouseDrag(lwtest::mouseAt(pressed, pressed.getLocalPoint(area.get(), centreOf(input(3, 0))), lwtest::left, 1, down));
        ASSERT_TRUE(area->isDraggingCable());

        deletePanel(*this);
        // Taken right after the deletion; the later release must not add or drop any cable.
        const auto cablesAfterDeletion = cablesOf(processor.engine);

        EXPECT_FALSE(area->isDraggingCable());
        lwtest::paintToImage(*area); // would draw from a deleted jack
        // A release delivered to the rack itself, as it would arrive if the drag were still held.
        area->jackReleased(lwtest::mouseAt(*area, { 700.0f, 100.0f }));
        // No ring may remain after the release.
        EXPECT_EQ(area->dragHighlightFor(area->getOutputPanel().getLeftJack()), 0);
        EXPECT_EQ(cablesOf(processor.engine), cablesAfterDeletion) << "the drag ends without connecting";
        area.reset();
    }
}
} // namespace
