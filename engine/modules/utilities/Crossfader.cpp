#include "engine/modules/utilities/Crossfader.h"

#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"
#include "engine/block/InputRows.h"
#include "engine/block/Rows.h"

#include <algorithm>

namespace lw
{
namespace
{
// The fade comes first in a loop of its own: seen next to the mix, its
// clamped ends invite the compiler to branch on them.
LW_INLINE void fadeRow(const float* cv, float depth, float fade, float* f, int rows)
{
    for (int s = 0; s < rows; ++s)
        f[s] = std::clamp(cv[s] * depth + fade, 0.0f, 1.0f);
}

LW_INLINE void crossfadeInto(const float* __restrict a, const float* __restrict b, const float* __restrict f, float* __restrict out,
                             int rows)
{
    for (int s = 0; s < rows; ++s)
        out[s] = (1.0f - f[s]) * a[s] + f[s] * b[s];
}

// Straight into the output, unless a cable from it feeds an input back: then
// through a local row, which no input can overlap.
LW_INLINE void crossfade(const float* a, const float* b, const float* f, float* out, int rows)
{
    if (out != a && out != b)
    {
        crossfadeInto(a, b, f, out, rows);
        return;
    }
    alignas(32) float o[subBlockSize];
    crossfadeInto(a, b, f, o, rows);
    copyRow(o, out, rows);
}
} // namespace

void Crossfader::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Crossfader::render(const ProcessContext& context)
{
    const Signal* a = patchedInput(*this, aInput);
    const Signal* b = patchedInput(*this, bInput);
    const Signal* cv = patchedInput(*this, cvInput);
    const int n = voiceCount(*this);
    Signal& out = outputs[outOutput];
    out.voices = n;

    const float fade = param(fadeParam);
    const float depth = param(depthParam) * 0.1f;
    const int rows = rowLength(context.numSamples);
    alignas(32) float f[subBlockSize];
    // Without a cable every voice fades alike: its row is worked out once.
    if (cv == nullptr)
        fadeRow(silentRow(), depth, fade, f, rows);
    for (int v = 0; v < n; ++v)
    {
        if (cv != nullptr)
            fadeRow(inputRow(cv, v), depth, fade, f, rows);
        crossfade(inputRow(a, v), inputRow(b, v), f, out.data[v], rows);
    }
}

ModuleSpec Crossfader::record()
{
    return moduleRecord<Crossfader>("xfade", "Überblender", "Blendet zwischen zwei Signalen über, von Hand oder per Steuerspannung.")
        .category(utilities)
        .width(8)
        .columns(1)
        .param(fadeParam, ParamSpec("fade", "Blende", 0.0f, 1.0f, 0.5f, Unit::percent))
        .param(depthParam, ParamSpec("depth", "CV-Tiefe", -1.0f, 1.0f, 1.0f, Unit::percent).withSmallKnob())
        .input(aInput, PortSpec("a", "A"))
        .input(bInput, PortSpec("b", "B"))
        .input(cvInput, PortSpec("cv", "Blende", "10 V = ganz B"))
        .output(outOutput, PortSpec("out", "Ausgang"));
}

std::unique_ptr<Module> makeCrossfader()
{
    return makeModule<Crossfader>();
}
} // namespace lw
