#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace rack
{
// A transparent layer over the whole rack on which the cables are drawn; it
// takes no clicks, so every click reaches the panels and jacks below.
class CableOverlay : public juce::Component
{
public:
    CableOverlay();
    std::function<void(juce::Graphics&)> onPaint;
    void paint(juce::Graphics& g) override;
};
} // namespace rack
