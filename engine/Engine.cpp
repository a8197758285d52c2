#include "engine/Engine.h"

#include <algorithm>
#include <limits>
#include <deque>
#include <map>

namespace lw
{
Engine::Engine()
{
    for (auto& m : macros)
        m.store(0.5f);
    deferredEvents.reserve(midiCapacity);
    const float unwritten = std::numeric_limits<float>::quiet_NaN();
    for (KeyRows& rows : keyRows)
        rows = { unwritten, unwritten, unwritten, unwritten, unwritten };
    computeGateDecay();
    auto out = createModule("output", 0);
    output = out.get();
    modules.push_back(std::move(out));
    rebuildOrder();
}

Engine::~Engine()
{
    order.clear();
    cables.clear();
    modules.clear();
}

std::unique_ptr<Module> Engine::createModule(const std::string& type, int id) const
{
    const ModuleSpec* spec = findSpec(type);
    if (spec == nullptr || ! spec->factory)
        return nullptr;
    auto module = spec->factory();
    if (module == nullptr)
        return nullptr;
    module->init(*spec, id);
    module->prepare(sampleRate);
    return module;
}

Module* Engine::findIn(const std::vector<std::unique_ptr<Module>>& list, int id) const
{
    for (const auto& m : list)
        if (m->id == id)
            return m.get();
    return nullptr;
}

Module* Engine::findModule(int id) const
{
    return findIn(modules, id);
}

int Engine::lowestFreeId() const
{
    std::vector<int> taken;
    taken.reserve(modules.size());
    for (const auto& m : modules)
        taken.push_back(m->id);
    std::sort(taken.begin(), taken.end());
    int id = 1;
    for (int t : taken)
        if (t == id)
            ++id;
        else if (t > id)
            break;
    return id;
}

Module* Engine::addModule(const std::string& type, int x, int row)
{
    if (type == "output")
        return nullptr;
    std::lock_guard<std::mutex> structureLock(structureMutex);
    if (! roomFor(type))
        return nullptr;
    // Ids count up and are not reused; only a rack loaded with an id at the
    // bound takes the lowest free one, so it still accepts new modules.
    const int id = nextId <= maxModuleId ? nextId : lowestFreeId();
    auto module = createModule(type, id);
    if (module == nullptr)
        return nullptr;
    nextId = std::max(nextId, id + 1);
    module->x.store(x);
    module->row.store(row);
    Module* added = module.get();
    {
        std::lock_guard<std::mutex> processLock(processMutex);
        modules.push_back(std::move(module));
        rebuildOrder();
    }
    return added;
}

void Engine::removeModule(int id)
{
    if (id == 0)
        return;
    std::unique_ptr<Module> removed;
    {
        std::lock_guard<std::mutex> structureLock(structureMutex);
        std::lock_guard<std::mutex> processLock(processMutex);
        for (auto it = cables.begin(); it != cables.end();)
        {
            if (it->fromModule == id || it->toModule == id)
            {
                if (Module* target = findModule(it->toModule))
                    target->inputs[static_cast<size_t>(it->toPort)] = nullptr;
                it = cables.erase(it);
            }
            else
            {
                ++it;
            }
        }
        for (auto it = modules.begin(); it != modules.end(); ++it)
        {
            if ((*it)->id == id)
            {
                removed = std::move(*it);
                modules.erase(it);
                break;
            }
        }
        rebuildOrder();
    }
    // `removed` is deleted here, after both locks are released.
}

bool Engine::connect(int fromModule, int fromPort, int toModule, int toPort, int colour)
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    Module* source = findModule(fromModule);
    Module* target = findModule(toModule);
    if (source == nullptr || target == nullptr)
        return false;
    if (fromPort < 0 || fromPort >= static_cast<int>(source->outputs.size()))
        return false;
    if (toPort < 0 || toPort >= static_cast<int>(target->inputs.size()))
        return false;

