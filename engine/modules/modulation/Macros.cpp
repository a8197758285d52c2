/*
 * Publishes each host macro value carried by the process context as a constant control voltage on
 * its own jack. It also declares one small knob per macro, tied to that macro's index through its
 * macro field. process reads only context.macros and never the knob values.
 */
#include "engine/modules/modulation/Macros.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include <string>

namespace lw
{
void Macros::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Macros::render(const ProcessContext& context)
{
    for (int k = 0; k < macroCount; ++k)
    {
        Signal& out = outputs[static_cast<size_t>(firstOutput + k)];
        out.voices = 1;
        // A macro value from 0 to 1 becomes 0 to 10 V, so 0.5 gives 5 V; with no macro array in
        // the context every jack carries 0.
        const float value = context.macros != nullptr ? context.macros[k] * 10.0f : 0.0f;
        for (int s = 0; s < context.numSamples; ++s)
            out.data[0][s] = value;
    }
}

ModuleSpec Macros::record()
{
    auto record
        = moduleRecord<Macros>("macro", "Makro", "Acht Regler, die die DAW automatisieren kann (Parameter Makro 1–8). Ausgänge 0 bis 10 V.")
              .category(modulation)
              .width(14)
              .columns(4);
    for (int k = 0; k < macroCount; ++k)
    {
        const std::string number = std::to_string(k + 1);
        // Knob k is named from k + 1, so the first is "m1", and it defaults to 0.5.
        ParamSpec knob = ParamSpec("m" + number, "Makro " + number, 0.0f, 1.0f, 0.5f, Unit::percent).withSmallKnob();
        knob.macro = k;
        record.param(static_cast<ParamId>(firstMacroParam + k), knob);
        record.output(static_cast<OutputId>(firstOutput + k), PortSpec("m" + number, "M" + number));
    }
    return record;
}

std::unique_ptr<Module> makeMacros()
{
    return makeModule<Macros>();
}
} // namespace lw
