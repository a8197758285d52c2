/*
 * Builds parameter specs. The constructor marks octave and integer units as stepped, and choice
 * maps a list of names to an index range. Each with-method changes a copy, so calls chain while
 * the original stays as it was.
 */
#include "engine/ModuleSpec.h"

namespace lw
{
ParamSpec::ParamSpec(std::string paramId, std::string paramName, float minValue, float maxValue, float defaultVal, int unitCode)
    : id(std::move(paramId)), name(std::move(paramName)), min(minValue), max(maxValue), defaultValue(defaultVal), unit(unitCode),
      stepped(unitCode == Unit::octaves || unitCode == Unit::integer)
{
}

ParamSpec ParamSpec::choice(std::string paramId, std::string paramName, std::vector<std::string> names, int defaultIndex)
{
    // Three names give the range 0 to 2, so the value is the index of the chosen name.
    const float last = static_cast<float>(names.size()) - 1.0f;
    ParamSpec p(std::move(paramId), std::move(paramName), 0.0f, last, static_cast<float>(defaultIndex), Unit::choice);
    p.control = ControlKind::choice;
    p.choices = std::move(names);
    // The constructor steps only octave and integer units, not choice, so stepped is set here.
    p.stepped = true;
    return p;
}

ParamSpec ParamSpec::withCentre(float value) const
{
    ParamSpec p = *this;
    p.centre = value;
    return p;
}

ParamSpec ParamSpec::withMeter(int index) const
{
    ParamSpec p = *this;
    p.meter = index;
    return p;
}

ParamSpec ParamSpec::withSmallKnob() const
{
    ParamSpec p = *this;
    p.control = ControlKind::smallKnob;
    return p;
}

ParamSpec ParamSpec::withDescription(std::string text) const
{
    ParamSpec p = *this;
    p.description = std::move(text);
    return p;
}

ParamSpec ParamSpec::withStepped() const
{
    ParamSpec p = *this;
    p.stepped = true;
    return p;
}
} // namespace lw
