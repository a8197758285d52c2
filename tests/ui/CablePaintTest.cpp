// What the cable layer shows: each cable as its sagging curve, redrawn after
// every change of view, and never where it does not belong.
#include "tests/ui/EditorFixture.h"
#include "tests/ui/PatchAreaFixture.h"

#include "ui/rack/CableColour.h"

#include <functional>
#include <set>

namespace
{
using Fixture = lwtest::PatchAreaFixture;
using CablePaint = Fixture;

// Snapshots only the overlay component, so the image holds the cable layer alone. Wherever no
// cable is drawn the pixels stay transparent, which lets the checks below treat alpha as cable
// paint.
juce::Image paintCables(rack::PatchArea& area)
{
    auto& overlay = area.getOverlay();
    return overlay.createComponentSnapshot(overlay.getLocalBounds());
}

juce::Point<float> onCurve(juce::Point<float> from, juce::Point<float> to, float zoom, float t)
{
    // The curve the painted cables are checked against is a cubic Bézier whose two control points
    // sit a quarter and three quarters along the line, both pushed down by the sag. For example,
    // from (0,0) to (100,0) at zoom 1, sag = min(28 + 18, 160) = 46, so c1 = (25,46), c2 =
    // (75,46), and t = 0.5 gives (50, 34.5).
    const float sag = std::min(0.28f * from.getDistanceFrom(to) + 18.0f * zoom, 160.0f * zoom);
    const auto d = to - from;
    const juce::Point<float> c1 = from + d * 0.25f + juce::Point<float>(0.0f, sag);
    const juce::Point<float> c2 = from + d * 0.75f + juce::Point<float>(0.0f, sag);
    const float u = 1.0f - t;
    return from * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + to * (t * t * t);
}

struct DrawnCable
{
    juce::Point<float> from, to;
    juce::Colour colour;
};

// Every painted pixel lies on one of the cables' strokes (shadow and plugs
// included), and each curve is painted in its colour along its whole length.
void expectCablesOnCurves(const juce::Image& image, const std::vector<DrawnCable>& cables, float zoom)
{
    // Thickness never drops below 2.5 px. At zoom 1 this gives thickness 5, strokeReach 7.5 and
    // plugReach 7.75; at zoom 0.6 it gives 3, 5.5 and 5.25.
    const float thickness = std::max(5.0f * zoom, 2.5f);
    const float strokeReach = (thickness + 2.0f) / 2.0f + 2.5f * zoom + 1.5f;
    const float plugReach = 1.25f * thickness + 1.5f;
    std::vector<std::vector<juce::Point<float>>> curves;
    for (const auto& cable : cables)
    {
        curves.emplace_back();
        // 801 samples per cable keep neighbouring samples close, so the distance to the nearest
        // sample stands in for the distance to the curve.
        for (int i = 0; i <= 800; ++i)
            curves.back().push_back(onCurve(cable.from, cable.to, zoom, static_cast<float>(i) / 800.0f));
    }
    auto onCable = [&](size_t k, juce::Point<float> p)
    {
        // Pixels near either end count as the plug drawn at the jack, wherever the curve itself
        // runs.
        if (p.getDistanceFrom(cables[k].from) <= plugReach || p.getDistanceFrom(cables[k].to) <= plugReach)
            return true;
        for (const auto& c : curves[k])
            if (c.getDistanceFrom(p) <= strokeReach)
                return true;
        return false;
    };
    // The except index lets the colour check skip points that another cable also covers, since the
    // top stroke there may have either colour.
    auto onSomeCable = [&](juce::Point<float> p, size_t except = SIZE_MAX)
    {
        for (size_t k = 0; k < cables.size(); ++k)
            if (k != except && onCable(k, p))
                return true;
        return false;
    };

    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    int painted = 0;
    int stray = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour(x, y).getAlpha() >= 16)
            {
                ++painted;
                // Each pixel is tested at its centre; any pixel with alpha of at least 16 that no
                // cable reaches counts as stray.
                stray += onSomeCable({ static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f }) ? 0 : 1;
            }
    EXPECT_GT(painted, 0);
    EXPECT_EQ(stray, 0) << "pixels off the curves";

