/*
 * Builds the patches the bench and the render comparison play: two written out by hand through
 * PatchWriter, a generated rack, and a lookup by name that picks among them or a template.
 * PatchWriter collects modules and cables into one PatchData and colours each cable with its index
 * at insertion. mixedRack draws every choice from a xorshift32 generator that always starts from
 * the same state, so one count always gives the same draws. patchByName fills the caller's
 * PatchData only when it knows the name.
 */
#include "bench/BenchPatches.h"

#include "engine/ModuleSpec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugin/Templates.h"

namespace bench
{
namespace
{
// xorshift32 (Marsaglia 2003): the rack must be the same in every build.
struct Random
{
    // The seed must not be zero, because xorshift keeps a zero state at zero forever.
    uint32_t state = 0x2545F491u;

    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Keeps the top 24 bits and scales them by 2^-24, so the result lies in [0, 1) in steps of
    // 2^-24. A float holds 24 bits exactly, so the largest draw, 16777215, gives 0.99999994 and
    // never rounds up to 1.0.
    float unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    // n must be at least 1, since the draw is taken modulo n.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// A patch written out in code: modules in the top row, cables coloured in turn.
struct PatchWriter
{
    PatchData patch;

    void module(int id, const char* type, int x, std::vector<ParamState> params = {})
    {
        // y is always 0, which keeps every module in the top row.
        patch.modules.push_back(ModuleState { id, type, x, 0, std::move(params) });
    }

