#pragma once

#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <memory>

namespace lw
{
// The eight host macros as control voltages of 0 to 10 V. Its knobs are bound
// to the host parameters; process reads only the values the context carries.
// Type "macro".
class Macros : public Module
{
public:
    // Macro k's knob is firstMacroParam + k and its jack firstOutput + k.
    enum ParamId : int
    {
        firstMacroParam,
        paramsLen = firstMacroParam + macroCount
    };
    enum InputId : int
    {
        inputsLen
    };
    enum OutputId : int
    {
        firstOutput,
        outputsLen = firstOutput + macroCount
    };

    static ModuleSpec record();

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "macro" type.
std::unique_ptr<Module> makeMacros();
} // namespace lw
