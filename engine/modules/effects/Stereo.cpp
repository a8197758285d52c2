#include "engine/modules/effects/Stereo.h"

#include "engine/dsp/FastMath.h"

#include <algorithm>

namespace lw
{
namespace
{
// sumVoicesRow into a row no input overlaps, so the sums stay in registers
// from voice to voice. It starts from the first voice (0 + x, as a sum from
// zero would) rather than from a zeroed row, which the compiler clears with
// a string instruction slow to start.
LW_INLINE void sumInto(const Signal* buffer, float* __restrict row)
{
    if (buffer == nullptr || buffer->voices < 1)
    {
        std::fill(row, row + subBlockSize, 0.0f);
        return;
    }
    for (int s = 0; s < subBlockSize; ++s)
        row[s] = 0.0f + buffer->data[0][s];
    for (int v = 1; v < buffer->voices; ++v)
        for (int s = 0; s < subBlockSize; ++s)
            row[s] += buffer->data[v][s];
}
} // namespace

// Out of line so its vector build serves every stereo effect.
LW_VECTOR_CLONES void sumStereoRows(const std::vector<const Signal*>& inputs, float* left, float* right)
{
    sumInto(inputs[0], left);
    sumInto(inputs[1] != nullptr ? inputs[1] : inputs[0], right);
}

std::vector<PortSpec> stereoInputs()
{
    return { PortSpec("l", "L / Mono", "", -1), PortSpec("r", "R", "Frei: wie L", -1) };
}

std::vector<PortSpec> stereoOutputs()
{
    return { PortSpec("l", "L", "", -1), PortSpec("r", "R", "", -1) };
}

ModuleSpec withStereoPorts(ModuleSpec spec)
{
    spec.inputs = stereoInputs();
    spec.outputs = stereoOutputs();
    return spec;
}

void silenceOutputs(Module& module, int numSamples)
{
    for (Signal& out : module.outputs)
        for (int v = 0; v < out.voices; ++v)
            for (int s = 0; s < numSamples; ++s)
                out.data[v][s] = 0.0f;
}
} // namespace lw
