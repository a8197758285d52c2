// The mouse wheel as JUCE delivers it from a window: to the component under
// the pointer and then to the mouse listeners around it. Over a module panel
// it scrolls the rack, value boxes included; the output volume keeps turning.
#include "tests/xvfb/DesktopEditor.h"

#include "plugin/Templates.h"
#include "ui/SystemDialogs.h"
#include "ui/rack/PatchArea.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using lwtest::settle;

// These values are compared before and after a wheel step to prove that no control on the panel
// changed.
std::vector<float> paramsOf(const lw::Module& module)
{
    std::vector<float> values;
    for (int i = 0; i < static_cast<int>(module.spec->params.size()); ++i)
        values.push_back(module.param(i));
    return values;
}

// A slider's value box is its Label child. Throwing makes a slider without one fail the test
// instead of returning a bad reference.
juce::Component& valueBoxOf(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return *label;
    throw std::logic_error("slider without a value box");
}

class RackWheelInWindow : public ::testing::Test
{
protected:
    LitzenwirrProcessor processor;
    SystemDialogs dialogs;
    // Members are built in declaration order, so processor and dialogs exist before the editor
    // that takes both.
    lwtest::DesktopEditor editor { processor, dialogs };
    // Each wheel event gets a timestamp later than the one before.
    juce::int64 eventTime = juce::Time::currentTimeMillis();

    void SetUp() override { ASSERT_NE(editor.get(), nullptr); }

    rack::PatchArea& rack() { return *dynamic_cast<rack::PatchArea*>(editor->findChildWithID(LitzenwirrEditor::Ids::rack)); }

    // One wheel step down over the middle of a component, through the window.
    void turnWheelOver(juce::Component& c)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE(peer, nullptr);
        // The centre of c is converted into editor coordinates because the peer takes positions
        // relative to the editor's window.
        const auto at = editor->getLocalPoint(&c, c.getLocalBounds().toFloat().getCentre());
        // This check makes sure the event lands on c itself and not on something lying over it.
        ASSERT_EQ(editor->getComponentAt(at.toInt()), &c) << "nothing else lies over it";
        // A y delta of -0.5 is one step down. Going through the peer lets JUCE route the event as
        // it would a real one from the window.
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at, ++eventTime, { 0.0f, -0.5f, false, false, false });
        settle(20);
    }
};

TEST_F(RackWheelInWindow, OverAnyControlOfAPanelTheWheelScrollsTheRack)
{
    // Template 0 gives a known starting patch, and zoom 1 keeps the panel positions as given.
    processor.applyPatch(buildTemplate(0));
    settle();
    rack().setZoom(1.0f);
    rack().addModule("vco", juce::Point<int>(0, 20));
    rack().addModule("mixer", juce::Point<int>(300, 20));
    // Both panels were added, and template 0 put no other module panels into modules.
    ASSERT_EQ(rack().modules.size(), 2u);
    auto& vco = *rack().modules[0];
    auto& mixer = *rack().modules[1];
    const auto slider
        = [](rack::ModuleComponent& panel, int param) -> juce::Slider& { return *panel.getControls()[static_cast<size_t>(param)].slider; };

    struct Row
    {
        const char* part;
        // The component is looked up again each time the row runs.
        std::function<juce::Component&()> under;
    };
    const Row rows[] = {
        { "knob", [&]() -> juce::Component& { return slider(vco, 0); } },
        { "knob's value box", [&]() -> juce::Component& { return valueBoxOf(slider(vco, 1)); } },
        { "mixer pan knob's value box", [&]() -> juce::Component& { return valueBoxOf(slider(mixer, 1)); } },
        { "mixer fader", [&]() -> juce::Component& { return slider(mixer, 3); } },
    };
    auto& viewport = rack().getViewport();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.part);
        // Scrolling back to the top lets any downward scroll show as a y above 0.
        viewport.setViewPosition(0, 0);
        const auto vcoBefore = paramsOf(vco.module);
        const auto mixerBefore = paramsOf(mixer.module);

        turnWheelOver(row.under());

        EXPECT_GT(viewport.getViewPositionY(), 0) << "the rack scrolls down";
        EXPECT_EQ(paramsOf(vco.module), vcoBefore);
        EXPECT_EQ(paramsOf(mixer.module), mixerBefore);
    }

    // Over the output volume the wheel turns the slider down and leaves the view where it is.
    viewport.setViewPosition(0, 0);
    auto& volume = rack().getOutputPanel().getVolumeSlider();
    const double before = volume.getValue();
    turnWheelOver(volume);
    EXPECT_LT(volume.getValue(), before) << "the output volume turns";
    EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>());
}
} // namespace
