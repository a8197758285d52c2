#pragma once

#include "engine/Module.h"

#include <memory>

namespace lw
{
// Linear crossfade from A to B, by hand or by control voltage (10 V = all B at depth 1).
class Crossfader : public Module
{
public:
    void process(const ProcessContext& context) override;

private:
    void render();
};

std::unique_ptr<Module> makeCrossfader();
ModuleSpec crossfaderSpec();
} // namespace lw
