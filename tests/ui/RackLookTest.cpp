// Panels wear the editor's look however they came into the rack: the value
// boxes under the knobs take the look's text-box colours, which JUCE copies
// into a box when it makes it.
#include "tests/ui/EditorFixture.h"

#include "plugin/Templates.h"

#include <functional>

namespace
{
using lwtest::EditorTest;

// The result of one check: how many value boxes were looked at, and where those whose colours are
// off the look sit.
struct ValueBoxes
{
    int checked = 0;
    std::vector<std::string> offTheLook;
};

ValueBoxes valueBoxesOf(rack::PatchArea& rack)
{
    ValueBoxes result;
    auto& look = rack.getLookAndFeel();
    // A Label child of a slider is its value box; each of its three colours must equal the
    // matching slider text-box colour of the rack's look.
    const auto check = [&](juce::Slider& slider, const std::string& where)
    {
        for (auto* child : slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*>(child))
            {
                ++result.checked;
                if (box->findColour(juce::Label::textColourId) != look.findColour(juce::Slider::textBoxTextColourId)
                    || box->findColour(juce::Label::outlineColourId) != look.findColour(juce::Slider::textBoxOutlineColourId)
                    || box->findColour(juce::Label::backgroundColourId) != look.findColour(juce::Slider::textBoxBackgroundColourId))
                    result.offTheLook.push_back(where);
            }
    };
    for (auto& panel : rack.modules)
    {
        const auto& spec = *panel->module.spec;
        for (const auto& c : panel->getControls())
            if (c.slider != nullptr)
                check(*c.slider, spec.id + " " + spec.params[static_cast<size_t>(c.paramIndex)].id);
    }
    // The output panel's volume is checked as well, since it is not in the modules list.
    check(rack.getOutputPanel().getVolumeSlider(), "output volume");
    return result;
}

TEST_F(EditorTest, ValueBoxesWearTheLookHoweverTheirPanelCameIn)
{
    openEditor();
    const auto applyTemplate = [this](int item)
    {
        part<juce::TextButton>(LitzenwirrEditor::Ids::templates).triggerClick();
        settle();
        const auto alerts = dialogs.alerts.size();
        dialogs.menus.back().done(item);
        // The alert is answered with 1 only when the pick raised one.
        if (dialogs.alerts.size() > alerts)
            dialogs.answerAlert(1);
        settle();
    };
    const auto loadHostState = [this](int templateIndex)
    {
        // A second processor builds the state as a host would hold it, so restoring it here goes
        // through setStateInformation rather than the template menu.
        LitzenwirrProcessor other;
        other.applyPatch(buildTemplate(templateIndex));
        juce::MemoryBlock state;
        other.getStateInformation(state);
        processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        settle();
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
    };
    // The steps are cumulative: each acts on the rack the previous step left.
    const Step steps[] = {
        { "the first patch", [] {} },
        { "a template", [&] { applyTemplate(3); } },
        { "another template", [&] { applyTemplate(5); } },
        { "a host state", [&] { loadHostState(2); } },
        { "an added oscillator", [this] { rack().addModule("vco"); } },
        { "an added mixer", [this] { rack().addModule("mixer"); } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        const auto boxes = valueBoxesOf(rack());
        // More than one box must be found, so a rack without panels cannot pass the check.
        EXPECT_GT(boxes.checked, 1);
        EXPECT_EQ(boxes.offTheLook, std::vector<std::string>());
    }
}
} // namespace
