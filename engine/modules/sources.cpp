/*
 * Appends the records of the Vco, Noise and PluckedString modules to the given list, in that
 * order.
 */
#include "engine/ModuleSpec.h"
#include "engine/modules/sources/Noise.h"
#include "engine/modules/sources/PluckedString.h"
#include "engine/modules/sources/Vco.h"

namespace lw
{
void addSourceModules(std::vector<ModuleSpec>& list)
{
    list.push_back(Vco::record());
    list.push_back(Noise::record());
    list.push_back(PluckedString::record());
}
} // namespace lw
