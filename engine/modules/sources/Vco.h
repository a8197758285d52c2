#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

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
    // The phase step of a steady pitch and its reciprocal, kept while the
    // pitch, the FM input and the tuning they came from repeat exactly.
    struct StepCache
    {
        float pitch = 0.0f, mod = 0.0f, step = 0.0f, inverse = 0.0f;
        bool valid = false;
    };
    StepCache steps[maxVoices];
    float stepOffset = 0.0f, stepDepth = 0.0f, stepCeiling = 0.0f, stepInvRate = 0.0f;

    void render(const ProcessContext& context);
};

// The factory of the "vco" type.
std::unique_ptr<Module> makeVco();
} // namespace lw
