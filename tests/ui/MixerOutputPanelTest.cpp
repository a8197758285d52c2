// The mixer's channel strips and meters, and the fixed output panel's volume
// knob and decaying meters, checked by bounds and painted pixels.
#include "tests/ui/UiTestKit.h"

#include "plugin/PluginProcessor.h"
#include "ui/Theme.h"
#include "ui/rack/MixerComponent.h"
#include "ui/rack/OutputPanel.h"

#include "engine/modules/utilities/Mixer.h"

#include <cmath>

namespace
{
// Fixture for the mixer panel: a recording host, a mixer module from the test kit, and its panel.
// Members are built in declaration order, so the module exists before the panel's initializer
// dereferences it, and the panel is destroyed before the module.
class MixerPanelTest : public ::testing::Test
{
protected:
    lwtest::RecordingHost host;
    std::unique_ptr<lw::Module> module = lwtest::makeModule("mixer");
    rack::MixerComponent panel { *module, host };
    // Only its address matters: storing &signal in module->inputs[k] marks channel k as patched,
    // and nullptr unpatches it.
    lw::Signal signal;

    // Lays the panel out once, so width, visibility and bounds describe the unpatched module
    // before any test reads them.
    MixerPanelTest() { panel.updateSize(); }

    // Strip k owns controls 3k and 3k+1 (sliders), 3k+2 (a choice) and input jack k; for k = 1
    // that is controls 3, 4 and 5 and input 1. All four must agree, and the level fader's
    // visibility is returned even when one of the expectations failed.
    bool stripShown(int k) const
    {
        const auto& c = panel.getControls();
        const bool level = c[static_cast<size_t>(3 * k)].slider->isVisible();
        EXPECT_EQ(level, c[static_cast<size_t>(3 * k + 1)].slider->isVisible());
        EXPECT_EQ(level, c[static_cast<size_t>(3 * k + 2)].choice->isVisible());
        EXPECT_EQ(level, panel.getInputs()[static_cast<size_t>(k)].jack->isVisible());
        return level;
    }

    // Checks every one of the lw::Mixer::channels strips, so a strip shown out of order still
    // counts.
    int shownStrips() const
    {
        int n = 0;
        for (int k = 0; k < lw::Mixer::channels; ++k)
            n += stripShown(k) ? 1 : 0;
        return n;
    }

