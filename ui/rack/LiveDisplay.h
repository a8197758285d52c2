#pragma once

#include "engine/Module.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace rack
{
// A small screen on a module panel. The panel asks it on every refresh
// whether what it shows has changed and repaints it only then.
class LiveDisplay : public juce::Component
{
public:
    LiveDisplay();
    virtual bool needsRepaint() = 0;

protected:
    void paintBackground(juce::Graphics& g);
};

// The display the module type's record names; null for none, or a scope kind on a
// module that is not a scope.
std::unique_ptr<LiveDisplay> makeLiveDisplay(lw::Module& module);
} // namespace rack
