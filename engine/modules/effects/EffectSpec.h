#pragma once

#include "engine/ModuleSpec.h"

namespace lw
{
// An effects-category spec with its header fields filled; the caller adds
// parameters, ports and the factory.
ModuleSpec effectSpec(const char* id, const char* name, const char* description, int width, int columns, int meterCount = 0);
} // namespace lw
