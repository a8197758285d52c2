#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// 12 dB state-variable filter with low-pass, band-pass, high-pass and notch at once.
// Type "vcf".
// Trapezoidal (zero-delay feedback) state-variable filter after Zavalishin,
// "The Art of VA Filter Design" (2012).
class StateVariableFilter : public Module
{
public:
    enum ParamId : int
    {
        cutoffParam,
        resoParam,
        driveParam,
        cvdepthParam,
        keytrackParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        cutoffInput,
        resoInput,
        voctInput,
        inputsLen
    };
    enum OutputId : int
    {
        lpOutput,
        bpOutput,
        hpOutput,
        notchOutput,
        outputsLen
    };

    static ModuleSpec record();

    float state[maxVoices][2] = {};

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "vcf" type.
std::unique_ptr<Module> makeStateVariableFilter();
} // namespace lw
