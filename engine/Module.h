#pragma once

#include "engine/ModuleSpec.h"
#include "engine/Signal.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace lw
{
// Base of every synthesis module. Parameters and meters are atomics so the
// editor reads and writes them without locks while the audio thread renders.
class Module
{
public:
    const ModuleSpec* spec = nullptr;
    int32_t id = 0;
    std::atomic<int32_t> x { 0 };
    std::atomic<int32_t> row { 0 };
    std::vector<const Signal*> inputs;
    std::vector<Signal> outputs;
    // The rate of the last prepare, for sizing buffers there; process reads
    // the rate from its context, the one source of it while rendering.
    float sampleRate = 48000.0f;
    std::unique_ptr<std::atomic<float>[]> params;
    std::unique_ptr<std::atomic<float>[]> meters;
    int32_t paramCount = 0;
    int32_t meterCount = 0;
    // Bit k set: some cable reads output k. The engine keeps it up to date; a
    // module outside an engine has every bit set and computes every output.
    uint32_t readOutputs = ~0u;

    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    virtual ~Module() = default;

    virtual void prepare(float newSampleRate) { sampleRate = newSampleRate; }
    // As prepare, but with no delay memory: the module renders silence until
    // its next prepare. The engine's way out when the rack's memory budget
    // leaves nothing for it.
    virtual void prepareWithoutMemory(float newSampleRate) { sampleRate = newSampleRate; }
    virtual void process(const ProcessContext& context) = 0;
    virtual int width() const;
    virtual int visibleInputs() const { return static_cast<int>(inputs.size()); }

    void init(const ModuleSpec& moduleSpec, int moduleId);

    // Clamps to the parameter's range and rounds stepped values. A NaN, which
    // would slip through both comparisons, stores the default instead.
    float setParam(int index, float value);
    int paramIndex(const std::string& paramId) const;

    float param(int index) const { return params[static_cast<size_t>(index)].load(std::memory_order_relaxed); }
    // A NaN or infinity (a signal run away in feedback) shows as 0, as it
    // leaves the output.
    void setMeter(int index, float value);
    float meter(int index) const { return meters[static_cast<size_t>(index)].load(std::memory_order_relaxed); }
    bool outputRead(int port) const { return (readOutputs >> port & 1u) != 0; }
};

// Zeroed outputs for a module asked to render while it holds no memory.
void silenceOutputs(Module& module, int numSamples);
} // namespace lw
