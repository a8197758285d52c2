// Knobs bound to host parameters show what the parameter holds, whatever a
// host announces: a NaN from the host leaves a finite knob and an idle loop.
#include "tests/ui/PatchAreaFixture.h"

#include <cmath>
#include <limits>
#include <thread>

namespace
{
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

class HostNanTest : public uitest::PatchAreaFixture, public ::testing::WithParamInterface<NanCase>
{
};

TEST_P(HostNanTest, KnobShowsAFiniteValueAndTheMessageLoopGoesIdle)
{
    const auto c = GetParam();
    openRack();
    const int macros = add("macro", 0, 0).id;
    const bool volume = juce::String(c.parameterId) == "volume";
    // Knob 3 of the macro module is bound to "makro3".
    juce::Slider& knob = volume ? area->getOutputPanel().getVolumeSlider() : *panel(macros).getControls()[2].slider;
    auto* parameter = processor.apvts.getParameter(c.parameterId);
    ASSERT_NE(parameter, nullptr);
    parameter->setValueNotifyingHost(0.2f);
    runPosted();

    ChangeCounter changes;
    knob.getValueObject().addListener(&changes);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The VST3 wrapper passes a host's value on like this, from its own thread during playback.
    if (c.fromAnotherThread)
        std::thread([parameter, nan] { parameter->setValueNotifyingHost(nan); }).join();
    else
        parameter->setValueNotifyingHost(nan);
    runPosted();
    changes.count = 0;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    knob.getValueObject().removeListener(&changes);

    EXPECT_EQ(changes.count, 0) << "nothing keeps posting once the knob has settled";
    const double defaultValue = parameter->convertFrom0to1(parameter->getDefaultValue());
    EXPECT_TRUE(std::isfinite(knob.getValue()));
    EXPECT_EQ(knob.getValue(), defaultValue);
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), parameter->getCurrentValueAsText());
    EXPECT_EQ(processor.apvts.getRawParameterValue(c.parameterId)->load(), static_cast<float>(defaultValue));
}

INSTANTIATE_TEST_SUITE_P(Knobs, HostNanTest,
                         ::testing::Values(NanCase { "volume", false }, NanCase { "volume", true }, NanCase { "makro3", false },
                                           NanCase { "makro3", true }));
} // namespace