    for (size_t k = 0; k < cables.size(); ++k)
    {
        int missing = 0;
        // 41 samples from t = 0.1 to t = 0.9 stay clear of the plugs at both ends.
        for (int i = 80; i <= 720; i += 16)
        {
            const auto c = curves[k][static_cast<size_t>(i)].toInt();
            if (! image.getBounds().contains(c) || onSomeCable(curves[k][static_cast<size_t>(i)], k))
                continue; // out of the picture, or where another cable crosses
            const auto pixel = data.getPixelColour(c.x, c.y);
            // A sample is missing if it is less than half opaque or its hue differs from the cable
            // colour by more than 0.08.
            if (pixel.getAlpha() < 0x80 || std::abs(pixel.getHue() - cables[k].colour.getHue()) > 0.08f)
                ++missing;
        }
        EXPECT_EQ(missing, 0) << "points of cable " << k << " not painted in its colour";
    }
}

TEST_F(CablePaint, CablesAreDrawnOnTheirCurveAfterEveryChangeOfView)
{
    // The changes run one after another on the same fixture, so each starts from the state the
    // previous ones left, not from the opened rack.
    const std::vector<std::pair<const char*, std::function<void(Fixture&)>>> changes {
        { "as opened", [](Fixture&) {} },
        { "zoomed out", [](Fixture& f) { f.area->setZoom(0.6f); } },
        { "scrolled", [](Fixture& f) { f.area->getViewport().setViewPosition(90, 30); } },
        { "resized", [](Fixture& f) { f.area->setSize(1100, 600); } },
        { "the target panel moved",
          [](Fixture& f)
          {
              // Moving the module in the engine is not seen by the view until syncWithEngine.
              f.processor.engine.findModule(2)->x.store(600);
              f.area->syncWithEngine();
          } },
        { "the cable replaced",
          [](Fixture& f)
          {
              f.processor.engine.connect(1, 2, 2, 0, 2);
              f.area->syncWithEngine();
          } },
    };

    openRack();
    add("vco", 0, 0);
    add("vcf", 300, 0);
    processor.engine.connect(1, 0, 2, 0, 2);
    area->syncWithEngine();
    paintCables(*area); // fills the cache the changes below must renew

    // Endpoints are read again after every change, so each step checks the curve between the
    // jacks' current centres.
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE(name);
        change(*this);
        const auto cable = processor.engine.getCables().at(0);
        const auto from = centreOf(output(cable.fromModule, cable.fromPort));
        const auto to = centreOf(input(cable.toModule, cable.toPort));
        expectCablesOnCurves(paintCables(*area), { { from, to, rack::cableColour(2) } }, area->zoom);
    }
}

