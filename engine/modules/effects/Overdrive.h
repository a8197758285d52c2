#pragma once

#include "engine/Module.h"
#include "engine/dsp/Memo.h"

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
    Memo<1> levelGain, driveGain;
    Memo<2> toneCoefficient;

    void render(const ProcessContext& context);
};

// The factory of the "drive" type.
std::unique_ptr<Module> makeOverdrive();
} // namespace lw
