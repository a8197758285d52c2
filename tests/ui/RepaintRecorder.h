#pragma once

// Records what a component asks to repaint; shared by the UI tests and the UI
// benchmark, so it needs nothing but JUCE.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace lwtest
{
// Records the areas a component is asked to repaint, its children's included,
// in its own coordinates. Snapshots still paint normally while it is installed.
class RepaintRecorder
{
public:
    explicit RepaintRecorder(juce::Component& c) : component(c)
    {
        component.setVisible(true);
        component.setCachedComponentImage(new Hook(areas));
        areas.clear();
    }
    ~RepaintRecorder() { component.setCachedComponentImage(nullptr); }

    std::vector<juce::Rectangle<int>> areas;

private:
    struct Hook : juce::CachedComponentImage
    {
        explicit Hook(std::vector<juce::Rectangle<int>>& a) : areas(a) {}
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.push_back({ 0, 0, 1 << 20, 1 << 20 });
            return false;
        }
        bool invalidate(const juce::Rectangle<int>& area) override
        {
            areas.push_back(area);
            return false;
        }
        void releaseResources() override {}
        std::vector<juce::Rectangle<int>>& areas;
    };

    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE(RepaintRecorder)
};
} // namespace lwtest
