#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/DelayTap.h"
#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// Tuned feedback comb: rings at the played note's pitch.
// Type "comb".
class CombFilter : public Module
{
public:
    enum ParamId : int
    {
        tuneParam,
        feedbackParam,
        dampParam,
        mixParam,
        fineParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        voctInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };

    static ModuleSpec record();

    DelayLine lines[maxVoices];
    float damping[maxVoices] = {};
    HeldTunings heldTunings;

    // Bytes prepare allocates at a rate: a line per voice.
    static double memoryNeed(float rate);

    void prepare(float newSampleRate) override;
    void prepareWithoutMemory(float newSampleRate) override;
    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "comb" type.
std::unique_ptr<Module> makeCombFilter();
} // namespace lw
