#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Linear crossfade from A to B, by hand or by control voltage (10 V = all B at depth 1).
// Type "xfade".
class Crossfader : public Module
{
public:
    enum ParamId : int
    {
        fadeParam,
        depthParam,
        paramsLen
    };
    enum InputId : int
    {
        aInput,
        bInput,
        cvInput,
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

// The factory of the "xfade" type.
std::unique_ptr<Module> makeCrossfader();
} // namespace lw
