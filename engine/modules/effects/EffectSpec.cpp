/*
 * Builds an effects-category ModuleSpec with its header fields set, no display, and the given
 * meter count, leaving parameters, ports and factory unset.
 */
#include "EffectSpec.h"

namespace lw
{
ModuleSpec effectSpec(const char* id, const char* name, const char* description, int width, int columns, int meterCount)
{
    ModuleSpec spec;
    spec.id = id;
    spec.name = name;
    spec.description = description;
    spec.category = effects;
    spec.width = width;
    spec.columns = columns;
    spec.display = DisplayKind::none;
    spec.displayHeight = 0;
    spec.meterCount = meterCount;
    return spec;
}
} // namespace lw
