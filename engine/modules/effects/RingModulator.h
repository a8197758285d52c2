#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// The product of two signals per voice; without a carrier cable a built-in
// sine, shared by all voices, takes its place.
class RingModulator : public Module
{
public:
    float carrierPhase = 0.0f;
    float carrier[subBlockSize] = {};

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeRingModulator();
ModuleSpec ringModulatorSpec();
} // namespace lw
