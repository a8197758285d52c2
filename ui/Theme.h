#pragma once

#include "engine/ModuleSpec.h"

#include <juce_graphics/juce_graphics.h>

// The fixed colours the editor, the rack and the look-and-feel share.
namespace theme
{
inline const juce::Colour panel { 0xff12386eu };
inline const juce::Colour blue { 0xff2aa7ffu };
inline const juce::Colour pink { 0xffff8fb0u };
inline const juce::Colour rail { 0xff1d3b66u };
inline const juce::Colour dark { 0xff061430u };
inline const juce::Colour amber { 0xffffcf3fu };
inline const juce::Colour black { 0xff000000u };
inline const juce::Colour orange { 0xffff7a2au };
inline const juce::Colour text { 0xffa9bbd6u };
// Outlines of panels, buttons, menus, knobs and displays.
inline const juce::Colour outline { 0xff2f5f9eu };
// Labels and header texts.
inline const juce::Colour label { 0xff8fd0ffu };
// Text on buttons, menus and tooltips, input labels, highlights.
inline const juce::Colour pale { 0xffcfe3ffu };
// Menus and alerts; the deep end of the editor and panel gradients.
inline const juce::Colour navy { 0xff0a2147u };
inline const juce::Colour green { 0xff4fd1a5u };
inline const juce::Colour violet { 0xffb18cffu };
inline const juce::Colour red { 0xffff5a5au };
// Holes in the rails and the jacks.
inline const juce::Colour hole { 0xff02060fu };
} // namespace theme

// Accent colour of a module category; any unknown value gets the system colour.
juce::Colour categoryColour(lw::Category category);
