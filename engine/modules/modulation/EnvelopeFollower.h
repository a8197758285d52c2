#pragma once

#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <memory>

namespace lw
{
// Turns a signal's loudness into a control voltage and a gate, per voice.
class EnvelopeFollower : public Module
{
public:
    // Double, so that a slow attack still reaches its target.
    double envelope[maxVoices] = {};

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeEnvelopeFollower();
ModuleSpec makeEnvelopeFollowerSpec();
} // namespace lw
