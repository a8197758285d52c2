#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Stereo-linked feed-forward compressor: one gain, worked out in decibels from
// the louder channel or from the side-chain, rides both channels.
class Compressor : public Module
{
public:
    float envelope = 0.0f; // gain reduction in dB, 0 = none

    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeCompressor();
ModuleSpec compressorSpec();
} // namespace lw
