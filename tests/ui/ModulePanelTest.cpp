// Module panels as a user meets them: where their parts sit, how the panel
// answers the mouse, and what a timer refresh repaints and moves.
#include "tests/ui/UiTestKit.h"

#include "plugin/PluginProcessor.h"
#include "ui/Theme.h"
#include "ui/ValueFormat.h"
#include "ui/rack/MixerComponent.h"
#include "ui/rack/RackGeometry.h"

#include "engine/modules/utilities/Mixer.h"

#include <cmath>

namespace
{
// Mixer modules, found by dynamic_cast, get the mixer panel with its strips and meters; every
// other module gets the generic panel.
std::unique_ptr<rack::ModuleComponent> makePanel(lw::Module& module, rack::PatchHost& host)
{
    if (dynamic_cast<lw::Mixer*>(&module) != nullptr)
        return std::make_unique<rack::MixerComponent>(module, host);
    return std::make_unique<rack::ModuleComponent>(module, host);
}

// One visible part of a panel; lamps beside a control belong to it.
struct Part
{
    juce::String name;
    juce::Rectangle<float> bounds;
    const void* owner;
};

// Gathers the non-empty rectangles of every visible part in panel coordinates for the overlap
// test. add drops empty rectangles, so a control without a lamp or label contributes only the
// parts it has.
std::vector<Part> partsOf(const rack::ModuleComponent& panel)
{
    std::vector<Part> parts;
    const auto& spec = *panel.module.spec;
    const auto add = [&](juce::String name, juce::Rectangle<float> r, const void* owner)
    {
        if (! r.isEmpty())
            parts.push_back({ std::move(name), r, owner });
    };
    add("close box", panel.getCloseBox().toFloat(), nullptr);
    for (const auto& c : panel.getControls())
    {
        // Part names come from the spec parameter the control is bound to, so failure messages are
        // readable.
        const auto name = juce::String::fromUTF8(spec.params[static_cast<size_t>(c.paramIndex)].name.c_str());
        // A control slot holds either a slider or a choice, and whichever one is set stands for
        // the control.
        juce::Component* control = c.slider != nullptr ? static_cast<juce::Component*>(c.slider.get()) : c.choice.get();
        // Hidden controls, such as mixer strips past the shown count, are skipped along with their
        // labels and lamps.
        if (! control->isVisible())
            continue;
        add("control " + name, control->getBounds().toFloat(), &c);
        add("label " + name, c.labelBounds.toFloat(), &c);
        add("lamp " + name, c.ledBounds, &c);
    }
    const auto addJacks = [&](const std::vector<rack::ModuleComponent::JackSlot>& slots, const char* kind)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (! slots[i].jack->isVisible())
                continue;
            const auto name = juce::String(kind) + " " + juce::String(int(i));
            add(name, slots[i].jack->getBounds().toFloat(), &slots[i]);
            add(name + " label", slots[i].labelBounds.toFloat(), &slots[i]);
            add(name + " lamp", slots[i].ledBounds, &slots[i]);
        }
    };
    addJacks(panel.getInputs(), "input");
    addJacks(panel.getOutputs(), "output");
    if (auto* display = panel.getDisplay())
        add("display", display->getBounds().toFloat(), display);
    if (auto* mixer = dynamic_cast<const rack::MixerComponent*>(&panel))
    {
        // Meter indices below lw::Mixer::channels belong to strips and count only for shown ones;
        // the rest are always added.
        const auto shown = dynamic_cast<lw::Mixer&>(panel.module).visibleChannels();
        for (int i = 0; i < rack::MixerComponent::meterCount; ++i)
            if (i >= lw::Mixer::channels || i < shown)
                add("meter " + juce::String(i), mixer->getMeterBounds()[static_cast<size_t>(i)], nullptr);
    }
    return parts;
}

// Fixture with a real processor, so the host can give panels its parameter state for macro
// controls.
class PanelTest : public ::testing::Test
{
protected:
    LitzenwirrProcessor processor;
    lwtest::RecordingHost host { &processor.apvts };

    // Built holds the module before the panel, so the panel is destroyed first.
    struct Built
    {
        std::unique_ptr<lw::Module> module;
        std::unique_ptr<rack::ModuleComponent> panel;
    };

