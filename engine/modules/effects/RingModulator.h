#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// The product of two signals per voice; without a carrier cable a built-in
// sine, shared by all voices, takes its place.
// Type "ring".
class RingModulator : public Module
{
public:
    enum ParamId : int
    {
        freqParam,
        mixParam,
        paramsLen
    };
    enum InputId : int
    {
        aInput,
        bInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };

    static ModuleSpec record();

    float carrierPhase = 0.0f;

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "ring" type.
std::unique_ptr<Module> makeRingModulator();
} // namespace lw
