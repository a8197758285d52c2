// Panels painted over their cached still layer look as when painted whole: at
// every scale and pixel position, the second time, and after every change of
// what they show. A lamp's glow, drawn over the edge of a knob track, jack or
// button it used to lie under, is where they may differ, by a few levels.
#include "tests/ui/PatchAreaFixture.h"
#include "tests/ui/RepaintRecorder.h"

#include "ui/QuarnLookAndFeel.h"
#include "ui/rack/MixerComponent.h"
#include "ui/rack/OutputPanel.h"
#include "ui/rack/PanelLayer.h"

#include "engine/modules/utilities/Mixer.h"

namespace
{
// Every comparison below allows at most this largest pixel difference between the layered and the
// whole picture, leaving room for a lamp's glow over a track, jack or button edge; at 0 any lamp
// on such an edge would fail.
constexpr int lampOverTrack = 24;

// One component painted once with its layer and once without, at the same scale.
struct Pictures
{
    juce::Image whole;
    juce::Image layered;

    // Both helpers take the whole picture first and the layered one second; where() only feeds
    // failure messages, so a failing step names the region that differs.
    int difference() const { return lwtest::largestPixelDifference(whole, layered); }
    juce::String where() const { return lwtest::differingArea(whole, layered).toString(); }
};

// The painting over the layer as it stands (drawn anew only if the look
// changed), then the same painting with the layers off.
template <typename Paint>
Pictures paintLayeredThenWhole(Paint&& paint)
{
    // The layered painting comes first so it uses the layer exactly as the previous step left it,
    // before the painting with layers off can touch anything.
    auto layered = paint();
    // PanelLayer::enabled is one static flag shared by every panel, so it is set back before
    // returning; TearDown sets it again in case paint never returns.
    rack::PanelLayer::enabled = false;
    auto whole = paint();
    rack::PanelLayer::enabled = true;
    return { whole, layered };
}

// Meters at levels that light every lamp, and two mixer channels patched.
void asWhilePlaying(lw::Module& module, lw::Signal& signal)
{
    // Meter m gets 0.2 + 0.3 × (m % 3): meters 0, 1, 2 read 0.2, 0.5 and 0.8, and meter 4 reads
    // 0.5 again.
    for (int m = 0; m < module.meterCount; ++m)
        module.setMeter(m, 0.2f + 0.6f * float(m % 3) / 2.0f);
    // Only a mixer gets inputs 0 and 2 pointed at the fixture's signal, so a mixer must have at
    // least three inputs.
    if (dynamic_cast<lw::Mixer*>(&module) != nullptr)
        module.inputs[0] = module.inputs[2] = &signal;
}

class PanelLayerTest : public ::testing::Test
{
protected:
    QuarnLookAndFeel lookAndFeel;
    LitzenwirrProcessor processor;
    lwtest::RecordingHost host { &processor.apvts };
    // The signal lives as long as the fixture, so mixer inputs pointing at it stay valid while any
    // panel built here exists.
    lw::Signal signal;

    // Restores the static flag so a test that fails midway cannot leave layers off for the tests
    // after it.
    void TearDown() override { rack::PanelLayer::enabled = true; }

