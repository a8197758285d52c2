#pragma once

#include "engine/Module.h"
#include "engine/dsp/Memo.h"
#include "engine/ModuleSpec.h"

#include <memory>

namespace lw
{
// Turns jumps into glides, with separate times up and down; portamento when
// it sits between the keyboard's pitch and an oscillator.
class Slew : public Module
{
public:
    enum ParamId : int
    {
        riseParam,
        fallParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };

    static ModuleSpec record();

    // Double: a float glide with a long time stalls short of its target by
    // millivolts, which is cents of pitch.
    double value[maxVoices] = {};

    void process(const ProcessContext& context) override;

private:
    Memo<2> riseCoefficient, fallCoefficient;

    void render(const ProcessContext& context);
};

// The factory of the "slew" type.
std::unique_ptr<Module> makeSlew();
} // namespace lw
