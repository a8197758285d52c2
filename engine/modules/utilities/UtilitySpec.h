#pragma once

#include "engine/ModuleSpec.h"

#include <string>
#include <utility>

namespace lw
{
// The record head every utility type shares: its category, no display unless
// the type sets one.
inline ModuleSpec utilitySpec(std::string id, std::string name, std::string description, int width, int columns,
                              int meterCount)
{
    ModuleSpec s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.description = std::move(description);
    s.category = utilities;
    s.width = width;
    s.columns = columns;
    s.display = DisplayKind::none;
    s.displayHeight = 0;
    s.meterCount = meterCount;
    return s;
}
} // namespace lw