    // The caller owns the returned panel and must clear its look-and-feel before the fixture's
    // lookAndFeel goes away, as each test does before its panel is destroyed.
    std::unique_ptr<rack::ModuleComponent> panelOf(lw::Module& module)
    {
        asWhilePlaying(module, signal);
        std::unique_ptr<rack::ModuleComponent> panel;
        if (dynamic_cast<lw::Mixer*>(&module) != nullptr)
            panel = std::make_unique<rack::MixerComponent>(module, host);
        else
            panel = std::make_unique<rack::ModuleComponent>(module, host);
        panel->setLookAndFeel(&lookAndFeel);
        panel->updateSize();
        panel->refresh();
        return panel;
    }
};

// Scales at which a snapshot scales both directions alike, as a display does.
TEST_F(PanelLayerTest, EveryPanelLooksAsPaintedWholeAtEveryScaleAndTheSecondTime)
{
    // The first check compares layered with whole within the tolerance; the second painting must
    // give a layered picture identical to the first, so reusing the layer may not change a single
    // pixel.
    const auto check = [](juce::Component& panel, float scale)
    {
        SCOPED_TRACE(scale);
        const auto first = paintLayeredThenWhole([&] { return lwtest::paintToImage(panel, scale); });
        EXPECT_LE(first.difference(), lampOverTrack) << first.where();
        const auto second = paintLayeredThenWhole([&] { return lwtest::paintToImage(panel, scale); });
        EXPECT_EQ(lwtest::largestPixelDifference(first.layered, second.layered), 0);
    };
    // Every registered module except "output", which is built as an OutputPanel from the processor
    // after the loop.
    for (const auto& spec : lw::registry())
    {
        if (spec.id == "output")
            continue;
        SCOPED_TRACE(spec.id);
        auto module = lwtest::makeModule(spec.id);
        auto panel = panelOf(*module);
        // The same panel goes through the scales in turn, so each check starts from the layer the
        // previous scale left.
        for (const float scale : { 1.0f, 0.8f, 1.2f, 2.0f })
            check(*panel, scale);
        panel->setLookAndFeel(nullptr);
    }

    SCOPED_TRACE("output");
    // The same size as the output panel in the meter tests; updateMeters puts levels on its meters
    // so they appear in the pictures.
    rack::OutputPanel output { processor, host };
    output.setLookAndFeel(&lookAndFeel);
    output.setSize(176, 654);
    output.updateMeters(0.7f, 0.25f);
    for (const float scale : { 1.0f, 0.5f, 1.5f, 2.0f })
        check(output, scale);
    output.setLookAndFeel(nullptr);
}

// Each change of what a panel shows, made after its layer was drawn.
TEST_F(PanelLayerTest, LayerFollowsEveryChangeOfLook)
{
    // firstOf(true) returns the first control with a choice button, firstOf(false) the first
    // without one; when none exists it throws and the test fails.
    auto module = lwtest::makeModule("seq");
    auto panel = panelOf(*module);
    const auto& controls = panel->getControls();
    const auto firstOf = [&](bool choice) -> const rack::ModuleComponent::ParamControl&
    {
        for (const auto& c : controls)
            if ((c.choice != nullptr) == choice)
                return c;
        throw std::logic_error("no such control");
    };
    auto& button = *firstOf(true).choice;
    auto& knob = *firstOf(false).slider;
    // The parameter index lets a step change the button's choice through the module rather than
    // through the button.
    const int buttonParam = firstOf(true).paramIndex;
    auto& jack = *panel->getJack(true, 0);
    // A second look-and-feel instance, so the last step hands the panel a different pointer.
    QuarnLookAndFeel otherLookAndFeel;

    // The steps run in order on one panel and build on each other: the same button is hovered,
    // pressed and released, and the jack hovered in one step is left in the next.
    const struct
    {
        const char* change;
        std::function<void()> make;
    } steps[] = {
        { "nothing", [] {} },
        { "a choice set elsewhere",
          [&]
          {
              // Flips the parameter: above 0.5 it becomes 0, otherwise 1; refresh then brings the
              // new value into the panel.
              module->setParam(buttonParam, module->param(buttonParam) > 0.5f ? 0.0f : 1.0f);
              panel->refresh();
          } },
        { "the mouse over a choice", [&] { button.setState(juce::Button::buttonOver); } },
        { "the mouse pressing it", [&] { button.setState(juce::Button::buttonDown); } },
        { "the mouse gone", [&] { button.setState(juce::Button::buttonNormal); } },
        { "a knob turned", [&] { knob.setValue(knob.getMinimum() + 0.7 * (knob.getMaximum() - knob.getMinimum())); } },
        { "a jack hovered",
          [&] {
              jack.mouseEnter(lwtest::mouseAt(jack, { 12.0f, 12.0f }));
          } },
        { "a cable drag offering the jacks",
          [&]
          {
              // Ending the hover first leaves the host's highlight and colour as the only change
              // in this step.
              jack.mouseExit(lwtest::mouseAt(jack, { 30.0f, 30.0f }));
              host.highlight = 2;
              host.colour = juce::Colour(0xff4fd1a5u);
          } },
        { "a lamp moved", [&] { module->setMeter(0, module->meter(0) > 0.5f ? 0.1f : 0.9f); } },
        { "the panel dragged",
          [&]
          {
              // A 10 px horizontal drag from (60, 200); the drop in the next step uses the same
              // start and end points.
              panel->mouseDown(lwtest::mouseAt(*panel, { 60.0f, 200.0f }));
              panel->mouseDrag(lwtest::mouseAt(*panel, { 70.0f, 200.0f }, lwtest::left, 1, { 60.0f, 200.0f }));
          } },
        { "the panel dropped",
          [&] {
              panel->mouseUp(lwtest::mouseAt(*panel, { 70.0f, 200.0f }, lwtest::left, 1, { 60.0f, 200.0f }));
          } },
        { "another look-and-feel", [&] { panel->setLookAndFeel(&otherLookAndFeel); } },
    };
    // The whole sequence runs again at 0.8; the knob, the parameter and the lamp keep the state
    // the first pass left.
    for (const float scale : { 1.0f, 0.8f })
    {
        // Draws the layer once before any change, so even the "nothing" step compares against a
        // layer already there.
        lwtest::paintToImage(*panel, scale);
        for (const auto& step : steps)
        {
            SCOPED_TRACE(juce::String(step.change) + " at scale " + juce::String(scale));
            step.make();
            const auto pictures = paintLayeredThenWhole([&] { return lwtest::paintToImage(*panel, scale); });
            EXPECT_LE(pictures.difference(), lampOverTrack) << pictures.where();
        }
        // Puts back the first look-and-feel and clears the host's highlight so the next pass
        // starts from the same look.
        panel->setLookAndFeel(&lookAndFeel);
        host.highlight = 0;
        host.colour = {};
    }
    panel->setLookAndFeel(nullptr);
}

TEST_F(PanelLayerTest, MixerLayerFollowsItsStripsAndTheirPatching)
{
    auto module = lwtest::makeModule("mixer");
    auto panel = panelOf(*module);
    // Draws the mixer's layer before the first change.
    lwtest::paintToImage(*panel);
    const struct
    {
        const char* change;
        std::function<void()> make;
    } steps[] = {
        { "a channel patched within the strips", [&] { module->inputs[1] = &signal; } },
        { "a channel patched past them, not yet laid out", [&] { module->inputs[5] = &signal; } },
        { "its strips laid out", [&] { panel->updateSize(); } },
        { "channels unpatched and laid out",
          [&]
          {
              // Channel 2, patched by asWhilePlaying, and channel 5 are unpatched together, then
              // the strips are laid out again.
              module->inputs[5] = module->inputs[2] = nullptr;
              panel->updateSize();
          } },
        { "a mute switched", [&] { panel->getControls()[2].choice->triggerClick(); } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.make();
        // runDispatchLoopUntil runs the message loop for up to 5 ms, so messages posted by refresh
        // or the click are delivered before the painting.
        panel->refresh();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        const auto pictures = paintLayeredThenWhole([&] { return lwtest::paintToImage(*panel); });
        EXPECT_LE(pictures.difference(), lampOverTrack) << pictures.where();
    }
    panel->setLookAndFeel(nullptr);
}

// Panels on rows whose tops fall between pixels at zoom 0.8, the view
// scrolled, zoomed and resized: what the rack shows stays as painted whole.
class RackLayerTest : public lwtest::PatchAreaFixture
{
protected:
    QuarnLookAndFeel lookAndFeel;
    lw::Signal signal;

    // Clears the area's look-and-feel before the fixture's own teardown, while lookAndFeel still
    // exists.
    void TearDown() override
    {
        rack::PanelLayer::enabled = true;
        area->setLookAndFeel(nullptr);
        PatchAreaFixture::TearDown();
    }
};

TEST_F(RackLayerTest, RackLooksAsPaintedWholeAfterEveryChangeOfView)
{
    // The zoom is stored before openRack so the rack opens at 0.8.
    processor.editorZoom.store(0.8f);
    openRack();
    area->setLookAndFeel(&lookAndFeel);
    const char* types[] = { "vco", "vcf", "adsr", "mixer", "scope", "seq", "lfo", "delay", "vca", "clock" };
    // x moves by width × 15 per module, so a module of width 10 moves it 150; once x passes 900
    // the next module starts a new row at 0.
    int row = 0, x = 0;
    for (const auto* type : types)
    {
        auto& module = add(type, x, row);
        asWhilePlaying(module, signal);
        x += module.width() * 15;
        if (x > 900)
            x = 0, ++row;
    }
    // Syncing and one timer tick bring panels and meters up to date before the first painting.
    area->syncWithEngine();
    area->timerCallback();

    const auto paintRack = [this] { return lwtest::paintToImage(*area); };
    const struct
    {
        const char* change;
        std::function<void()> make;
    } steps[] = {
        { "opened", [] {} },
        { "painted again", [] {} },
        { "scrolled", [&] { area->getViewport().setViewPosition(37, 91); } },
        { "zoomed", [&] { area->setZoom(1.1f); } },
        { "zoomed out", [&] { area->setZoom(0.55f); } },
        { "resized", [&] { area->setSize(1100, 700); } },
    };
    // The steps build on each other, so the rack is compared after the scroll, then after each
    // zoom, then after the resize.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.make();
        const auto pictures = paintLayeredThenWhole(paintRack);
        EXPECT_LE(pictures.difference(), lampOverTrack) << pictures.where();
    }
}

// A repaint draws no layer anew unless a look changed: not for moving lamps,
// meters and knobs, nor for a scroll by whole pixels.
TEST_F(RackLayerTest, LayersAreDrawnAnewOnlyWhenALookChanges)
{
    processor.editorZoom.store(0.8f);
    openRack();
    area->setLookAndFeel(&lookAndFeel);
    for (const auto* type : { "vco", "seq", "mixer" })
        add(type, 0, 0);
    area->syncWithEngine();
    // The count of layers expected to be drawn by the first painting.
    const int panels = static_cast<int>(area->modules.size()) + 1;
    auto& seq = panel(2);
    // find_if is dereferenced without an end check, so the panel must have at least one control
    // with a choice and one with a slider.
    auto& button
        = *std::find_if(seq.getControls().begin(), seq.getControls().end(), [](const auto& c) { return c.choice != nullptr; })->choice;
    auto& knob
        = *std::find_if(seq.getControls().begin(), seq.getControls().end(), [](const auto& c) { return c.slider != nullptr; })->slider;
    juce::Component bubble;

    const struct
    {
        const char* change;
        std::function<void()> make;
        // How many layers the single painting after this step may draw.
        int drawn;
    } steps[] = {
        { "opened", [] {}, panels },
        { "painted again", [] {}, 0 },
        { "lamps and meters moved",
          [&]
          {
              // Every meter flips between 0.1 and 0.9, and the timer tick passes the new values to
              // the panels.
              for (const auto& p : area->modules)
                  for (int m = 0; m < p->module.meterCount; ++m)
                      p->module.setMeter(m, p->module.meter(m) > 0.5f ? 0.1f : 0.9f);
              area->timerCallback();
          },
          0 },
        { "a knob turned", [&] { knob.setValue(knob.getMaximum()); }, 0 },
        { "scrolled by whole pixels", [&] { area->getViewport().setViewPosition(10, 20); }, 0 },
        { "a value bubble shown on a panel, as a fader shows one",
          [&]
          {
              seq.addAndMakeVisible(bubble);
              bubble.setBounds(20, 100, 60, 20);
          },
          0 },
        { "the mouse over a choice", [&] { button.setState(juce::Button::buttonOver); }, 1 },
        { "zoomed: the old layers shown resampled, drawn anew on the next ticks", [&] { area->setZoom(0.9f); }, 0 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.make();
        // timesDrawn is a counter shared by all layers, so the difference counts draws during this
        // painting only.
        const int before = rack::PanelLayer::timesDrawn();
        lwtest::paintToImage(*area);
        EXPECT_EQ(rack::PanelLayer::timesDrawn() - before, step.drawn);
    }
}
} // namespace

namespace
{
// True while any module panel still shows a layer resampled from an earlier zoom.
bool anyLayerResampled(const rack::PatchArea& area)
{
    return std::any_of(area.modules.begin(), area.modules.end(), [](const auto& panel) { return panel->getLayer().isResampled(); });
}

// After a zoom step the rack shows its old layers resampled and draws them
// anew a few per timer tick, at least one; once settled it looks as painted whole and the
// idle rack repaints and draws nothing.
TEST_F(RackLayerTest, ZoomStepsSettleWithinAFewTicksToPanelsAsPaintedWhole)
{
    processor.editorZoom.store(0.8f);
    openRack();
    area->setLookAndFeel(&lookAndFeel);
    int x = 0;
    for (int i = 0; i < 12; ++i)
    {
        // i % 3 cycles through mixer, vco and seq; x % 900 is the column and x / 900 the row, so x
        // = 1000 puts a module at 100 on row 1.
        auto& module = add(i % 3 == 0 ? "mixer" : (i % 3 == 1 ? "vco" : "seq"), x % 900, x / 900);
        asWhilePlaying(module, signal);
        x += module.width() * 15;
    }
    for (const int vco : { 2, 5, 8, 11 })
        processor.engine.connect(vco, 0, vco == 11 ? 1 : vco - 1, vco == 11 ? 1 : 0, vco % 5);
    area->syncWithEngine();
    // Draws every layer at zoom 0.8 before the first zoom step.
    lwtest::paintToImage(*area);

    for (const float zoom : { 0.9f, 1.3f, 0.65f })
    {
        SCOPED_TRACE(zoom);
        area->setZoom(zoom);
        const int before = rack::PanelLayer::timesDrawn();
        lwtest::paintToImage(*area);
        // Right after a zoom the painting draws no layer and shows the old ones resampled.
        EXPECT_EQ(rack::PanelLayer::timesDrawn(), before);
        EXPECT_TRUE(anyLayerResampled(*area));

        // Each tick draws at least one layer anew, more as the time budget allows.
        for (size_t tick = 0; tick < area->modules.size() && anyLayerResampled(*area); ++tick)
        {
            // At most one tick per module panel, enough if each tick draws at least one layer.
            area->timerCallback();
            lwtest::paintToImage(*area);
        }
        EXPECT_FALSE(anyLayerResampled(*area));
        EXPECT_GT(rack::PanelLayer::timesDrawn(), before);

        const auto pictures = paintLayeredThenWhole([this] { return lwtest::paintToImage(*area); });
        EXPECT_LE(pictures.difference(), lampOverTrack) << pictures.where();

        lwtest::paintToImage(*area); // the layers again, after the painting with them off
        // Recording starts only after the settling painting, so it sees only what the idle ticks
        // repaint.
        lwtest::RepaintRecorder recorder(*area);
        const int settled = rack::PanelLayer::timesDrawn();
        for (int i = 0; i < 5; ++i)
        {
            area->timerCallback();
            lwtest::paintToImage(*area);
        }
        EXPECT_TRUE(recorder.areas.empty());
        EXPECT_EQ(rack::PanelLayer::timesDrawn(), settled);
    }
}
} // namespace
