/*
 * Builds the errors that stop a faulty module record, and checks each meter index that a record's
 * parameters and jacks show.
 */
#include "engine/ModuleRecord.h"

#include <stdexcept>

namespace lw
{
void refuseRecord(const std::string& type, const std::string& fault)
{
    throw std::logic_error("record \"" + type + "\": " + fault);
}

namespace
{
void checkMeter(const ModuleSpec& spec, int meter, const char* what, const std::string& id)
{
    // -1 means no meter; otherwise the index must be below meterCount, so with two meters 2 is
    // refused.
    if (meter < -1 || meter >= spec.meterCount)
        refuseRecord(spec.id,
                     std::string(what) + " \"" + id + "\" shows meter " + std::to_string(meter) + " of " + std::to_string(spec.meterCount));
}
} // namespace

void checkMeterIndices(const ModuleSpec& spec)
{
    for (const ParamSpec& p : spec.params)
        checkMeter(spec, p.meter, "parameter", p.id);
    for (const PortSpec& p : spec.inputs)
        checkMeter(spec, p.meter, "input", p.id);
    for (const PortSpec& p : spec.outputs)
        checkMeter(spec, p.meter, "output", p.id);
}
} // namespace lw
