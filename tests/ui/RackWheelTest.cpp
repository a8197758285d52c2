// The mouse wheel in the rack scrolls it, whatever part of a panel lies under
// the pointer; only the output volume keeps turning with the wheel. Value
// boxes hear the wheel only through JUCE's window dispatch: see tests/xvfb.
#include "tests/ui/PatchAreaFixture.h"

#include "engine/modules/utilities/Mixer.h"

#include <functional>

namespace
{
using RackWheel = lwtest::PatchAreaFixture;

const juce::MouseWheelDetails wheelDown { 0.0f, -0.5f, false, false, false };

// A wheel step over the middle of a component, no button held.
void turnWheelOver(juce::Component& c)
{
    c.mouseWheelMove(lwtest::mouseAt(c, c.getLocalBounds().toFloat().getCentre(), juce::ModifierKeys()), wheelDown);
}

std::vector<float> paramsOf(const lw::Module& module)
{
    std::vector<float> values;
    for (int i = 0; i < static_cast<int>(module.spec->params.size()); ++i)
        values.push_back(module.param(i));
    return values;
}

TEST_F(RackWheel, WheelOverAnyPartOfAPanelScrollsTheRackAndTurnsNothing)
{
    openRack();
    auto& vco = add("vco", 0, 0);
    auto& mixer = add("mixer", 300, 0);
    add("vca", 0, 1);
    const auto control = [this](int id, int param) -> rack::ModuleComponent::ParamControl const&
    { return panel(id).getControls()[static_cast<size_t>(param)]; };

    struct Row
    {
        const char* part;
        std::function<juce::Component&()> under;
    };
    const Row rows[] = {
        { "knob (Oktave)", [&]() -> juce::Component& { return *control(1, 0).slider; } },
        { "jack", [&]() -> juce::Component& { return input(1, 0); } },
        { "panel body", [&]() -> juce::Component& { return panel(1); } },
        { "mixer fader", [&]() -> juce::Component& { return *control(2, 0).slider; } },
        { "mixer pan knob", [&]() -> juce::Component& { return *control(2, 1).slider; } },
        { "mute button", [&]() -> juce::Component& { return *control(2, 2).choice; } },
        { "master fader", [&]() -> juce::Component& { return *control(2, lw::Mixer::masterParam).slider; } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.part);
        area->getViewport().setViewPosition(0, 0);
        const auto vcoBefore = paramsOf(vco);
        const auto mixerBefore = paramsOf(mixer);

        turnWheelOver(row.under());

        EXPECT_GT(area->getViewport().getViewPositionY(), 0) << "the rack scrolls down";
        EXPECT_EQ(paramsOf(vco), vcoBefore);
        EXPECT_EQ(paramsOf(mixer), mixerBefore);
    }
}

TEST_F(RackWheel, OutputVolumeStillTurnsWithTheWheel)
{
    openRack();
    add("vco", 0, 0);
    add("vca", 0, 1);
    auto& volume = area->getOutputPanel().getVolumeSlider();
    const double before = volume.getValue();
    turnWheelOver(volume);
    EXPECT_LT(volume.getValue(), before);
    EXPECT_EQ(area->getViewport().getViewPosition(), juce::Point<int>());
}
} // namespace