    // The master fader's left edge, read to see the master section shift right as strips are
    // added.
    int masterX() const { return panel.getControls()[lw::Mixer::masterParam].slider->getX(); }
};

TEST_F(MixerPanelTest, StripsAppearAsChannelsArePatched)
{
    // Unpatched, the panel shows two strips of 45 px each (a 90 px input area) in 180 px.
    EXPECT_EQ(panel.getWidth(), 180);
    EXPECT_EQ(shownStrips(), 2);
    EXPECT_EQ(panel.getInputArea().getWidth(), 90);
    const int masterAtStart = masterX();
    // The master fader starts 68 px in from the right edge.
    EXPECT_EQ(masterAtStart, 180 - 68);

    // Patching channel index 1 adds one strip: 3 strips and 180 + 45 = 225 px.
    module->inputs[1] = &signal;
    panel.updateSize();
    EXPECT_EQ(panel.getWidth(), 225);
    EXPECT_EQ(shownStrips(), 3);

    // Patching index 4 shows strips up to index 5: 6 strips and 180 + 4 × 45 = 360 px, and the
    // master fader moves by the same 180 px. Every count here fits one strip past the highest
    // patched channel, never fewer than two.
    module->inputs[4] = &signal;
    panel.updateSize();
    EXPECT_EQ(panel.getWidth(), 360);
    EXPECT_EQ(shownStrips(), 6);
    EXPECT_TRUE(stripShown(5));
    EXPECT_FALSE(stripShown(6));
    EXPECT_EQ(masterX(), masterAtStart + 180);
    // Output jacks and labels hang from the right edge: the right jack ends 15 px inside it, and
    // the two 38 px labels at w − 80 and w − 46 share 4 px.
    EXPECT_EQ(panel.getOutputs()[1].jack->getRight(), panel.getWidth() - 15);
    const int w = panel.getWidth();
    EXPECT_EQ(panel.getOutputs()[0].labelBounds, juce::Rectangle<int>(w - 80, 306, 38, 14));
    EXPECT_EQ(panel.getOutputs()[1].labelBounds, juce::Rectangle<int>(w - 46, 306, 38, 14));

    // Unpatching both channels shrinks the panel back to the two-strip minimum, so the layout
    // follows removal as well as addition.
    module->inputs[4] = nullptr;
    module->inputs[1] = nullptr;
    panel.updateSize();
    EXPECT_EQ(panel.getWidth(), 180);
    EXPECT_EQ(shownStrips(), 2);
}

TEST_F(MixerPanelTest, PatchedChannelNumberIsAmber)
{
    // The second strip's number cell: an 8 px margin plus one 45 px strip, 45 × 14 at y 32. Amber
    // is counted with a tolerance of 20.
    const juce::Rectangle<int> secondNumber { 8 + 45, 32, 45, 14 };
    const auto amberPixels = [&] { return lwtest::countPixels(lwtest::paintToImage(panel), secondNumber, theme::amber, 20); };
    EXPECT_EQ(amberPixels(), 0);
    module->inputs[1] = &signal;
    panel.updateSize();
    EXPECT_GT(amberPixels(), 5);
}

// Between a cable drag's change of the channel count and the next sync, the
// panel shows the strips it laid out: no number over the master section, no
// meter outside a strip, none of the laid-out ones gone.
TEST_F(MixerPanelTest, PaintsTheLaidOutStripsUntilTheNextLayout)
{
    // Painting right after patching, with no updateSize, must match the two-strip picture pixel
    // for pixel.
    const auto twoStrips = lwtest::paintToImage(panel);
    module->inputs[4] = &signal;
    EXPECT_TRUE(lwtest::differingArea(twoStrips, lwtest::paintToImage(panel)).isEmpty()) << "channels 3 to 6 painted before their layout";

    panel.updateSize();
    const auto sixStrips = lwtest::paintToImage(panel);
    // Unpatching index 4 without a relayout leaves six laid-out strips; the fifth number cell
    // starts at 8 + 4 × 45 = 188.
    module->inputs[4] = nullptr;
    // Only the fifth number turns from amber to grey; strips 3 to 6 and their meters stay.
    const juce::Rectangle<int> fifthNumber { 8 + 4 * 45, 32, 45, 14 };
    const auto changed = lwtest::differingArea(sixStrips, lwtest::paintToImage(panel));
    EXPECT_FALSE(changed.isEmpty());
    // contains(changed) requires the whole bounding box of the changed pixels to sit inside that
    // one cell.
    EXPECT_TRUE(fifthNumber.contains(changed)) << changed.toString();
}

// "M" is the text in both states, so only the light shows the mute: it must
// follow a value written elsewhere (a reset to defaults writes 0).
TEST_F(MixerPanelTest, MuteLightFollowsTheModule)
{
    // Strip 1's mute is its choice control: 3 × 1 + 2 = 5.
    const int mute = 3 * 1 + 2;
    const auto& button = *panel.getControls()[static_cast<size_t>(mute)].choice;
    // The values 1, 0, 1 check the light going off and coming back on after a refresh; the toggle
    // is on above 0.5.
    for (const float value : { 1.0f, 0.0f, 1.0f })
    {
        SCOPED_TRACE(value);
        module->setParam(mute, value);
        panel.refresh();
        EXPECT_EQ(button.getButtonText(), "M");
        EXPECT_EQ(button.getToggleState(), value > 0.5f);
    }
}

// Every fader, on a shown strip or not, measures a drag against its length:
// a strip never shown must not leave its fader without one, which JUCE works
// out as 0 / 0 at the fader's top.
TEST_F(MixerPanelTest, EveryFaderDraggedAtItsTopTakesAFiniteValue)
{
    // Runs channels + 1 passes: the level fader at 3k for each strip, then the master fader on the
    // last pass.
    for (int k = 0; k <= lw::Mixer::channels; ++k)
    {
        const int index = k < lw::Mixer::channels ? 3 * k : lw::Mixer::masterParam;
        SCOPED_TRACE(index);
        auto& fader = *panel.getControls()[static_cast<size_t>(index)].slider;
        // Press, drag and release all land on the fader's top-left corner. Each fader is expected
        // to leave 1.4 in the module and to show the module's value after a refresh.
        fader.mouseDown(lwtest::mouseAt(fader, { 0.0f, 0.0f }));
        fader.mouseDrag(lwtest::mouseAt(fader, { 0.0f, 0.0f }));
        fader.mouseUp(lwtest::mouseAt(fader, { 0.0f, 0.0f }));
        panel.refresh();
        EXPECT_FLOAT_EQ(module->param(index), 1.4f);
        EXPECT_DOUBLE_EQ(fader.getValue(), double(module->param(index)));
    }
}

// Filled rows of a meter bar: pixels that are not the empty bar's colour.
int filledRows(const juce::Image& image, juce::Rectangle<float> bar)
{
    // Counts the pixels within 8 of theme::dark in the bar's integer area and turns the rest into
    // whole rows. For a 6 × 156 area with 312 dark pixels: (936 − 312) / 6 = 104 rows. A partly
    // filled row is dropped by the integer division.
    const auto area = bar.getSmallestIntegerContainer();
    const int empty = lwtest::countPixels(image, area, theme::dark, 8);
    return (area.getWidth() * area.getHeight() - empty) / area.getWidth();
}

TEST_F(MixerPanelTest, MeterFillFollowsDecibels)
{
    struct Row
    {
        float value;
        int rows;
    };
    // Silence (0.0005 or 0) shows nothing, 1.0 fills all 156 rows, and 3.0 is clipped to the same.
    // 10^(−24/20) ≈ 0.063 fills half, 78 rows; a fill linear in amplitude would give only about
    // 10.
    const Row rows[] = { { 0.0005f, 0 }, { 0.0f, 0 }, { 1.0f, 156 }, { 3.0f, 156 }, { std::pow(10.0f, -24.0f / 20.0f), 78 } };
    // The first channel strip's meter and the right output meter must follow the same scale.
    for (const int meter : { lw::Mixer::firstChannelMeter, lw::Mixer::rightMeter })
        for (const auto& row : rows)
        {
            SCOPED_TRACE(juce::String(meter) + " at " + juce::String(row.value));
            module->setMeter(meter, row.value);
            panel.refresh();
            // Meter bounds are indexed by the same meter number the module is written with.
            const auto bar = panel.getMeterBounds()[static_cast<size_t>(meter)];
            EXPECT_EQ(bar.getHeight(), 156.0f);
            // One row of slack allows for the soft edge of the fill.
            EXPECT_NEAR(filledRows(lwtest::paintToImage(panel), bar), row.rows, 1);
        }
}

TEST_F(MixerPanelTest, MeterRepaintsPastOneHundredth)
{
    // Refreshes once before recording, so repaints for the start-up state are not counted.
    panel.refresh();
    lwtest::RepaintRecorder recorder(panel);
    // Only the second meter, grown by 2 px and rounded out, may be repainted.
    const auto area = panel.getMeterBounds()[1].expanded(2.0f).getSmallestIntegerContainer();
    struct Step
    {
        float value;
        bool repaints;
    };
    // Each change is measured against the last painted value. 0.508 is 0.008 from 0.5 and paints
    // nothing; 0.515 is 0.015 from 0.5 and repaints, though it is only 0.007 from 0.508.
    for (const auto& step : { Step { 0.5f, true }, Step { 0.508f, false }, Step { 0.515f, true } })
    {
        SCOPED_TRACE(step.value);
        recorder.areas.clear();
        module->setMeter(lw::Mixer::firstChannelMeter + 1, step.value);
        panel.refresh();
        if (step.repaints)
            EXPECT_EQ(recorder.areas, std::vector<juce::Rectangle<int>>({ area }));
        else
            EXPECT_TRUE(recorder.areas.empty());
    }
}

// Fixture for the output panel, with a real processor whose parameter state the host and panel
// share; the panel starts at 176 × 700.
class OutputPanelTest : public ::testing::Test
{
protected:
    LitzenwirrProcessor processor;
    lwtest::RecordingHost host { &processor.apvts };
    rack::OutputPanel panel { processor, host };

