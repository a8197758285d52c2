#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Two independent halves: scale, invert and offset; a fixed voltage with nothing patched.
// Type "atten".
class Attenuverter : public Module
{
public:
    enum ParamId : int
    {
        scale1Param,
        offset1Param,
        scale2Param,
        offset2Param,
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
        aOutput,
        bOutput,
        outputsLen
    };

    static ModuleSpec record();

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "atten" type.
std::unique_ptr<Module> makeAttenuverter();
} // namespace lw
