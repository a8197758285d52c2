#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Six scaled control voltages plus an offset, DC-coupled, with the sum and its inverse.
class CvMixer : public Module
{
public:
    static constexpr int channels = 6;
    static constexpr int offsetParam = 6;

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeCvMixer();
ModuleSpec cvMixerSpec();
} // namespace lw
