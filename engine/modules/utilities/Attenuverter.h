#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Two independent halves: scale, invert and offset; a fixed voltage with nothing patched.
class Attenuverter : public Module
{
public:
    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeAttenuverter();
ModuleSpec attenuverterSpec();
} // namespace lw
