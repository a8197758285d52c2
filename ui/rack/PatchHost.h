#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class EditorDialogs;

namespace rack
{
class JackComponent;
class ModuleComponent;

// What jacks and panels report to the rack that owns them. Every graph edit
// and all drag state stay in the rack; the components only forward.
class PatchHost
{
public:
    virtual ~PatchHost() = default;

    virtual void jackPressed(JackComponent& jack, const juce::MouseEvent& e) = 0;
    virtual void jackDragged(const juce::MouseEvent& e) = 0;
    virtual void jackReleased(const juce::MouseEvent& e) = 0;
    virtual void jackCleared(JackComponent& jack) = 0;
    // 0 no drag or not a target, 1 a possible drop target, 2 the hovered target.
    virtual int dragHighlightFor(JackComponent& jack) = 0;
    // The first cable's colour on the jack; transparent black when none.
    virtual juce::Colour cableColourFor(JackComponent& jack) = 0;

    virtual void moduleDragStarted(ModuleComponent& panel, const juce::MouseEvent& e) = 0;
    virtual void moduleDragged(ModuleComponent& panel, const juce::MouseEvent& e) = 0;
    virtual void moduleDragEnded(ModuleComponent& panel) = 0;
    virtual void moduleMenuRequested(ModuleComponent& panel) = 0;
    virtual void moduleRemoveRequested(ModuleComponent& panel) = 0;

    virtual juce::AudioProcessorValueTreeState& getValueTreeState() = 0;
    // Where the panels' own menus go: the dialogs the rack was given.
    virtual EditorDialogs& getDialogs() = 0;
};
} // namespace rack
