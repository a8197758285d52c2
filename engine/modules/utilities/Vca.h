#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Amplifier whose gain comes from "cv" (10 V fully open) or, with nothing
// there, from the keyboard's smoothed gate: per voice for a polyphonic input,
// from any held key for a one-voice input.
class Vca : public Module
{
public:
    enum ParamId : int
    {
        levelParam,
        curveParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        cvInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };
    enum MeterId : int
    {
        levelMeter,
        metersLen
    };

    static ModuleSpec record();

    // Level at the end of the previous call; matches the default so a new VCA does not ramp.
    float lastLevel = 1.0f;

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "vca" type.
std::unique_ptr<Module> makeVca();
} // namespace lw
