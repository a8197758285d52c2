#pragma once

#include "engine/ModuleSpec.h"

#include <string>

namespace lwtest
{
// A registered type with at least one input and one output, for graph tests
// that care only about jacks; empty when the registry holds none yet.
inline std::string typeWithPorts()
{
    for (const lw::ModuleSpec& spec : lw::registry())
        if (spec.id != "output" && ! spec.inputs.empty() && ! spec.outputs.empty())
            return spec.id;
    return {};
}
} // namespace lwtest

#define LW_REQUIRE_TYPE(type)                                                                                          \
    if (lw::findSpec(type) == nullptr)                                                                                 \
    GTEST_SKIP() << "module type " << (type) << " is not registered"
