#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <memory>

namespace lw
{
// The keyboard's signals on jacks, so a patch can route them like any voltage.
class MidiToCv : public Module
{
public:
    enum Output
    {
        voct,
        gate,
        vel,
        at,
        retrig,
        bend,
        mod
    };

    GateDetector gateHigh[maxVoices];
    int32_t retrigCount[maxVoices] = {};

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeMidiToCv();
ModuleSpec midiToCvSpec();
} // namespace lw
