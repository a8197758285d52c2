#pragma once

#include "engine/DelayLine.h"
#include "engine/Module.h"

#include <memory>

namespace lw
{
// One modulated delay per side; the right LFO runs a quarter cycle ahead.
class Chorus : public Module
{
public:
    DelayLine left;
    DelayLine right;
    float lfoPhase = 0.0f; // cycles, [0, 1)

    void prepare(float newSampleRate) override;
    void process(const ProcessContext& context) override;
};

std::unique_ptr<Module> makeChorus();
ModuleSpec chorusSpec();
} // namespace lw
