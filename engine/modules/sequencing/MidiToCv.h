#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// The keyboard's signals on jacks, so a patch can route them like any voltage.
// Type "midi".
class MidiToCv : public Module
{
public:
    enum ParamId : int
    {
        paramsLen
    };
    enum InputId : int
    {
        inputsLen
    };
    enum OutputId : int
    {
        voctOutput,
        gateOutput,
        velOutput,
        atOutput,
        retrigOutput,
        bendOutput,
        modOutput,
        outputsLen
    };

    static ModuleSpec record();

    GateDetector gateHigh[maxVoices];
    int32_t retrigCount[maxVoices] = {};

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

// The factory of the "midi" type.
std::unique_ptr<Module> makeMidiToCv();
} // namespace lw
