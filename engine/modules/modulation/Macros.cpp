#include "Macros.h"

#include <string>

namespace lw
{
namespace
{
constexpr int macroCount = 8;
}

void Macros::process(const ProcessContext& context)
{
    for (int k = 0; k < macroCount; ++k)
    {
        Signal& out = outputs[static_cast<size_t>(k)];
        out.voices = 1;
        const float value = context.macros != nullptr ? context.macros[k] * 10.0f : 0.0f;
        for (int s = 0; s < context.numSamples; ++s)
            out.data[0][s] = value;
    }
}

std::unique_ptr<Module> makeMacros()
{
    return std::make_unique<Macros>();
}

ModuleSpec makeMacrosSpec()
{
    ModuleSpec spec;
    spec.id = "macro";
    spec.name = "Makro";
    spec.description = "Acht Regler, die die DAW automatisieren kann (Parameter Makro 1–8). Ausgänge 0 bis 10 V.";
    spec.category = modulation;
    spec.width = 14;
    spec.columns = 4;
    spec.display = DisplayKind::none;
    spec.displayHeight = 0;
    spec.meterCount = 0;
    for (int i = 1; i <= macroCount; ++i)
    {
        const std::string number = std::to_string(i);
        ParamSpec knob = ParamSpec("m" + number, "Makro " + number, 0.0f, 1.0f, 0.5f, Unit::percent).withSmallKnob();
        knob.macro = i - 1;
        spec.params.push_back(knob);
        spec.outputs.push_back(PortSpec("m" + number, "M" + number, "", -1));
    }
    spec.factory = makeMacros;
    return spec;
}
} // namespace lw
