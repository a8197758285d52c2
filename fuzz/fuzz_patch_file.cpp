// Patch file contents into the patch-file reader; an accepted patch must
// load into an engine and survive being written and read again unchanged.
#include "engine/Engine.h"
#include "plugin/PatchTree.h"

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace
{
bool same(const PatchData& a, const PatchData& b)
{
    if (a.modules.size() != b.modules.size() || a.cables.size() != b.cables.size())
        return false;
    for (size_t i = 0; i < a.modules.size(); ++i)
    {
        const auto& m = a.modules[i];
        const auto& n = b.modules[i];
        if (m.id != n.id || m.type != n.type || m.x != n.x || m.row != n.row || m.params.size() != n.params.size())
            return false;
        for (size_t k = 0; k < m.params.size(); ++k)
            if (m.params[k].id != n.params[k].id || std::memcmp(&m.params[k].value, &n.params[k].value, sizeof(float)) != 0)
                return false;
    }
    for (size_t i = 0; i < a.cables.size(); ++i)
    {
        const auto& c = a.cables[i];
        const auto& d = b.cables[i];
        if (c.from != d.from || c.fromPort != d.fromPort || c.to != d.to || c.toPort != d.toPort || c.colour != d.colour)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Torn down by an exit handler registered after JUCE's own statics exist,
    // so it runs before they are destroyed.
    static lw::Engine* engine = []
    {
        juce::initialiseJuce_GUI();
        auto* made = new lw::Engine();
        std::atexit(
            []
            {
                delete engine;
                juce::shutdownJuce_GUI();
            });
        return made;
    }();
    const auto patch = patchFromFileText(data, size);
    if (! patch)
        return 0;
    engine->loadPatch(*patch);
    const auto text = patchToFileText(*patch).toStdString();
    const auto again = patchFromFileText(text.data(), text.size());
    if (! again || ! same(*patch, *again))
        __builtin_trap();
    return 0;
}
