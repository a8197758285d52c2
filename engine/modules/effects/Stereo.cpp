#include "engine/modules/effects/Stereo.h"

#include "engine/dsp/FastMath.h"

namespace lw
{
// Out of line so its vector build serves every stereo effect.
LW_VECTOR_CLONES void sumStereoRows(const std::vector<const Signal*>& inputs, float* left, float* right, int rows)
{
    sumVoicesRow(inputs[0], left, rows);
    sumVoicesRow(inputs[1] != nullptr ? inputs[1] : inputs[0], right, rows);
}

std::vector<PortSpec> stereoInputs()
{
    return { PortSpec("l", "L / Mono", "", -1), PortSpec("r", "R", "Frei: wie L", -1) };
}

std::vector<PortSpec> stereoOutputs()
{
    return { PortSpec("l", "L", "", -1), PortSpec("r", "R", "", -1) };
}
} // namespace lw
