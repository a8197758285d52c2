#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Sine folding per voice: past ±90° the wave folds back on itself.
// Type "folder".
class Wavefolder : public Module
{
public:
    enum ParamId : int
    {
        foldParam,
        symmetryParam,
        mixParam,
        paramsLen
    };
    enum InputId : int
    {
        inInput,
        foldInput,
        inputsLen
    };
    enum OutputId : int
    {
        outOutput,
        outputsLen
    };

    static ModuleSpec record();

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "folder" type.
std::unique_ptr<Module> makeWavefolder();
} // namespace lw