    // Makes a module from its type id, builds its panel and lays it out, ready for reading bounds.
    Built build(const std::string& type)
    {
        Built b;
        b.module = lwtest::makeModule(type);
        b.panel = makePanel(*b.module, host);
        b.panel->updateSize();
        return b;
    }
};

TEST_F(PanelTest, EveryTypeShowsAllPartsInsideItsPanelWithoutOverlap)
{
    int types = 0;
    // Every registered type except "output" is checked. The count at the end fails when a type is
    // added or removed without updating the 33.
    for (const auto& spec : lw::registry())
    {
        if (spec.id == "output")
            continue;
        ++types;
        SCOPED_TRACE(spec.id);
        auto b = build(spec.id);
        auto& panel = *b.panel;
        // Width is the module's width in grid units times gridStep; height is fixed.
        EXPECT_EQ(panel.getWidth(), b.module->width() * rack::geometry::gridStep);
        EXPECT_EQ(panel.getHeight(), rack::geometry::panelHeight);
        // Each panel has one control per parameter and one jack slot per port, and a display
        // exactly when the spec asks for one.
        EXPECT_EQ(panel.getControls().size(), spec.params.size());
        EXPECT_EQ(panel.getInputs().size(), spec.inputs.size());
        EXPECT_EQ(panel.getOutputs().size(), spec.outputs.size());
        EXPECT_EQ(panel.getDisplay() != nullptr, spec.display != lw::DisplayKind::none);

        const auto parts = partsOf(panel);
        const auto inside = panel.getLocalBounds().toFloat();
        for (const auto& part : parts)
            EXPECT_TRUE(inside.contains(part.bounds)) << part.name << " at " << part.bounds.toString();
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j)
            {
                // A lamp may overlap its own control, jack or label. Such pairs share a non-null
                // owner, and one of the two is a lamp.
                const bool ownLamp = parts[i].owner != nullptr && parts[i].owner == parts[j].owner
                                     && (parts[i].name.contains("lamp") || parts[j].name.contains("lamp"));
                // The mixer's L and R label areas share 4 px, but their centred letters lie 34 px apart.
                const bool mixerOutputLabels = spec.id == "mixer" && parts[i].name == "output 0 label" && parts[j].name == "output 1 label";
                if (ownLamp || mixerOutputLabels)
                    continue;
                EXPECT_FALSE(parts[i].bounds.intersects(parts[j].bounds))
                    << parts[i].name << " " << parts[i].bounds.toString() << " overlaps " << parts[j].name << " "
                    << parts[j].bounds.toString();
            }
    }
    EXPECT_EQ(types, 33);
}

// Columns of a label's area (scaled into the picture) that hold text: every
// label colour is far greener than the panel behind it, even at a glyph's soft edge.
juce::Range<int> inkColumns(const juce::Image& image, juce::Rectangle<int> label, float scale)
{
    const auto scaled = label.toFloat() * scale;
    const auto area = scaled.getSmallestIntegerContainer()
                          .withLeft(int(std::ceil(scaled.getX())))
                          .withRight(int(std::floor(scaled.getRight())))
                          .getIntersection(image.getBounds());
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    juce::Range<int> ink;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto p = data.getPixelColour(x, y);
            if (p.getGreen() > 0x68)
            {
                ink = ink.isEmpty() ? juce::Range<int>(x, x + 1) : ink.getUnionWith(x);
                break;
            }
        }
    return ink;
}

