/*
 * Sets a Module up from its spec and keeps parameter writes in range. init must run first: it
 * points the module at its spec, fills one atomic slot per parameter and meter and sizes the jack
 * lists, all in the spec's order, which setParam and paramIndex rely on.
 */
#include "engine/Module.h"

#include <algorithm>
#include <cmath>

namespace lw
{
int Module::width() const
{
    return spec != nullptr ? spec->width : defaultModuleWidth;
}

void Module::init(const ModuleSpec& moduleSpec, int moduleId)
{
    spec = &moduleSpec;
    id = moduleId;

    paramCount = static_cast<int32_t>(moduleSpec.params.size());
    // At least one slot, so a type without parameters still gets a non-empty array.
    const int slots = std::max(1, static_cast<int>(paramCount));
    params = std::make_unique<std::atomic<float>[]>(static_cast<size_t>(slots));
    for (int i = 0; i < slots; ++i)
        params[static_cast<size_t>(i)].store(i < paramCount ? moduleSpec.params[static_cast<size_t>(i)].defaultValue : 0.0f);

    meterCount = std::max(1, moduleSpec.meterCount);
    meters = std::make_unique<std::atomic<float>[]>(static_cast<size_t>(meterCount));
    for (int i = 0; i < meterCount; ++i)
        meters[static_cast<size_t>(i)].store(0.0f);

    inputs.assign(moduleSpec.inputs.size(), nullptr);
    outputs.assign(moduleSpec.outputs.size(), Signal {});
}

// Returns what was stored, e.g. 2.6 for a stepped 0 to 2 range gives 2; index must lie within the
// spec's parameters.
float Module::setParam(int index, float value)
{
    const ParamSpec& p = spec->params[static_cast<size_t>(index)];
    float result = value;
    if (std::isnan(value))
        result = p.defaultValue;
    else if (value > p.max)
        result = p.max;
    else if (value < p.min)
        result = p.min;
    if (p.stepped)
        result = std::round(result); // halves away from zero
    params[static_cast<size_t>(index)].store(result, std::memory_order_relaxed);
    return result;
}

void Module::setMeter(int index, float value)
{
    meters[static_cast<size_t>(index)].store(std::isfinite(value) ? value : 0.0f, std::memory_order_relaxed);
}

// Linear search by id; -1 without a spec or a match.
int Module::paramIndex(const std::string& paramId) const
{
    if (spec == nullptr)
        return -1;
    for (size_t i = 0; i < spec->params.size(); ++i)
        if (spec->params[i].id == paramId)
            return static_cast<int>(i);
    return -1;
}

// Zeroes only the first numSamples of each voice row.
void silenceOutputs(Module& module, int numSamples)
{
    for (Signal& out : module.outputs)
        for (int v = 0; v < out.voices; ++v)
            for (int s = 0; s < numSamples; ++s)
                out.data[v][s] = 0.0f;
}
} // namespace lw
