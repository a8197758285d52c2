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

// Every type a test names is registered: a missing one fails the test.
#define LW_REQUIRE_TYPE(type) ASSERT_NE(lw::findSpec(type), nullptr) << "module type " << (type) << " is not registered"
