// Controls bound to host parameters show what the parameter holds, whatever a
// host announces: a NaN from the host leaves a finite control and an idle loop.
#include "tests/ui/EditorFixture.h"

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using Ids = LitzenwirrEditor::Ids;

struct NanCase
{
    const char* parameterId;
    bool fromAnotherThread;
};

std::ostream& operator<<(std::ostream& out, const NanCase& c)
{
    return out << c.parameterId << (c.fromAnotherThread ? " from another thread" : " on the message thread");
}

struct ChangeCounter : juce::Value::Listener
{
    int count = 0;
    void valueChanged(juce::Value&) override { ++count; }
};

class HostNanTest : public lwtest::EditorTest, public ::testing::WithParamInterface<NanCase>
{
protected:
    // The control bound to the parameter, its value object and the value it shows.
    struct Control
    {
        juce::Value value;
        std::function<double()> shown;
    };

    Control controlFor(const juce::String& parameterId)
    {
        if (parameterId == "voices")
        {
            auto& box = part<juce::ComboBox>(Ids::voices);
            return { box.getSelectedIdAsValue(), [&box] { return static_cast<double>(box.getSelectedItemIndex()); } };
        }
        juce::Slider* knob = &rack().getOutputPanel().getVolumeSlider();
        if (parameterId != "volume")
        {
            // Knob 3 of the macro module is bound to "makro3".
            auto& panels = rack().modules;
            auto macros = std::find_if(panels.begin(), panels.end(), [](const auto& p) { return p->module.spec->id == "macro"; });
            knob = (*macros)->getControls()[2].slider.get();
        }
        return { knob->getValueObject(), [knob] { return knob->getValue(); } };
    }
};

TEST_P(HostNanTest, ControlShowsAFiniteValueAndTheMessageLoopGoesIdle)
{
    const auto c = GetParam();
    PatchData patch;
    patch.modules.push_back({ 1, "macro", 0, 0, {} });
    processor.applyPatch(patch);
    openEditor();
    auto control = controlFor(c.parameterId);
    auto* parameter = processor.apvts.getParameter(c.parameterId);
    parameter->setValueNotifyingHost(0.2f);
    settle();

    ChangeCounter changes;
    control.value.addListener(&changes);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The VST3 wrapper passes a host's value on like this, from its own thread during playback.
    if (c.fromAnotherThread)
        std::thread([parameter, nan] { parameter->setValueNotifyingHost(nan); }).join();
    else
        parameter->setValueNotifyingHost(nan);
    settle();
    changes.count = 0;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    control.value.removeListener(&changes);

    EXPECT_EQ(changes.count, 0) << "nothing keeps posting once the control has settled";
    const float defaultValue = parameter->convertFrom0to1(parameter->getDefaultValue());
    EXPECT_TRUE(std::isfinite(control.shown()));
    EXPECT_EQ(control.shown(), defaultValue);
    EXPECT_EQ(processor.apvts.getRawParameterValue(c.parameterId)->load(), defaultValue);

    parameter->setValueNotifyingHost(0.0f);
    settle();
    EXPECT_EQ(control.shown(), parameter->convertFrom0to1(0.0f)) << "the control still follows the parameter";
}

INSTANTIATE_TEST_SUITE_P(Controls, HostNanTest,
                         ::testing::Values(NanCase { "volume", false }, NanCase { "volume", true }, NanCase { "makro3", false },
                                           NanCase { "makro3", true }, NanCase { "voices", false }, NanCase { "voices", true }));
} // namespace
