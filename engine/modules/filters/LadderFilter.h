#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// 24 dB four-pole ladder with saturation in its feedback loop.
// Type "ladder".
// Zero-delay feedback ladder after Zavalishin, "The Art of VA Filter Design" (2012).
class LadderFilter : public Module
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
        lp24Output,
        lp12Output,
        bpOutput,
        outputsLen
    };

    static ModuleSpec record();

    float stage[maxVoices][4] = {};

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "ladder" type.
std::unique_ptr<Module> makeLadderFilter();
} // namespace lw
