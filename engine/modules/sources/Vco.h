#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"

namespace lw
{
// Sine, triangle, saw and square at once plus a morphing output; one
// oscillator per voice.
class Vco : public Module
{
public:
    float phase[maxVoices] = {};
    GateDetector syncHigh[maxVoices];

    void process(const ProcessContext& context) override;

private:
    void render(const ProcessContext& context);
};

std::unique_ptr<Module> makeVco();
ModuleSpec makeVcoSpec();
} // namespace lw
