// Rack geometry: row packing, dropping panels, zoom, content size and the
// free-slot search.
#include "tests/ui/PatchAreaFixture.h"

#include <functional>

namespace
{
using Fixture = lwtest::PatchAreaFixture;
using PatchAreaLayout = Fixture;

// Rack pixels per width unit of a module spec; widthOf turns a type's spec width into the pixel
// width that packing uses, so a width of 10 units would be 150 px.
constexpr int step = 15;
int widthOf(const std::string& type)
{
    return lw::findSpec(type)->width * step;
}

// Drags a panel by the mouse from its top-left corner by (dx, dy) rack pixels.
void dragPanel(rack::ModuleComponent& p, juce::Point<float> by, float zoom)
{
    // The press point in panel coordinates; every later drag and release event passes it as the
    // mouse-down position.
    const juce::Point<float> down(30.0f, 40.0f);
    p.mouseDown(lwtest::mouseAt(p, down));
    // Panel-local positions: the panel moves under the mouse, so convert through the content.
    auto& content = *p.getParentComponent();
    const auto downInContent = content.getLocalPoint(&p, down);
    // The offset is scaled by zoom because content pixels are rack pixels times zoom: a move of
    // -600 at zoom 1 puts the press point 600 content px to the left.
    const auto target = downInContent + by * zoom;
    // A 5 px move comes first, so the panel is already dragging before the large jump; each point
    // is converted back into the panel's coordinates after the panel may have moved.
    p.mouseDrag(lwtest::mouseAt(p, p.getLocalPoint(&content, downInContent + juce::Point<float>(5.0f, 0.0f)), lwtest::left, 1, down));
    p.mouseDrag(lwtest::mouseAt(p, p.getLocalPoint(&content, target), lwtest::left, 1, down));
    p.mouseUp(lwtest::mouseAt(p, p.getLocalPoint(&content, target), lwtest::left, 1, down));
}

// One packing scenario: setUp builds modules, act does what the user does, and expected gives each
// module's x and row afterwards.
struct PackingCase
{
    const char* name;
    std::function<void(Fixture&)> setUp;
    std::function<void(Fixture&)> act;
    std::vector<std::pair<int, juce::Point<int>>> expected; // module id -> (x, row)
};

TEST_F(PatchAreaLayout, RowsPackAsTheUserExpects)
{
    // Module ids restart at 1 in each case because every case begins from the empty template; the
    // expected ids below rely on that.
    const std::vector<PackingCase> cases {
        { "duplicate beside a touching neighbour",
          [](Fixture& f)
          {
              f.add("vco", 0, 0);
              // Placed exactly at the vco's right edge, so the two panels touch.
              f.add("vcf", widthOf("vco"), 0);
          },
          [](Fixture& f)
          {
              f.area->moduleMenuRequested(f.panel(1));
              // Item 1 of the module menu gives module 3, which lands directly right of the vco
              // and pushes the touching vcf on by one vco width.
              f.dialogs.menus.back().done(1);
          },
          { { 1, { 0, 0 } }, { 3, { widthOf("vco"), 0 } }, { 2, { 2 * widthOf("vco"), 0 } } } },
        { "add at an occupied x",
          [](Fixture& f) { f.add("vco", 0, 0); },
          [](Fixture& f) { f.area->addModule("lfo", juce::Point<int>(3, 100)); },
          { { 2, { 0, 0 } }, { 1, { widthOf("lfo"), 0 } } } },
        { "x 25 snaps to 30",
          [](Fixture&) {},
          [](Fixture& f) { f.area->addModule("lfo", juce::Point<int>(25, 100)); },
          { { 1, { 30, 0 } } } },
        { "a stored x of 25 snaps to 30 as well", [](Fixture&) {}, [](Fixture& f) { f.add("vca", 25, 0); }, { { 1, { 30, 0 } } } },
        { "the add menu's row is the band holding the point",
          [](Fixture&) {},
          [](Fixture& f)
          {
              // Both x values of 20 snap to 15, because 20 / 15 rounds to 1. Row 1's panels start
              // at 1 * 392 + 8 = 400, so y 395 still falls in row 0 and y 400 falls in row 1.
              f.area->addModule("vca", juce::Point<int>(20, 395));
              f.area->addModule("vca", juce::Point<int>(20, 400));
          },
          { { 1, { 15, 0 } }, { 2, { 15, 1 } } } },
        { "a drop above and left of the rack lands in row 0 at x 0",
          [](Fixture& f) { f.add("vca", 300, 1); },
          [](Fixture& f) {
              // No drop can land left of x 0 or above row 0; both coordinates are clamped.
              dragPanel(f.panel(1), { -900.0f, -900.0f }, 1.0f);
          },
          { { 1, { 0, 0 } } } },
        { "a drop onto a module's x takes its place and pushes the row right",
          [](Fixture& f)
          {
              f.add("vco", 0, 0);
              f.add("vca", widthOf("vco"), 0);
              f.add("lfo", 600, 0);
          },
          [](Fixture& f) {
              // The lfo at 600 moves to x 0, the vco's place; vco and vca keep their order and
              // shift right by one lfo width.
              dragPanel(f.panel(3), { -600.0f, 0.0f }, 1.0f);
          },
          { { 3, { 0, 0 } }, { 1, { widthOf("lfo"), 0 } }, { 2, { widthOf("lfo") + widthOf("vco"), 0 } } } },
        { "packing never moves a module left",
          [](Fixture& f) { f.add("vca", 450, 0); },
          [](Fixture& f) { f.area->syncWithEngine(); },
          { { 1, { 450, 0 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Resetting the patch, the recorded dialogs and the rack keeps each case from seeing
        // another's modules or menus.
        processor.applyPatch(buildTemplate(0));
        dialogs.clear();
        openRack();
        c.setUp(*this);
        c.act(*this);
        for (const auto& [id, where] : c.expected)
        {
            auto* module = processor.engine.findModule(id);
            ASSERT_NE(module, nullptr) << "module " << id;
            EXPECT_EQ(module->x.load(), where.x) << "x of module " << id;
            EXPECT_EQ(module->row.load(), where.y) << "row of module " << id;
            const auto placed = panel(id).getBoundsInParent();
            // The panel must sit where the engine says, in content pixels at zoom 1: x as stored
            // and y at row * 392 + 8, e.g. 400 for row 1.
            EXPECT_EQ(placed.getPosition(), juce::Point<int>(where.x, where.y * 392 + 8)) << "panel of module " << id;
        }
        area.reset();
    }
}

TEST_F(PatchAreaLayout, ZoomIsClampedStoredAndScalesThePanels)
{
    openRack();
    add("vco", 150, 1);
    std::vector<float> reported;
    area->onZoomChanged = [&reported](float z) { reported.push_back(z); };

    // Zoom is clamped to 0.4..1.5: 2.0 gives 1.5, 0.1 gives 0.4, and 0.8 passes through. Each
    // result must reach the rack, the processor's stored zoom, the content's scale and
    // onZoomChanged.
    for (const auto& [asked, expected] : std::vector<std::pair<float, float>> { { 2.0f, 1.5f }, { 0.1f, 0.4f }, { 0.8f, 0.8f } })
    {
        area->setZoom(asked);
        EXPECT_FLOAT_EQ(area->zoom, expected);
        EXPECT_FLOAT_EQ(processor.editorZoom.load(), expected);
        EXPECT_FLOAT_EQ(area->getContent().scale, expected);
        ASSERT_FALSE(reported.empty());
        EXPECT_FLOAT_EQ(reported.back(), expected);
        const auto placed = panel(1).getBoundsInParent();
        // Rack positions scale with zoom: x 150 and row 1's top at 400 become 120 and 320 at 0.8.
        EXPECT_EQ(placed.getX(), juce::roundToInt(150 * expected));
        EXPECT_EQ(placed.getY(), juce::roundToInt(400 * expected));
        EXPECT_NEAR(placed.getWidth(), widthOf("vco") * expected, 1.0);
    }
}

TEST_F(PatchAreaLayout, ZoomKeepsTheCentreOfTheView)
{
    openRack();
    // A module far to the right and low down makes the content large enough for the view to reach
    // (1200, 500).
    add("vco", 2400, 2);
    area->getViewport().setViewPosition(1200, 500);
    const auto before = area->getViewport().getViewArea();
    const juce::Point<float> centre((before.getX() + before.getWidth() / 2) / 1.0f, (before.getY() + before.getHeight() / 2) / 1.0f);

    area->setZoom(1.5f);
    const auto after = area->getViewport().getViewArea();
    // After zooming to 1.5, the rack point that was in the centre sits 1.5 times further out and
    // must be the view's centre again, within rounding.
    EXPECT_NEAR(after.getCentreX(), centre.x * 1.5f, 2.0f);
    EXPECT_NEAR(after.getCentreY(), centre.y * 1.5f, 2.0f);
}

TEST_F(PatchAreaLayout, AutomaticZoomFillsTwoRowsUntilAZoomIsChosen)
{
    // A stored zoom of 0 means none was chosen, so the rack picks one from its height.
    processor.editorZoom.store(0.0f);
    for (const auto& [height, expected] : std::vector<std::pair<int, float>> { { 806, 1.0f }, { 200, 0.5f }, { 3000, 1.25f } })
    {
        openRack(1408, height);
        EXPECT_FLOAT_EQ(area->zoom, expected) << "height " << height;
        EXPECT_FLOAT_EQ(processor.editorZoom.load(), 0.0f) << "the automatic zoom is not stored";
    }
    area->setZoom(0.7f);
    // A resize would redo an automatic zoom, but a chosen zoom must hold.
    area->setSize(1408, 806);
    EXPECT_FLOAT_EQ(area->zoom, 0.7f) << "a chosen zoom survives a resize";
}

TEST_F(PatchAreaLayout, ContentLeavesRoomRightAndBelow)
{
    openRack();
    const auto& vp = area->getViewport();
    area->setZoom(0.5f);
    // An empty rack's content keeps 900 px to the right and 400 px below, scaled by zoom, which
    // gives 450 by 200 at 0.5, unless the viewport is larger.
    EXPECT_EQ(area->getContent().getWidth(), std::max(vp.getWidth(), 450));
    EXPECT_EQ(area->getContent().getHeight(), std::max(vp.getHeight(), 200));

    area->setZoom(1.0f);
    add("vco", 3000, 3);
    // A vco at x 3000 in row 3 stretches the content to its right edge plus 900, and to four row
    // pitches plus 400, i.e. 1968 px.
    EXPECT_EQ(area->getContent().getWidth(), 3000 + widthOf("vco") + 900);
    EXPECT_EQ(area->getContent().getHeight(), 4 * 392 + 400);
    EXPECT_EQ(area->getViewport().getViewArea().getPosition(), juce::Point<int>(0, 0)) << "the view stays where it was";
}

TEST_F(PatchAreaLayout, FreeSlotIsTheFirstGapInView)
{
    openRack(); // view 1230 x 654 at zoom 1: rows 0 and 1 are tried
    const int visibleRight = area->getViewport().getViewWidth();
    // The view's left edge plus 8, rounded to the grid: 15 in an unscrolled view.
    EXPECT_EQ(area->findFreeSlot(150), juce::Point<int>(15, 0)) << "an empty rack";

    add("vco", 0, 0);
    add("vco", 450, 0);
    // The gap fitting exactly means the vco at 0 ends at 225, so a module 225 wide fits between it
    // and the vco at 450.
    EXPECT_EQ(area->findFreeSlot(225), juce::Point<int>(225, 0)) << "the gap between two modules fits exactly";
    // 240 does not fit into 225, so the search moves on to the first x after the second vco, 450 +
    // 225 = 675.
    EXPECT_EQ(area->findFreeSlot(240), juce::Point<int>(675, 0)) << "a gap too small is skipped";

    add("seq", 675, 0);
    ASSERT_LT(visibleRight - (675 + widthOf("seq")), 240);
    EXPECT_EQ(area->findFreeSlot(240), juce::Point<int>(15, 1)) << "a full first row passes to the next";

    add("seq", 0, 1);
    add("seq", 450, 1);
    add("seq", 900, 1);
    // Row 1 is the last row tried, so it offers the spot after its last sequencer even though that
    // lies beyond the visible right edge.
    EXPECT_EQ(area->findFreeSlot(240), juce::Point<int>(1350, 1)) << "the last row tried takes it past the edge";
}

TEST_F(PatchAreaLayout, FreeSlotFollowsTheScrolledView)
{
    openRack();
    add("vco", 3000, 3);
    // Row 1 starts at 400; 70 % of its pitch out of view makes row 2 the first.
    for (const auto& [viewY, row] : std::vector<std::pair<int, int>> { { 400 + 274, 1 }, { 400 + 275, 2 } })
    {
        // At view top 674, row 1 has 274 px hidden, under 70 % of 392 (274.4), so it still counts;
        // at 675 it does not. On the x axis, 310 + 8 = 318 rounds to 315 on the grid.
        area->getViewport().setViewPosition(310, viewY);
        ASSERT_EQ(area->getViewport().getViewPositionY(), viewY);
        EXPECT_EQ(area->findFreeSlot(100), juce::Point<int>(315, row)) << "view top " << viewY;
    }
}

TEST_F(PatchAreaLayout, ANewPanelOutOfViewIsScrolledIn)
{
    openRack();
    // Rows 0 and 1 are filled with sequencers to at least x 1500, so neither row has room in view.
    for (int x = 0; x < 1500; x += widthOf("seq"))
    {
        add("seq", x, 0);
        add("seq", x, 1);
    }
    area->addModule("vco");
    // Ids are handed out in order, so the newest module holds the id just below the next one.
    auto& added = panel(processor.engine.nextModuleId() - 1);
    const auto bounds = added.getBoundsInParent();
    EXPECT_EQ(added.module.row.load(), 1);
    EXPECT_EQ(bounds.getX(), 1800) << "past the visible right edge";
    EXPECT_TRUE(area->getViewport().getViewArea().contains(bounds)) << "the new panel is in view";
    // 40 px left of the panel lies beyond the content's scroll range here; the top is 20 px inside.
    EXPECT_EQ(area->getViewport().getViewPositionY(), bounds.getY() - 20);
}
} // namespace