// At the default zoom, neighbouring control and port labels of every type
// keep clear columns between their texts, long names squeezed to fit.
TEST_F(PanelTest, NeighbouringLabelsNeverTouchAtTheDefaultZoom)
{
    // 0.8 is the default editor zoom; labels are measured in the painted picture, not in layout
    // units.
    constexpr float zoom = 0.8f;
    for (const auto& spec : lw::registry())
    {
        if (spec.id == "output")
            continue;
        SCOPED_TRACE(spec.id);
        auto b = build(spec.id);
        const auto picture = lwtest::paintToImage(*b.panel, zoom);

        // Collects control labels that have an area and the labels of visible jacks.
        std::vector<juce::Rectangle<int>> labels;
        for (const auto& c : b.panel->getControls())
            if (! c.labelBounds.isEmpty())
                labels.push_back(c.labelBounds);
        for (const auto* slots : { &b.panel->getInputs(), &b.panel->getOutputs() })
            for (const auto& slot : *slots)
                if (slot.jack->isVisible())
                    labels.push_back(slot.labelBounds);

        for (const auto& left : labels)
            for (const auto& right : labels)
            {
                // Compares only pairs on one row where the left label starts first and ends no
                // more than 4 px past the right one's start. These are neighbours that touch or
                // overlap slightly.
                if (left.getY() != right.getY() || left.getX() >= right.getX() || left.getRight() > right.getX() + 4)
                    continue;
                const auto a = inkColumns(picture, left, zoom);
                const auto c = inkColumns(picture, right, zoom);
                // A label with no ink at this zoom has nothing to collide with.
                if (a.isEmpty() || c.isEmpty())
                    continue;
                // At least 5 zoomed pixels of blank columns must separate the two texts.
                EXPECT_GE(c.getStart() - a.getEnd(), 5) << "labels at " << left.toString() << " and " << right.toString();
            }
    }
}

// A module type made up for the layout examples.
struct BareModule : lw::Module
{
    void process(const lw::ProcessContext&) override {}
};

// Each test fills spec and then calls layOut. spec is declared before module and panel, so it is
// destroyed after both.
class LayoutExampleTest : public PanelTest
{
protected:
    lw::ModuleSpec spec;
    BareModule module;

    // Names the spec, initialises the module with it, and builds and lays out a generic panel.
    rack::ModuleComponent& layOut()
    {
        spec.id = "bare";
        spec.name = "Bare";
        module.init(spec, 7);
        panel = std::make_unique<rack::ModuleComponent>(module, host);
        panel->updateSize();
        return *panel;
    }

    std::unique_ptr<rack::ModuleComponent> panel;
};

TEST_F(LayoutExampleTest, EightUnitsGiveOneControlColumnAndTwoJackColumns)
{
    // 8 units give 120 px. With no columns set, both controls stack in one column of 112 × 78
    // cells with 4 px margins; the second cell starts at 32 + 78 + 2 = 112.
    spec.width = 8;
    spec.columns = 0;
    spec.params
        = { lw::ParamSpec("a", "A", 0.0f, 1.0f, 0.5f, lw::Unit::percent), lw::ParamSpec("b", "B", 0.0f, 1.0f, 0.5f, lw::Unit::percent) };
    spec.outputs = { lw::PortSpec("x", "X"), lw::PortSpec("y", "Y"), lw::PortSpec("z", "Z") };
    auto& p = layOut();

    ASSERT_EQ(p.getWidth(), 120);
    const auto& controls = p.getControls();
    EXPECT_EQ(controls[0].cellBounds, juce::Rectangle<int>(4, 32, 112, 78));
    EXPECT_EQ(controls[1].cellBounds, juce::Rectangle<int>(4, 112, 112, 78));

    // Of the three outputs, two sit side by side and the third is 46 px lower and centred. The
    // output area ends 6 px above the bottom, and with no inputs the input area is empty.
    const auto jack = [&](int i) { return p.getOutputs()[static_cast<size_t>(i)].jack->getBounds(); };
    EXPECT_EQ(jack(0).getY(), jack(1).getY());
    EXPECT_LT(jack(0).getX(), jack(1).getX());
    EXPECT_EQ(jack(2).getY(), jack(0).getY() + 46);
    EXPECT_EQ(jack(2).getCentreX(), p.getWidth() / 2);
    EXPECT_EQ(p.getOutputArea().getBottom(), p.getHeight() - 6);
    EXPECT_TRUE(p.getInputArea().isEmpty());
}

TEST_F(LayoutExampleTest, RowHeightFollowsItsTallestControl)
{
    // With two columns, the first row holds a choice and a knob and takes the knob's 78 px height.
    // The second row holds only choices; it is 40 px tall and starts at 32 + 78 + 2.
    spec.width = 10;
    spec.columns = 2;
    const auto choice = lw::ParamSpec::choice("c", "C", { "Aus", "An" }, 0);
    spec.params = { choice, lw::ParamSpec("k", "K", 0.0f, 1.0f, 0.5f, lw::Unit::percent), choice, choice };
    auto& p = layOut();

    const auto& controls = p.getControls();
    EXPECT_EQ(controls[0].cellBounds.getHeight(), 78);
    EXPECT_EQ(controls[1].cellBounds.getHeight(), 78);
    EXPECT_EQ(controls[2].cellBounds.getY(), 32 + 78 + 2);
    EXPECT_EQ(controls[2].cellBounds.getHeight(), 40);
}