    OutputPanelTest() { panel.setSize(176, 700); }

    // Side 0 is the bar at the meter area's left edge, and side 1 the bar 17 px to its right. Each
    // is 13 px wide and reduced by 2 px on every side, so a full bar counts height − 4 rows.
    // ::filledRows names the free function that this member hides.
    int filledRows(int side)
    {
        const auto area = panel.getMeterArea();
        const juce::Rectangle<float> bar { area.getX() + 17.0f * float(side), area.getY(), 13.0f, area.getHeight() };
        return ::filledRows(lwtest::paintToImage(panel), bar.reduced(2.0f));
    }
};

TEST_F(OutputPanelTest, VolumeKnobHeightFollowsThePanelHeight)
{
    struct Row
    {
        int panelHeight;
        int knobHeight;
    };
    // The knob is 66 px tall up to a 420 px panel and 104 px from 520 px up; a 470 px panel gives
    // a knob in between, at 91 px.
    for (const auto& row : { Row { 520, 104 }, Row { 420, 66 }, Row { 300, 66 }, Row { 900, 104 }, Row { 470, 91 } })
    {
        SCOPED_TRACE(row.panelHeight);
        panel.setSize(176, row.panelHeight);
        EXPECT_EQ(panel.getVolumeSlider().getHeight(), row.knobHeight);
        // At every height, at least 30 px of meters remain below the knob.
        EXPECT_GE(panel.getMeterArea().getHeight(), 30.0f);
        EXPECT_GE(panel.getMeterArea().getY(), float(panel.getVolumeSlider().getBottom()));
    }
}

TEST_F(OutputPanelTest, MeterJumpsToPeaksAndFallsByTheDecayFactor)
{
    // A new peak is taken at once on each side; the full left bar fills all but its 4 px of frame.
    panel.updateMeters(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(panel.getMeterLevel(0), 1.0f);
    EXPECT_FLOAT_EQ(panel.getMeterLevel(1), 0.5f);
    const int fullRows = int(panel.getMeterArea().getHeight()) - 4;
    EXPECT_NEAR(filledRows(0), fullRows, 1);

    // Silence decays each side by a factor of 0.82 per update: 1.0 → 0.82 and 0.5 → 0.41.
    panel.updateMeters(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(panel.getMeterLevel(0), 0.82f);
    EXPECT_FLOAT_EQ(panel.getMeterLevel(1), 0.41f);

    // Each side keeps the greater of its input and its decayed level. 0.3 < 0.82² ≈ 0.672, so the
    // left keeps falling; 0.9 > 0.41 × 0.82, so the right jumps.
    panel.updateMeters(0.3f, 0.9f);
    EXPECT_FLOAT_EQ(panel.getMeterLevel(0), 0.82f * 0.82f);
    EXPECT_FLOAT_EQ(panel.getMeterLevel(1), 0.9f);
}

TEST_F(OutputPanelTest, FullPeakFadesOutAfterThirtyFiveTicks)
{
    // After a full peak, 34 silent updates leave 0.82³⁴ ≈ 0.0012, still above 1e-3 and drawn. The
    // 35th gives about 0.00096, below 1e-3, and both bars draw empty.
    panel.updateMeters(1.0f, 1.0f);
    for (int tick = 0; tick < 34; ++tick)
        panel.updateMeters(0.0f, 0.0f);
    EXPECT_GT(panel.getMeterLevel(0), 1e-3f);
    EXPECT_GT(filledRows(0), 0);

    panel.updateMeters(0.0f, 0.0f);
    EXPECT_LT(panel.getMeterLevel(0), 1e-3f);
    EXPECT_EQ(filledRows(0), 0);
    EXPECT_EQ(filledRows(1), 0);
}

TEST_F(OutputPanelTest, MeterUpdateRepaintsTheMeterArea)
{
    // One update gives one repaint. It covers the meter area and is narrower than half the panel,
    // so the whole panel is not repainted.
    lwtest::RepaintRecorder recorder(panel);
    panel.updateMeters(0.5f, 0.5f);
    ASSERT_EQ(recorder.areas.size(), 1u);
    EXPECT_TRUE(recorder.areas[0].contains(panel.getMeterArea().getSmallestIntegerContainer()));
    EXPECT_LT(recorder.areas[0].getWidth(), panel.getWidth() / 2);
}

TEST_F(OutputPanelTest, VolumeKnobIsTheHostParameter)
{
    auto& knob = panel.getVolumeSlider();
    // The knob's range is −36 to 6.
    EXPECT_DOUBLE_EQ(knob.getMinimum(), -36.0);
    EXPECT_DOUBLE_EQ(knob.getMaximum(), 6.0);

    // Moving the knob writes the "volume" parameter. Setting the parameter from its normalized
    // value moves the knob back, and the knob then shows the parameter's own text. A double-click
    // returns the knob to 0.
    knob.setValue(-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(*processor.apvts.getRawParameterValue("volume"), -12.0f);

    auto* volume = processor.apvts.getParameter("volume");
    volume->setValueNotifyingHost(volume->convertTo0to1(3.0f));
    EXPECT_NEAR(knob.getValue(), 3.0, 1e-4);
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), volume->getCurrentValueAsText());
    EXPECT_DOUBLE_EQ(knob.getDoubleClickReturnValue(), 0.0);
}

// From the rack's height in the smallest editor (454) to a tall one.
TEST_F(OutputPanelTest, BlocksStayInsideThePanelWithoutOverlapAtEveryRackHeight)
{
    // 454 is the smallest editor's rack height. Each pass checks fixed blocks: titles from 10 to
    // 62, the play hint from h − 222 to h − 132, and the input box from h − 110 to h − 10.
    for (const int h : { 454, 520, 654, 1200 })
    {
        SCOPED_TRACE(h);
        panel.setSize(176, h);
        const int w = panel.getWidth();
        const auto meters = panel.getMeterArea();
        struct Block
        {
            const char* name;
            juce::Rectangle<float> bounds;
        };
        // The meter block is widened 26 px to the left for the scale, 6 px above and 14 px below
        // for the letters.
        const Block blocks[] = {
            { "titles", { 0.0f, 10.0f, float(w), 52.0f } },
            { "volume knob", panel.getVolumeSlider().getBounds().toFloat() },
            { "meters with scale and letters",
              meters.withLeft(meters.getX() - 26.0f).withTop(meters.getY() - 6.0f).withBottom(meters.getBottom() + 14.0f) },
            { "play hint", { 0.0f, float(h - 222), float(w), 90.0f } },
            { "input box", { 10.0f, float(h - 110), float(w - 20), 100.0f } },
        };
        for (size_t i = 0; i < std::size(blocks); ++i)
        {
            EXPECT_TRUE(panel.getLocalBounds().toFloat().contains(blocks[i].bounds)) << blocks[i].name;
            for (size_t j = i + 1; j < std::size(blocks); ++j)
                EXPECT_FALSE(blocks[i].bounds.intersects(blocks[j].bounds)) << blocks[i].name << " and " << blocks[j].name;
        }
        // blocks[4] is the input box; each jack, with 18 px above it for its caption, must fit
        // inside it.
        for (auto* jack : { &panel.getLeftJack(), &panel.getRightJack() })
            EXPECT_TRUE(blocks[4].bounds.contains(jack->getBounds().toFloat().withTop(float(jack->getY() - 18))));
    }
}

// Both jacks are inputs 0 and 1 of module id 0. Each is 30 px wide, visible and inside the panel,
// and the left jack sits before the right one.
TEST_F(OutputPanelTest, JacksAreTheOutputModulesTwoInputs)
{
    struct Row
    {
        rack::JackComponent& jack;
        int port;
        const char* caption;
    };
    for (const auto& row : { Row { panel.getLeftJack(), 0, "L / MONO" }, Row { panel.getRightJack(), 1, "R" } })
    {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(row.jack.moduleId, 0);
        EXPECT_FALSE(row.jack.isOutput);
        EXPECT_EQ(row.jack.port, row.port);
        EXPECT_EQ(row.jack.getWidth(), 30);
        EXPECT_TRUE(panel.getLocalBounds().contains(row.jack.getBounds()));
        EXPECT_TRUE(row.jack.isVisible());
    }
    EXPECT_LT(panel.getLeftJack().getRight(), panel.getRightJack().getX());
}
// Centres of the blocks of text rows in the scale's column left of the bars;
// a row holds text where it differs from the plain panel beside the column.
std::vector<float> scaleLabelCentres(const juce::Image& image, juce::Rectangle<float> meters)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const int left = juce::roundToInt(meters.getX()) - 26;
    const int right = juce::roundToInt(meters.getX()) - 4;
    auto rowHasText = [&](int y)
    {
        const auto plain = data.getPixelColour(left - 4, y);
        for (int x = left; x < right; ++x)
        {
            const auto p = data.getPixelColour(x, y);
            if (std::abs(p.getRed() - plain.getRed()) + std::abs(p.getGreen() - plain.getGreen()) + std::abs(p.getBlue() - plain.getBlue())
                > 30)
                return true;
        }
        return false;
    };
    std::vector<float> centres;
    int start = -1;
    for (int y = juce::roundToInt(meters.getY()) - 10; y <= juce::roundToInt(meters.getBottom()) + 10; ++y)
    {
        const bool text = rowHasText(y);
        if (text && start < 0)
            start = y;
        if (! text && start >= 0)
        {
            // y is the first row past the run, so text rows 100 to 108 give (100 + 109) / 2 =
            // 104.5.
            centres.push_back(0.5f * float(start + y));
            start = -1;
        }
    }
    return centres;
}

// At the smallest editor's rack height the bars are some 39 px high, and "-12"
// would cover "0": it is left out, the others stay where the scale puts them.
TEST_F(OutputPanelTest, ScaleLabelsNeverOverlap)
{
    struct Row
    {
        int rackHeight;
        std::vector<int> shownMarks;
    };
    // At 454 px the −12 mark is dropped; at 654 px all four marks are drawn.
    for (const auto& row : { Row { 454, { 0, -24, -48 } }, Row { 654, { 0, -12, -24, -48 } } })
    {
        SCOPED_TRACE(row.rackHeight);
        panel.setSize(176, row.rackHeight);
        const auto meters = panel.getMeterArea();
        const auto centres = scaleLabelCentres(lwtest::paintToImage(panel), meters);
        ASSERT_EQ(centres.size(), row.shownMarks.size());
        for (size_t i = 0; i < centres.size(); ++i)
        {
            // The scale runs from 0 at the bars' top to −60 at their bottom. On 60 px bars, −24
            // sits 36 px above the bottom.
            const float expected = meters.getBottom() - float(row.shownMarks[i] + 60) * meters.getHeight() / 60.0f;
            EXPECT_NEAR(centres[i], expected, 2.0f) << "mark " << row.shownMarks[i];
        }
    }
}

// One second of silence after the fill has gone repaints nothing; while the
// level falls every tick shows it, and a new peak shows at once.
TEST_F(OutputPanelTest, RepaintOnlyWhenABarChanges)
{
    lwtest::RepaintRecorder recorder(panel);
    // A peak repaints once.
    panel.updateMeters(1.0f, 0.5f);
    EXPECT_EQ(recorder.areas.size(), 1u) << "the peak";

    int fallingTicks = 0;
    // A tick repaints only while the left level, the higher one, is at least 1e-3 before it. 1.0 ×
    // 0.82ⁿ stays there for n = 0 to 34, which makes 35 ticks.
    for (int tick = 0; tick < 60; ++tick)
    {
        const bool barShowsLevel = panel.getMeterLevel(0) >= 1e-3f;
        recorder.areas.clear();
        panel.updateMeters(0.0f, 0.0f);
        EXPECT_EQ(recorder.areas.size(), barShowsLevel ? 1u : 0u) << "tick " << tick;
        fallingTicks += barShowsLevel ? 1 : 0;
    }
    EXPECT_EQ(fallingTicks, 35);

    // Thirty more silent ticks after the fill has gone repaint nothing.
    recorder.areas.clear();
    for (int tick = 0; tick < 30; ++tick)
        panel.updateMeters(0.0f, 0.0f);
    EXPECT_TRUE(recorder.areas.empty());

    // A new peak on the right alone repaints at once, over the whole meter area.
    panel.updateMeters(0.0f, 0.25f);
    ASSERT_EQ(recorder.areas.size(), 1u);
    EXPECT_TRUE(recorder.areas[0].toFloat().contains(panel.getMeterArea()));
}
} // namespace
