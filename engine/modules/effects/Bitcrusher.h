#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Per-voice amplitude quantisation and sample-and-hold rate reduction.
class Bitcrusher : public Module
{
public:
    float counter[maxVoices] = {}; // keeps its fraction between holds
    float held[maxVoices] = {};

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeBitcrusher();
ModuleSpec bitcrusherSpec();
} // namespace lw