TEST_F(CablePaint, ADraggedPanelCarriesItsCablesAndRepaintsOnlyAroundThem)
{
    openRack();
    add("vco", 0, 0);
    add("vcf", 300, 0);
    add("vca", 600, 0);
    processor.engine.connect(1, 0, 2, 0, 2); // moves with the vcf
    processor.engine.connect(1, 1, 3, 0, 4); // stays
    area->syncWithEngine();
    paintCables(*area);

    auto& moving = panel(2);
    // The first press and 6 px drag happen before the recorder exists, so only the four following
    // drag steps are measured.
    const juce::Point<float> down(60.0f, 30.0f);
    moving.mouseDown(lwtest::mouseAt(moving, down));
    moving.mouseDrag(lwtest::mouseAt(moving, down + juce::Point<float>(6.0f, 0.0f), lwtest::left, 1, down));

    lwtest::RepaintRecorder recorder(*area);
    for (int step = 1; step <= 4; ++step)
    {
        // Each step aims 20,10 px further than the panel's current grab point in content
        // coordinates. It converts back into the panel's own frame because the panel has moved,
        // and keeps down as the press position.
        const auto inContent = area->getContent().getLocalPoint(&moving, down) + juce::Point<float>(20.0f, 10.0f);
        moving.mouseDrag(lwtest::mouseAt(moving, moving.getLocalPoint(&area->getContent(), inContent), lwtest::left, 1, down));
    }
    // Every single repaint must stay under a third of the rack area; one covering most of the rack
    // fails.
    for (const auto& r : recorder.areas)
        EXPECT_LT(r.getWidth() * r.getHeight(), area->getWidth() * area->getHeight() / 3) << "a repaint of most of the rack";

    expectCablesOnCurves(paintCables(*area),
                         { { centreOf(output(1, 0)), centreOf(input(2, 0)), rack::cableColour(2) },
                           { centreOf(output(1, 1)), centreOf(input(3, 0)), rack::cableColour(4) } },
                         area->zoom);

    // Releasing at the grab point adds no further movement, and the cables must still lie on their
    // curves afterwards.
    moving.mouseUp(lwtest::mouseAt(moving, down, lwtest::left, 1, down));
    expectCablesOnCurves(paintCables(*area),
                         { { centreOf(output(1, 0)), centreOf(input(2, 0)), rack::cableColour(2) },
                           { centreOf(output(1, 1)), centreOf(input(3, 0)), rack::cableColour(4) } },
                         area->zoom);
}

// Also leaves a picture of the start patch for a person to look at.
TEST_F(CablePaint, TheStartPatchShowsEveryCableColour)
{
    processor.applyPatch(buildTemplate(1));
    processor.editorZoom.store(0.8f);
    openRack();
    const auto image = lwtest::paintToImage(*area);
    juce::PNGImageFormat png;
    const auto file = lwtest::picturesDir().getChildFile("rack-start-patch.png");
    // The old picture is deleted first because a FileOutputStream on an existing file writes at
    // its end.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(png.writeImageToStream(image, out));

    std::set<int> colours;
    // Cable colours are grouped by c.colour modulo 7. Each group found in the patch must show more
    // than 20 matching pixels in the full painting.
    for (const auto& c : area->getCables())
        colours.insert(c.colour % 7);
    for (int colour : colours)
        EXPECT_GT(lwtest::countPixels(image, image.getBounds(), rack::cableColour(colour), 40), 20) << "colour " << colour;
}

