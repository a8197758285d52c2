#pragma once

#include "engine/Module.h"

namespace lw
{
// The fixed output (type "output", id 0). It renders nothing: the engine
// mixes its two inputs.
class OutputModule : public Module
{
public:
    enum ParamId : int
    {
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
        outputsLen
    };

    static ModuleSpec record();

    void process(const ProcessContext&) override {}
};

std::unique_ptr<Module> makeOutputModule();
void addOutputModule(std::vector<ModuleSpec>& list);
} // namespace lw
