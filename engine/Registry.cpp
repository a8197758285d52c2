/*
 * Gathers the module specs from each category's add function into one list. Specs are looked up by
 * type, and category names by index.
 */
#include "engine/ModuleSpec.h"
#include "engine/OutputModule.h"

namespace lw
{
namespace
{
std::vector<ModuleSpec> buildRegistry()
{
    std::vector<ModuleSpec> list;
    addSourceModules(list);
    addFilterModules(list);
    addModulationModules(list);
    addSequencingModules(list);
    addEffectModules(list);
    addUtilityModules(list);
    addOutputModule(list);
    return list;
}
} // namespace

const std::vector<ModuleSpec>& registry()
{
    // Built once, on the first call, so the pointers findSpec returns stay valid while the program
    // runs.
    static const std::vector<ModuleSpec> list = buildRegistry();
    return list;
}

const ModuleSpec* findSpec(const std::string& type)
{
    for (const ModuleSpec& spec : registry())
        if (spec.id == type)
            return &spec;
    return nullptr;
}

const char* categoryName(int category)
{
    static const char* const names[] = { "Klangquellen", "Filter", "Modulation", "Steuerung", "Effekte", "Werkzeuge", "System" };
    // Indices outside the seven names give an empty name instead of reading past the array.
    if (category < 0 || category > 6)
        return "";
    return names[category];
}
} // namespace lw