TEST_F(CablePaint, NoCableCoversTheHorizontalScrollBar)
{
    // The view is 500 px high, so a module in the second row puts its input below the visible
    // area, as the assert confirms.
    openRack(1408, 500);
    add("vco", 0, 0);
    add("vca", 450, 1);
    processor.engine.connect(1, 0, 2, 0, 1);
    area->syncWithEngine();
    ASSERT_GT(centreOf(input(2, 0)).y, 500.0f) << "the target lies below the view";

    const auto image = paintCables(*area);
    auto& vp = area->getViewport();
    ASSERT_TRUE(vp.getHorizontalScrollBar().isVisible());
    // The scroll bar's bounds are taken into the area's frame to index the overlay snapshot.
    const auto bar = area->getLocalArea(&vp, vp.getHorizontalScrollBar().getBounds());
    // The strip directly above the bar proves a cable actually reaches that far down, so the empty
    // bar is meaningful.
    const auto aboveBar = bar.translated(0, -10);
    auto paintedIn = [&image](juce::Rectangle<int> r)
    {
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
        int n = 0;
        // Here any non-zero alpha counts, stricter than the threshold of 16 used in the curve
        // checks.
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += data.getPixelColour(x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };
    EXPECT_GT(paintedIn(aboveBar), 0) << "the cable runs down to the bar";
    EXPECT_EQ(paintedIn(bar), 0);
}

// Two rows, wider than the view, with the second row's cables running on to
// the output panel: they sag below its jacks towards the rack's bottom edge.
PatchData rowOneToOutput()
{
    PatchBuilder b;
    // Eight oscillators make the first row wider than the view, which shows the horizontal scroll
    // bar.
    for (int i = 0; i < 8; ++i)
        b.addModule("vco", 0);
    b.addModule("adsr", 1);
    const int vco = b.addModule("vco", 1);
    const int vca = b.addModule("vca", 1);
    b.addCable(vco, "saw", vca, "in");
    b.addStereoOut(vca, "out", "out");
    return b.patch;
}

using CablesInTheEditor = lwtest::EditorTest;

// The whole editor painted with and without the cable layer: the horizontal
// scroll bar looks the same, although the cables run down to it.
TEST_F(CablesInTheEditor, NoCableCoversTheHorizontalScrollBar)
{
    struct Case
    {
        const char* name;
        int width, height;
    };
    // Each size gets its own patch, editor and close, so the cases do not share an editor.
    for (const auto& c : { Case { "1440 x 900", 1440, 900 }, Case { "smallest, 1100 x 700", 1100, 700 } })
    {
        SCOPED_TRACE(c.name);
        processor.editorWidth = c.width;
        processor.editorHeight = c.height;
        processor.applyPatch(rowOneToOutput());
        auto& ed = openEditor();
        settle();
        auto& vp = rack().getViewport();
        ASSERT_TRUE(vp.getHorizontalScrollBar().isVisible());

        const auto withCables = lwtest::paintToImage(ed);
        // Hiding the overlay and painting again leaves only the cables' pixels as differences
        // between the two images; the overlay is shown again right after.
        rack().getOverlay().setVisible(false);
        const auto withoutCables = lwtest::paintToImage(ed);
        rack().getOverlay().setVisible(true);
        auto differing = [&](juce::Rectangle<int> r)
        {
            const juce::Image::BitmapData a(withCables, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b(withoutCables, juce::Image::BitmapData::readOnly);
            int n = 0;
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    n += a.getPixelColour(x, y) != b.getPixelColour(x, y) ? 1 : 0;
            return n;
        };

        const auto bar = ed.getLocalArea(&vp, vp.getHorizontalScrollBar().getBounds());
        // The strip one bar height above the bar must differ, so the check on the bar itself is
        // not trivially empty.
        EXPECT_GT(differing(bar.translated(0, -bar.getHeight())), 0) << "the cables run down to the bar";
        EXPECT_EQ(differing(bar), 0) << "cable pixels on the scroll bar " << bar.toString();
        closeEditor();
    }
}

TEST_F(CablePaint, ACableToAHiddenMixerChannelIsNotDrawn)
{
    openRack();
    add("vco", 0, 0);
    add("mixer", 400, 0);
    // While a cable is dragged the panels keep their size, so the mixer does
    // not show the channel patched meanwhile.
    output(1, 4).mouseDown(lwtest::mouseAt(output(1, 4), { 12.0f, 12.0f }));
    // The connection to channel 6 is made while the drag from output 4 is still held.
    processor.engine.connect(1, 0, 2, 6, 2);
    area->syncWithEngine();
    ASSERT_FALSE(input(2, 6).isVisible());

    const auto image = paintCables(*area);
    // Colour 2 must be absent entirely, so no part of the cable, not even the plug at the source,
    // is painted.
    EXPECT_EQ(lwtest::countPixels(image, image.getBounds(), rack::cableColour(2), 40), 0);

    output(1, 4).mouseUp(lwtest::mouseAt(output(1, 4), { 12.0f, 12.0f }));
    // Releasing the drag lets the panels resize, and the same cable then appears.
    ASSERT_TRUE(input(2, 6).isVisible()) << "the next sync without a drag widens the mixer";
    const auto shown = paintCables(*area);
    EXPECT_GT(lwtest::countPixels(shown, shown.getBounds(), rack::cableColour(2), 40), 0);
}
} // namespace
