#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Per-voice saturation (soft, hard, tube, fuzz) with a tone low-pass and level.
class Overdrive : public Module
{
public:
    float toneState[maxVoices] = {};

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeOverdrive();
ModuleSpec overdriveSpec();
} // namespace lw
