#pragma once

// The patches the bench and the render comparison play, so a speed figure and
// a sound comparison always mean the same thing.

#include "engine/PatchData.h"

#include <string>

namespace bench
{
// The start patch's sound path (oscillators, crossfader, filter, envelopes,
// VCA, mixer), built in code.
PatchData soundPathPatch();

// `count` modules of every type in registry order, with parameters and cables
// drawn from a fixed seed; a few cables run backwards and close feedback loops.
PatchData mixedRack(int count);

// Feedback loops whose readers run before their sources, so a host block that
// ends on a short sub-block shows in what they hear: an oscillator synced by
// its own sine, an envelope gated through a loop, a filter bending its
// oscillator's pitch.
PatchData loopPatch();

// A patch by name: "1".."5" a template, "path", "loop", "rackN" (N modules, 128 when
// left out), "idle" (template 1, played without notes) or "empty" (the output
// alone: the engine's own cost). False for an unknown name.
bool patchByName(const std::string& name, PatchData& patch);

// Whether a patch name is played without notes.
bool isIdle(const std::string& name);
} // namespace bench
