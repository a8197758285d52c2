#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace rack
{
// The scrolled rack: parent of the module panels, painted with rails and row
// bands; a right click or double click on the empty rack asks for the add menu.
class RackContent : public juce::Component
{
public:
    std::function<void(juce::Point<int> rackPos, juce::Point<int> screenPos)> onAddMenu;
    float scale = 1.0f;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
};
} // namespace rack
