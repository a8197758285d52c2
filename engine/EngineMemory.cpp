#include "engine/Engine.h"

#include <vector>

namespace lw
{
namespace
{
double needOf(const ModuleSpec* spec, float rate)
{
    return spec != nullptr && spec->memoryNeed != nullptr ? spec->memoryNeed(rate) : 0.0;
}
} // namespace

double Engine::memoryNeed(const std::string& type, float rate)
{
    return needOf(findSpec(type), rate);
}

bool Engine::hasRoomFor(const std::string& type)
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    return roomFor(type);
}

bool Engine::roomFor(const std::string& type) const
{
    if (modules.size() > maxModules)
        return false;
    // A rack over the budget since a rate change still takes modules without
    // delay memory; one with memory only while the whole rack's ask fits.
    const double need = memoryNeed(type, sampleRate);
    if (need == 0.0)
        return true;
    double total = need;
    for (const auto& m : modules)
        total += needOf(m->spec, sampleRate);
    return total <= memoryBudget;
}

// Modules get their memory in list order while the budget lasts; the rest
// hold none and stay silent until a prepare at a rate where they fit. So a
// rack that fits at 48 kHz but not at 192 kHz keeps its first modules
// sounding. Memory that will not be kept, or that a new rate resizes, is let
// go first, so the rack never holds more than the budget on the way.
void Engine::prepareModules()
{
    std::vector<bool> fits(modules.size());
    double granted = 0.0;
    for (size_t i = 0; i < modules.size(); ++i)
    {
        Module& m = *modules[i];
        const double need = needOf(m.spec, sampleRate);
        fits[i] = granted + need <= memoryBudget;
        if (fits[i])
            granted += need;
        if (need > 0.0 && (! fits[i] || m.sampleRate != sampleRate))
            m.prepareWithoutMemory(sampleRate);
    }
    for (size_t i = 0; i < modules.size(); ++i)
        if (fits[i])
            modules[i]->prepare(sampleRate);
}
} // namespace lw