    void cable(int from, const char* fromPort, int to, const char* toPort)
    {
        // The colour is the cable's index at insertion, so the first cable gets 0, the next 1, and
        // so on.
        patch.cables.push_back(CableState { from, fromPort, to, toPort, static_cast<int32_t>(patch.cables.size()) });
    }
};
} // namespace

PatchData soundPathPatch()
{
    PatchWriter p;
    // Module ids start at 1, because id 0 is the output that the last two cables feed.
    p.module(1, "vco", 0, { { "form", 2.0f }, { "fine", -6.0f } });
    p.module(2, "vco", 150, { { "form", 2.0f }, { "fine", 6.0f } });
    p.module(3, "xfade", 300, { { "fade", 0.5f } });
    p.module(4, "vcf", 450, { { "cutoff", 700.0f }, { "reso", 0.35f }, { "cvdepth", 0.45f }, { "keytrack", 0.3f } });
    p.module(5, "adsr", 600, { { "a", 0.008f }, { "d", 0.3f }, { "s", 0.7f }, { "r", 0.45f } });
    p.module(6, "adsr", 750, { { "a", 0.005f }, { "d", 0.5f }, { "s", 0.25f }, { "r", 0.5f } });
    p.module(7, "vca", 900);
    p.module(8, "mixer", 1050);
    p.cable(1, "saw", 3, "a");
    p.cable(2, "saw", 3, "b");
    p.cable(3, "out", 4, "in");
    // The second envelope moves the filter cutoff, while module 5 shapes the VCA.
    p.cable(6, "env", 4, "cutoff");
    p.cable(4, "lp", 7, "in");
    p.cable(5, "env", 7, "cv");
    p.cable(7, "out", 8, "in1");
    p.cable(8, "l", 0, "l");
    p.cable(8, "r", 0, "r");
    return p.patch;
}

PatchData loopPatch()
{
    PatchWriter p;
    // Listed so that each reader comes before its source in the leftover order.
    p.module(1, "midi", 0);
    p.module(2, "adsr", 150, { { "a", 0.005f }, { "d", 0.2f }, { "s", 0.6f }, { "r", 0.3f } });
    p.module(3, "vco", 300, { { "fm", 0.4f } });
    p.module(4, "vcf", 450, { { "cutoff", 900.0f }, { "reso", 0.5f } });
    p.module(5, "vca", 600);
    p.module(6, "atten", 750);
    p.module(7, "folder", 900);
    p.module(8, "vco", 1050, { { "oct", -1.0f } });
    p.module(9, "mixer", 1200, { { "master", 0.15f } });
    // The gate reaches the envelope only through atten input a, and atten's b runs through the
    // folder and back into itself.
    p.cable(1, "gate", 6, "a");
    p.cable(6, "a", 2, "gate");
    p.cable(6, "b", 7, "in");
    p.cable(7, "out", 6, "b");
    p.cable(3, "saw", 4, "in");
    // The filter's band-pass output bends the pitch of the oscillator that feeds it.
    p.cable(4, "bp", 3, "fm");
    p.cable(4, "lp", 5, "in");
    p.cable(2, "env", 5, "cv");
    p.cable(5, "out", 9, "in1");
    // This oscillator syncs to its own sine.
    p.cable(8, "sin", 8, "sync");
    p.cable(8, "saw", 9, "in2");
    p.cable(9, "l", 0, "l");
    p.cable(9, "r", 0, "r");
    return p.patch;
}

PatchData mixedRack(int count)
{
    // Clamped to 1 so there is always a final mixer for the output cables to start from.
    count = count < 1 ? 1 : count;
    std::vector<const lw::ModuleSpec*> types;
    // The output type is kept out of the pool; cables to id 0 reach it.
    for (const lw::ModuleSpec& spec : lw::registry())
        if (spec.id != "output")
            types.push_back(&spec);

    PatchData p;
    Random random;
    // Module k has id k + 1; the last one is a mixer that feeds the output.
    std::vector<const lw::ModuleSpec*> chosen;
    for (int k = 0; k < count; ++k)
    {
        // Every module but the last cycles through the types in registry order, and the last is
        // always a mixer. For example, count 3 gives types[0], types[1] and then the mixer.
        const lw::ModuleSpec* spec = k + 1 < count ? types[static_cast<size_t>(k) % types.size()] : lw::findSpec("mixer");
        chosen.push_back(spec);
        // Eight modules to a column: k = 9 lands at x 300, y 1.
        ModuleState m { k + 1, spec->id, (k / 8) * 300, k % 8, {} };
        // Each parameter is set with a chance of one in two, to a value drawn uniformly from [min,
        // max).
        for (const lw::ParamSpec& param : spec->params)
            if (random.below(2) == 0)
                m.params.push_back({ param.id, param.min + random.unit() * (param.max - param.min) });
        // Low enough that the output's soft clipper does not hide differences.
        if (k + 1 == count)
            m.params.push_back({ "master", 0.05f });
        p.modules.push_back(m);
    }
    // Takes zero-based indices and adds 1 to turn them into ids. A source without outputs yields
    // no cable; otherwise one of its outputs is picked at random, and the colour cycles through 0
    // to 6.
    auto cable = [&](int from, int to, int toPort)
    {
        const lw::ModuleSpec* source = chosen[static_cast<size_t>(from)];
        if (source->outputs.empty())
            return;
        const auto& port = source->outputs[static_cast<size_t>(random.below(static_cast<int>(source->outputs.size())))];
        p.cables.push_back(CableState { from + 1, port.id, to + 1, chosen[static_cast<size_t>(to)]->inputs[static_cast<size_t>(toPort)].id,
                                        static_cast<int32_t>(p.cables.size() % 7) });
    };
    // Starts at 1 because module 0 has no earlier module to draw a source from, and below(0) would
    // take a modulo of zero.
    for (int k = 1; k < count; ++k)
        for (int port = 0; port < static_cast<int>(chosen[static_cast<size_t>(k)]->inputs.size()); ++port)
        {
            // Port 0 of modules 5, 21, 37 and so on is fed from three places later. For example, k
            // = 5 takes its input from id 9 into id 6. Every other port is cabled from a random
            // earlier module three times in four.
            if (port == 0 && k % 16 == 5 && k + 3 < count)
                cable(k + 3, k, port); // backwards: a feedback loop
            else if (random.below(4) != 0)
                cable(random.below(k), k, port);
        }
    // Ids are k + 1, so the last module, the mixer, has id count.
    const int mixerId = count;
    p.cables.push_back(CableState { mixerId, "l", 0, "l", 0 });
    p.cables.push_back(CableState { mixerId, "r", 0, "r", 1 });
    return p;
}

bool isIdle(const std::string& name)
{
    return name == "idle";
}

bool patchByName(const std::string& name, PatchData& patch)
{
    // "rack" alone gives 128 modules and "rack40" gives 40. A non-numeric suffix reads as 0
    // through atoi, which mixedRack raises to 1.
    if (name == "path")
        patch = soundPathPatch();
    else if (name == "loop")
        patch = loopPatch();
    else if (name.rfind("rack", 0) == 0)
        patch = mixedRack(name.size() > 4 ? std::atoi(name.c_str() + 4) : 128);
    else if (name == "idle")
        patch = buildTemplate(1);
    else if (name == "empty")
        patch = PatchData {};
    else if (name.size() == 1 && name[0] >= '1' && name[0] < '1' + static_cast<char>(templateNames().size() - 1))
        patch = buildTemplate(name[0] - '0');
    else
        return false;
    // On false, the caller's patch is left as it was.
    return true;
}
} // namespace bench
