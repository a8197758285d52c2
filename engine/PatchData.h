#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lw
{
// A module's stored x is in pixels at zoom 1, and it is `width` grid steps wide.
constexpr int gridStep = 15;
// A cable's stored colour is an index into a palette of this many.
constexpr int cableColourCount = 7;

// A patch independent of any engine: modules by type, position and parameter
// values, and cables named by port ids.
struct ParamState
{
    std::string id;
    float value = 0.0f;
};

struct ModuleState
{
    int32_t id = 0;
    std::string type;
    int32_t x = 0;
    int32_t row = 0;
    std::vector<ParamState> params;
};

struct CableState
{
    int32_t from = 0;
    std::string fromPort;
    int32_t to = 0;
    std::string toPort;
    int32_t colour = 0;
};

struct PatchData
{
    std::vector<ModuleState> modules;
    std::vector<CableState> cables;
};
} // namespace lw

// The plug-in, the editor and the templates name the records without the namespace.
using lw::CableState;
using lw::ModuleState;
using lw::ParamState;
using lw::PatchData;
