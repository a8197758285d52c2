#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Sine folding per voice: past ±90° the wave folds back on itself.
class Wavefolder : public Module
{
public:
    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeWavefolder();
ModuleSpec wavefolderSpec();
} // namespace lw