    std::lock_guard<std::mutex> processLock(processMutex);
    cables.erase(std::remove_if(cables.begin(), cables.end(), [&](const Cable& c) { return c.toModule == toModule && c.toPort == toPort; }),
                 cables.end());
    cables.push_back(Cable { fromModule, fromPort, toModule, toPort, colour });
    target->inputs[static_cast<size_t>(toPort)] = &source->outputs[static_cast<size_t>(fromPort)];
    rebuildOrder();
    return true;
}

void Engine::disconnect(int toModule, int toPort)
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    Module* target = findModule(toModule);
    if (target == nullptr || toPort < 0 || toPort >= static_cast<int>(target->inputs.size()))
        return;
    std::lock_guard<std::mutex> processLock(processMutex);
    cables.erase(std::remove_if(cables.begin(), cables.end(), [&](const Cable& c) { return c.toModule == toModule && c.toPort == toPort; }),
                 cables.end());
    target->inputs[static_cast<size_t>(toPort)] = nullptr;
    rebuildOrder();
}

std::vector<Module*> Engine::getModules()
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    std::vector<Module*> list;
    list.reserve(modules.size());
    for (const auto& m : modules)
        list.push_back(m.get());
    return list;
}

std::vector<Cable> Engine::getCables()
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    return cables;
}

std::vector<int> Engine::processingOrderIds()
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    std::vector<int> ids;
    for (const Module* m : order)
        ids.push_back(m->id);
    return ids;
}

// Kahn's topological sort with a FIFO queue; what is left (loops and all that
// hangs below them) follows in list order and reads the previous sub-block.
void Engine::rebuildOrder()
{
    std::map<int, int> inDegree;
    std::map<int, std::vector<int>> successors;
    for (const auto& m : modules)
        inDegree[m->id] = 0;
    for (const Cable& c : cables)
    {
        if (c.fromModule == c.toModule)
            continue;
        successors[c.fromModule].push_back(c.toModule);
        ++inDegree[c.toModule];
    }

    order.clear();
    std::map<int, bool> done;
    std::deque<int> queue;
    for (const auto& m : modules)
        if (inDegree[m->id] == 0 && m->id != 0)
            queue.push_back(m->id);

    while (! queue.empty())
    {
        const int id = queue.front();
        queue.pop_front();
        if (Module* m = findModule(id))
            order.push_back(m);
        done[id] = true;
        for (int next : successors[id])
            if (--inDegree[next] == 0 && next != 0)
                queue.push_back(next);
    }

    for (const auto& m : modules)
        if (! done[m->id] && m->id != 0)
            order.push_back(m.get());

    // A cable into a module placed at or before its source is read a sub-block
    // late. The output module is not in the order: it reads after all others.
    std::map<int, size_t> place;
    for (size_t i = 0; i < order.size(); ++i)
        place[order[i]->id] = i;
    const std::vector<Signal*> previous = loopReadOutputs;
    loopReadOutputs.clear();
    for (const Cable& c : cables)
    {
        const auto from = place.find(c.fromModule);
        const auto to = place.find(c.toModule);
        if (from == place.end() || to == place.end() || to->second > from->second)
            continue;
        Signal* row = &order[from->second]->outputs[static_cast<size_t>(c.fromPort)];
        if (std::find(loopReadOutputs.begin(), loopReadOutputs.end(), row) == loopReadOutputs.end())
            loopReadOutputs.push_back(row);
    }
    loopReadBefore.resize(loopReadOutputs.size());
    holdNewLoopReadRows(previous);

    // Outputs no cable reads need not be computed, except on a module a cable
    // reaches: a cable connected later may close a loop through it, and the
    // reader, running first, reads that output's previous sub-block, which
    // must have been computed then. A module no cable reaches can never be
    // read before it runs.
    for (const auto& m : modules)
        m->readOutputs = 0;
    for (const Cable& c : cables)
    {
        if (Module* from = findModule(c.fromModule))
            from->readOutputs |= 1u << c.fromPort;
        if (Module* to = findModule(c.toModule))
            to->readOutputs = ~0u;
    }
}
} // namespace lw
