#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Per-voice saturation (soft, hard, tube, fuzz) with a tone low-pass and level.
// Type "drive".
class Overdrive : public Module
{
public:
    enum ParamId : int
    {
        driveParam,
        typeParam,
        toneParam,
        mixParam,
        levelParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        driveInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };

    static ModuleSpec record();

    float toneState[maxVoices] = {};

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};
} // namespace lw