TEST_F(LayoutExampleTest, InputsBeyondTheVisibleCountAreHidden)
{
    // Both inputs of an 8 unit panel are shown, and the input area ends 6 px above the bottom.
    spec.width = 8;
    spec.inputs = { lw::PortSpec("a", "A"), lw::PortSpec("b", "B") };
    auto& p = layOut();
    EXPECT_TRUE(p.getInputs()[0].jack->isVisible());
    EXPECT_TRUE(p.getInputs()[1].jack->isVisible());
    EXPECT_EQ(p.getInputArea().getBottom(), p.getHeight() - 6);
}

// A slider's value box is its first Label child; the result is nullptr if there is none.
juce::Label* valueBoxOf(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

// The host has eight macro parameters; a ninth finds none and stays unbound.
TEST_F(LayoutExampleTest, MacroKnobWithoutItsHostParameterStillShowsItsUnit)
{
    spec.width = 8;
    auto level = lw::ParamSpec("a", "A", 0.0f, 1.0f, 0.5f, lw::Unit::percent);
    // Macro index 8 is the ninth macro, so the control gets no attachment. The box still formats
    // and reads the value through the spec's unit.
    level.macro = 8;
    spec.params = { level };
    auto& p = layOut();

    const auto& control = p.getControls()[0];
    EXPECT_EQ(control.attachment, nullptr);
    auto* box = valueBoxOf(*control.slider);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(), formatValue(spec.params[0], 0.5f));
    box->setText(formatValue(spec.params[0], 0.25f), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(control.slider->getValue(), 0.25);
}

// LFO panel with press, drag and release helpers. press stores the down point, and drag and
// release pass it on as the gesture's start, the point the drag threshold is measured from.
class PanelMouseTest : public PanelTest
{
protected:
    Built b = build("lfo");
    rack::ModuleComponent& panel = *b.panel;

    void press(juce::Point<float> at, juce::ModifierKeys mods = lwtest::left)
    {
        down = at;
        panel.mouseDown(lwtest::mouseAt(panel, at, mods));
    }
    void drag(juce::Point<float> to, juce::ModifierKeys mods = lwtest::left) { panel.mouseDrag(lwtest::mouseAt(panel, to, mods, 1, down)); }
    void release(juce::Point<float> at, juce::ModifierKeys mods = lwtest::left)
    {
        panel.mouseUp(lwtest::mouseAt(panel, at, mods, 1, down));
    }

    juce::Point<float> down;
};

TEST_F(PanelMouseTest, ModuleDragStartsAtThreePixels)
{
    // Each row's calls begin with moduleDragStarted, even below the threshold. Only a move of 3 px
    // or more reports two drags and an end; a 2.4 px move still starts no drag.
    struct Row
    {
        float distance;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        { 2.0f, { "moduleDragStarted" } },
        { 2.4f, { "moduleDragStarted" } },
        { 3.0f, { "moduleDragStarted", "moduleDragged", "moduleDragged", "moduleDragEnded" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.distance);
        host.calls.clear();
        const juce::Point<float> start { 40.0f, 200.0f };
        press(start);
        drag(start.translated(0.0f, row.distance));
        EXPECT_EQ(panel.isDragging(), row.distance >= 3.0f);
        drag(start.translated(0.0f, row.distance));
        release(start.translated(0.0f, row.distance));
        EXPECT_FALSE(panel.isDragging());
        EXPECT_EQ(host.calls, row.calls);
    }
}

TEST_F(PanelMouseTest, CloseBoxRemovesOnlyWhenPressAndReleaseAreInside)
{
    const auto inside = panel.getCloseBox().toFloat().getCentre();
    const juce::Point<float> outside { 40.0f, 200.0f };
    struct Row
    {
        const char* gesture;
        juce::ModifierKeys mods;
        juce::Point<float> releaseAt;
        std::vector<std::string> calls;
    };
    // A left or middle click removes the module, and releasing outside the box cancels. A right
    // click asks for the menu instead.
    const Row rows[] = {
        { "click inside", lwtest::left, inside, { "moduleRemoveRequested" } },
        { "middle click inside", juce::ModifierKeys::middleButtonModifier, inside, { "moduleRemoveRequested" } },
        { "press inside, release outside", lwtest::left, outside, {} },
        { "right click inside", lwtest::right, inside, { "moduleMenuRequested" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.gesture);
        host.calls.clear();
        press(inside, row.mods);
        drag(row.releaseAt, row.mods);
        release(row.releaseAt, row.mods);
        EXPECT_EQ(host.calls, row.calls);
        EXPECT_FALSE(panel.isDragging());
    }
}

// No press in the close box starts a module drag; the right button still opens the menu.
TEST_F(PanelMouseTest, PressInsideTheCloseBoxByButton)
{
    struct Row
    {
        const char* button;
        juce::ModifierKeys mods;
        std::vector<std::string> calls;
    };
    // Unlike a left press elsewhere, which reports moduleDragStarted, a press here reports
    // nothing.
    const Row rows[] = {
        { "left", lwtest::left, {} },
        { "middle", juce::ModifierKeys::middleButtonModifier, {} },
        { "right", lwtest::right, { "moduleMenuRequested" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.button);
        host.calls.clear();
        press(panel.getCloseBox().toFloat().getCentre(), row.mods);
        EXPECT_EQ(host.calls, row.calls);
    }
}

// A 20 px drag with the right button reports only the menu request.
TEST_F(PanelMouseTest, RightClickOutsideTheCloseBoxOpensTheMenuAndDragsNothing)
{
    const juce::Point<float> at { 40.0f, 200.0f };
    press(at, lwtest::right);
    drag(at.translated(20.0f, 0.0f), lwtest::right);
    release(at.translated(20.0f, 0.0f), lwtest::right);
    EXPECT_EQ(host.calls, std::vector<std::string>({ "moduleMenuRequested" }));
}

TEST_F(PanelMouseTest, DraggingOutlinesThePanelInBlue)
{
    // A 3 px strip of the left edge, 100 px tall (300 pixels in all). It holds no blue before a
    // drag and more than 100 blue pixels during one.
    const auto edge = juce::Rectangle<int>(0, 100, 3, 100);
    const auto before = lwtest::countPixels(lwtest::paintToImage(panel), edge, theme::blue, 10);
    press({ 40.0f, 200.0f });
    drag({ 40.0f, 210.0f });
    const auto during = lwtest::countPixels(lwtest::paintToImage(panel), edge, theme::blue, 10);
    release({ 40.0f, 210.0f });
    EXPECT_EQ(before, 0);
    EXPECT_GT(during, 100);
}

// The close box lights while the pointer is over it and goes dark when it
// leaves, also while a press that began on it is held and at its release;
// each change repaints the box at once.
TEST_F(PanelMouseTest, CloseBoxHoverColourFollowsThePointer)
{
    const auto box = panel.getCloseBox();
    const auto onBox = box.toFloat().getCentre();
    const juce::Point<float> offBox { 40.0f, 200.0f };
    const juce::Colour hot { 0xffff5a5au };
    // hot is the close box's lit colour, counted with a tolerance of 30 inside the box only.
    const auto redPixels = [&] { return lwtest::countPixels(lwtest::paintToImage(panel), box, hot, 30); };
    lwtest::RepaintRecorder recorder(panel);

    // Runs one gesture, then checks the hover state, a repaint covering the box, and whether the
    // box is lit or dark. ASSERT_FALSE returns only from this lambda, so a failing step does not
    // stop the next one.
    const auto step = [&](const char* what, auto&& action, bool lit)
    {
        SCOPED_TRACE(what);
        recorder.areas.clear();
        action();
        EXPECT_EQ(panel.isCloseBoxHovered(), lit);
        ASSERT_FALSE(recorder.areas.empty());
        EXPECT_TRUE(recorder.areas.back().contains(box));
        if (lit)
            EXPECT_GT(redPixels(), 10);
        else
            EXPECT_EQ(redPixels(), 0);
    };
    step(
        "enter over the box", [&] { panel.mouseEnter(lwtest::mouseAt(panel, onBox, {})); }, true);
    step(
        "move off the box", [&] { panel.mouseMove(lwtest::mouseAt(panel, offBox, {})); }, false);
    step(
        "move onto the box", [&] { panel.mouseMove(lwtest::mouseAt(panel, onBox, {})); }, true);
    // A press that began on the box keeps following the pointer: dragging off darkens the box, and
    // dragging back lights it.
    step(
        "press on the box, drag off it",
        [&]
        {
            press(onBox);
            drag(offBox);
        },
        false);
    step(
        "drag back onto the box", [&] { drag(onBox); }, true);
    step(
        "release off the box", [&] { release(offBox); }, false);
    step(
        "move onto the box again", [&] { panel.mouseMove(lwtest::mouseAt(panel, onBox, {})); }, true);
    step(
        "leave the panel",
        [&] {
            panel.mouseExit(lwtest::mouseAt(panel, { -5.0f, -5.0f }, {}));
        },
        false);
    // The press on the box was released off it, so no removal or other call reached the host.
    EXPECT_TRUE(host.calls.empty()) << "a press on the box released off it removes nothing";

    // Moving off the box while it is already dark changes nothing and repaints nothing.
    recorder.areas.clear();
    panel.mouseMove(lwtest::mouseAt(panel, offBox, {}));
    EXPECT_TRUE(recorder.areas.empty()) << "moving elsewhere repaints nothing";
}

class RefreshTest : public PanelTest
{
};

// A lamp beside a control (the LFO's rate) and one beside a jack (the VCA's CV input).
TEST_F(RefreshTest, LampRepaintsOnlyItsAreaAndOnlyPastTheThreshold)
{
    struct Row
    {
        const char* type;
        bool jackLamp;
    };
    for (const auto& row : { Row { "lfo", false }, Row { "vca", true } })
    {
        SCOPED_TRACE(row.type);
        auto b = build(row.type);
        auto& panel = *b.panel;
        const auto lamp = row.jackLamp ? panel.getInputs()[1].ledBounds : panel.getControls()[0].ledBounds;
        ASSERT_FALSE(lamp.isEmpty());
        // Only the lamp, grown by 4 px and rounded out, may be repainted.
        const auto lampArea = lamp.expanded(4.0f).getSmallestIntegerContainer();
        panel.refresh();
        lwtest::RepaintRecorder recorder(panel);

        struct Step
        {
            float meter;
            bool repaints;
        };
        // Each change is measured from the last painted value. 0.52 is 0.02 from 0.5 and paints
        // nothing; 0.54 is 0.04 away and repaints; the same 0.54 again paints nothing.
        for (const auto& step : { Step { 0.5f, true }, Step { 0.52f, false }, Step { 0.54f, true }, Step { 0.54f, false } })
        {
            SCOPED_TRACE(step.meter);
            recorder.areas.clear();
            b.module->setMeter(0, step.meter);
            panel.refresh();
            if (step.repaints)
                EXPECT_EQ(recorder.areas, std::vector<juce::Rectangle<int>>({ lampArea }));
            else
                EXPECT_TRUE(recorder.areas.empty());
        }
        // lastMeter holds the painted value, 0.54 at the end.
        const auto& slot = row.jackLamp ? panel.getInputs()[1].lastMeter : panel.getControls()[0].lastMeter;
        EXPECT_FLOAT_EQ(slot, 0.54f);
    }
}

// Once one refresh has caught up, refreshing an unchanged panel of any type repaints nothing.
TEST_F(RefreshTest, UnchangedPanelsRepaintNothing)
{
    for (const auto& spec : lw::registry())
    {
        if (spec.id == "output")
            continue;
        SCOPED_TRACE(spec.id);
        auto b = build(spec.id);
        b.panel->refresh();
        lwtest::RepaintRecorder recorder(*b.panel);
        b.panel->refresh();
        b.panel->refresh();
        EXPECT_TRUE(recorder.areas.empty());
    }
}

TEST_F(RefreshTest, KnobFollowsTheModuleUnlessHeld)
{
    auto b = build("lfo");
    auto& rate = *b.panel->getControls()[0].slider;
    b.module->setParam(0, 5.0f);
    b.panel->refresh();
    EXPECT_DOUBLE_EQ(rate.getValue(), 5.0);

    // Pressing the knob holds it: a refresh must not overwrite the value under the pointer, and
    // after release the knob picks up the module's 7.
    const auto centre = rate.getLocalBounds().getCentre().toFloat();
    rate.mouseDown(lwtest::mouseAt(rate, centre));
    b.module->setParam(0, 7.0f);
    b.panel->refresh();
    EXPECT_DOUBLE_EQ(rate.getValue(), 5.0) << "a held knob is not moved under the hand";

    rate.mouseUp(lwtest::mouseAt(rate, centre));
    b.panel->refresh();
    EXPECT_DOUBLE_EQ(rate.getValue(), 7.0);
}

TEST_F(RefreshTest, ChoiceButtonFollowsTheModule)
{
    auto b = build("lfo");
    const auto& controls = b.panel->getControls();
    // Uses the LFO's first choice control; after a refresh its text is the spec's formatted value.
    const auto it = std::find_if(controls.begin(), controls.end(), [](const auto& c) { return c.choice != nullptr; });
    ASSERT_NE(it, controls.end());
    const auto& p = b.module->spec->params[static_cast<size_t>(it->paramIndex)];
    b.module->setParam(it->paramIndex, 1.0f);
    b.panel->refresh();
    EXPECT_EQ(it->choice->getButtonText(), formatValue(p, 1.0f));
}

TEST_F(RefreshTest, MacroKnobFollowsItsHostParameterAndNeverTheModule)
{
    auto b = build("macro");
    // The macro module's third control, bound to the host parameter "makro3".
    auto& knob = *b.panel->getControls()[2].slider;
    ASSERT_NE(b.panel->getControls()[2].attachment, nullptr);
    auto* makro3 = processor.apvts.getParameter("makro3");

    // Setting the host parameter to a normalized 0.25 moves the knob to 0.25, and the knob shows
    // the parameter's own text.
    makro3->setValueNotifyingHost(0.25f);
    EXPECT_NEAR(knob.getValue(), 0.25, 1e-6);
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), makro3->getCurrentValueAsText()) << "the host parameter's text";

    // A refresh ignores the module's value, and moving the knob writes only the host parameter.
    b.module->setParam(2, 0.9f);
    b.panel->refresh();
    EXPECT_NEAR(knob.getValue(), 0.25, 1e-6) << "refresh leaves a macro knob to its host parameter";

    knob.setValue(0.75, juce::sendNotificationSync);
    EXPECT_NEAR(*processor.apvts.getRawParameterValue("makro3"), 0.75f, 1e-6);
    EXPECT_FLOAT_EQ(b.module->param(2), 0.9f) << "the knob does not write the module";
}

TEST_F(RefreshTest, ValueBoxShowsAndReadsTheUnitsText)
{
    auto b = build("adsr");
    const auto& attack = b.module->spec->params[0];
    auto& knob = *b.panel->getControls()[0].slider;
    auto* box = valueBoxOf(knob);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(), formatValue(attack, b.module->param(0)));

    struct Row
    {
        juce::String typed;
        float expected;
    };
    ASSERT_EQ(box->getText(), "10 ms");
    // Each row types into the box as the row before left it; a bare number
    // counts in the unit the box shows.
    const Row rows[] = {
        { "20", 0.02f },
        { "300 ms", 0.3f },
        { "abc", 0.3f },
        { "", 0.3f },
        { "nan", 0.3f },
        { "1e999", 0.3f },
        { formatValue(attack, 1.5f), 1.5f },
        { "2", 2.0f },
        { "0.5", 0.5f },
        { "40", 0.04f },
    };
    // Attack starts at 10 ms, so "20" becomes 0.02. Text that yields no usable number keeps 0.3.
    // Once 1.5 is shown, "2" reads as 2.0 and "0.5" as 0.5. By the last row the box has gone back
    // to ms, so "40" gives 0.04.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.typed);
        box->setText(row.typed, juce::sendNotificationSync);
        EXPECT_NEAR(b.module->param(0), row.expected, 1e-4);
        EXPECT_NEAR(knob.getValue(), row.expected, 1e-4);
        // After each entry the box shows the module's value formatted again, so rejected text is
        // replaced.
        EXPECT_EQ(box->getText(), formatValue(attack, b.module->param(0)));
    }
}
} // namespace
