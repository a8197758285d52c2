/*
 * Converts between the live rack and PatchData. snapshot copies each module's id, type, position
 * and parameters, and each cable with its ports named by id, all under structureMutex. loadPatch
 * picks the entries to make with entriesToMake and refuses the patch if their delay memory exceeds
 * the budget. It then builds a fresh output, modules and cables apart from the running rack and
 * swaps them in under processMutex, so processing sees either the old rack or the whole new one.
 * patchFits runs the same selection and memory test without building anything.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace lw
{
namespace
{
// Outside input is untrusted: positions stay sane.
int clampX(int x)
{
    return std::clamp(x, 0, Engine::maxRackX);
}

int clampRow(int row)
{
    return std::clamp(row, 0, Engine::maxRackRow);
}

// Returns the index of the first port with this id, or -1, which loadPatch treats as a cable to
// drop.
int findPort(const std::vector<PortSpec>& ports, const std::string& id)
{
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Older patches stored fine tuning as the fraction of "tune".
void convertTuneToFine(Module& module, const ModuleState& entry)
{
    // Skipped when the module has no fine parameter or the entry already stores one, so a stored
    // fine value is never overwritten.
    const int fineIndex = module.paramIndex("fine");
    if (fineIndex < 0)
        return;
    for (const ParamState& p : entry.params)
        if (p.id == "fine")
            return;
    for (const ParamState& p : entry.params)
    {
        if (p.id != "tune" || ! std::isfinite(p.value))
            continue;
        // Only the part past the nearest whole number becomes fine, times 100: tune 2.3 gives
        // about 30, and tune -1.6 rounds to -2 and gives about 40.
        module.setParam(fineIndex, (p.value - std::round(p.value)) * 100.0f);
    }
}
} // namespace

PatchData Engine::snapshot()
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    PatchData patch;
    patch.modules.reserve(modules.size());
    for (const auto& m : modules)
    {
        ModuleState state;
        state.id = m->id;
        state.type = m->spec->id;
        state.x = m->x.load();
        state.row = m->row.load();
        for (int i = 0; i < m->paramCount; ++i)
            state.params.push_back(ParamState { m->spec->params[static_cast<size_t>(i)].id, m->param(i) });
        patch.modules.push_back(std::move(state));
    }
    for (const Cable& c : cables)
    {
        // A cable whose module is missing is left out rather than stored with an id that names
        // nothing.
        const Module* from = findModule(c.fromModule);
        const Module* to = findModule(c.toModule);
        if (from == nullptr || to == nullptr)
            continue;
        patch.cables.push_back(CableState { c.fromModule, from->spec->outputs[static_cast<size_t>(c.fromPort)].id, c.toModule,
                                            to->spec->inputs[static_cast<size_t>(c.toPort)].id, c.colour });
    }
    return patch;
}

// Skipped: the output (it is never made), ids out of range or taken by an
// earlier entry, types the registry cannot make, and all past the module cap.
std::vector<const ModuleState*> Engine::entriesToMake(const PatchData& patch)
{
    std::vector<const ModuleState*> made;
    std::set<int> ids;
    for (const ModuleState& entry : patch.modules)
    {
        // An id is claimed only by an entry that is made, so a later entry may take an id whose
        // first holder had a type the registry cannot make.
        if (entry.type == "output" || entry.id <= 0 || entry.id > Engine::maxModuleId || ids.count(entry.id) != 0)
            continue;
        if (made.size() >= Engine::maxModules)
            continue;
        const ModuleSpec* spec = findSpec(entry.type);
        if (spec == nullptr || ! spec->factory)
            continue;
        ids.insert(entry.id);
        made.push_back(&entry);
    }
    return made;
}

namespace
{
double memoryOf(const std::vector<const ModuleState*>& entries, float rate)
{
    double need = 0.0;
    for (const ModuleState* entry : entries)
        need += Engine::memoryNeed(entry->type, rate);
    return need;
}
} // namespace

bool Engine::patchFits(const PatchData& patch)
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    return memoryOf(entriesToMake(patch), sampleRate) <= memoryBudget;
}

std::vector<std::unique_ptr<Module>> Engine::loadPatch(const PatchData& patch)
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    const std::vector<const ModuleState*> entries = entriesToMake(patch);
    // Written as a negation so a NaN total is refused as well.
    if (! (memoryOf(entries, sampleRate) <= memoryBudget))
        return {};

    std::vector<std::unique_ptr<Module>> newModules;
    std::vector<Cable> newCables;
    std::map<int, Module*> byId;
    int maxId = 0;

    auto out = createModule("output", 0);
    Module* newOutput = out.get();
    // Id 0 maps to the new output so stored cables into it resolve; entriesToMake never yields an
    // entry with id 0.
    byId[0] = newOutput;
    newModules.push_back(std::move(out));

    for (const ModuleState& entry : patch.modules)
    {
        if (entry.type == "output")
        {
            // Kept as stored: the rack never places the fixed output.
            newOutput->x.store(entry.x);
            newOutput->row.store(entry.row);
        }
    }

    for (const ModuleState* made : entries)
    {
        const ModuleState& entry = *made;
        auto module = createModule(entry.type, entry.id);
        if (module == nullptr)
            continue;
        module->x.store(clampX(entry.x));
        module->row.store(clampRow(entry.row));
        for (const ParamState& p : entry.params)
        {
            const int index = module->paramIndex(p.id);
            if (index >= 0)
                module->setParam(index, p.value);
        }
        convertTuneToFine(*module, entry);
        maxId = std::max(maxId, entry.id);
        byId[entry.id] = module.get();
        newModules.push_back(std::move(module));
    }

    for (const CableState& c : patch.cables)
    {
        const auto from = byId.find(c.from);
        const auto to = byId.find(c.to);
        if (from == byId.end() || to == byId.end())
            continue;
        const int fromPort = findPort(from->second->spec->outputs, c.fromPort);
        const int toPort = findPort(to->second->spec->inputs, c.toPort);
        // An input holds one cable: when several cables name the same input, the first in the
        // patch is kept and the rest are dropped.
        if (fromPort < 0 || toPort < 0 || to->second->inputs[static_cast<size_t>(toPort)] != nullptr)
            continue;
        to->second->inputs[static_cast<size_t>(toPort)] = &from->second->outputs[static_cast<size_t>(fromPort)];
        // The live cable keeps port indexes; snapshot turns them back into port ids.
        newCables.push_back(Cable { c.from, fromPort, c.to, toPort, c.colour });
    }

    {
        std::lock_guard<std::mutex> processLock(processMutex);
        modules.swap(newModules);
        cables.swap(newCables);
        output = newOutput;
        // A patch with no modules gives 1; after an id at maxModuleId, addModule takes the lowest
        // free id instead.
        nextId = maxId + 1;
        nextColour = static_cast<int32_t>(cables.size());
        rebuildOrder();
    }
    // After the swaps this holds the old rack, the old output among it, so the caller destroys it
    // once both locks are released.
    return newModules;
}
} // namespace lw
