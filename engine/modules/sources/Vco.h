#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

namespace lw
{
// Sine, triangle, saw and square at once plus a morphing output; one
// oscillator per voice.
class Vco : public Module
{
public:
    enum ParamId : int
    {
        octParam,
        tuneParam,
        formParam,
        pwParam,
        fmParam,
        fineParam,
        paramsLen
    };
    enum InputId : int
    {
        voctInput,
        fmInput,
        pwmInput,
        syncInput,
        inputsLen
    };
    enum OutputId : int
    {
        sinOutput,
        triOutput,
        sawOutput,
        sqrOutput,
        formOutput,
        outputsLen
    };

    static ModuleSpec record();

    float phase[maxVoices] = {};
    GateDetector syncHigh[maxVoices];

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};
} // namespace lw
