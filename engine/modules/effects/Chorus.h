#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/Module.h"

#include <memory>

namespace lw
{
// One modulated delay per side; the right LFO runs a quarter cycle ahead.
class Chorus : public Module
{
public:
    enum ParamId : int
    {
        rateParam,
        depthParam,
        mixParam,
        paramsLen
    };
    enum InputId : int
    {
        leftInput,
        rightInput,
        inputsLen
    };
    enum OutputId : int
    {
        leftOutput,
        rightOutput,
        outputsLen
    };

    static ModuleSpec record();

    DelayLine left;
    DelayLine right;
    float lfoPhase = 0.0f; // cycles, [0, 1)

    // Bytes prepare allocates at a rate: two lines of 60 ms.
    static double memoryNeed(float rate);

    void prepare(float newSampleRate) override;
    void prepareWithoutMemory(float newSampleRate) override;
    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "chorus" type.
std::unique_ptr<Module> makeChorus();
} // namespace lw
