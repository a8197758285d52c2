/*
 * Test helpers for saved plugin state: a bitwise patch comparison that reports mismatches through
 * gtest, a builder that wraps any text in the binary state framing, a registry lookup, and a
 * generator of nested patch text. These are free inline functions with no shared state, so they
 * can be called in any order.
 */
#pragma once

#include "engine/ModuleSpec.h"
#include "engine/PatchData.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <string>

namespace lwtest
{
// Comparing raw bits makes two identical NaNs equal and keeps 0.0 and -0.0 apart, which == would
// not do.
inline bool sameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Field-by-field equality, floats bit for bit.
inline void expectSamePatch(const PatchData& a, const PatchData& b)
{
    // The test stops here on a count mismatch, so the loop below never indexes past the shorter
    // list.
    ASSERT_EQ(a.modules.size(), b.modules.size());
    for (size_t i = 0; i < a.modules.size(); ++i)
    {
        const ModuleState& m = a.modules[i];
        const ModuleState& n = b.modules[i];
        EXPECT_EQ(m.id, n.id) << "module " << i;
        EXPECT_EQ(m.type, n.type) << "module " << i;
        EXPECT_EQ(m.x, n.x) << "module " << i;
        EXPECT_EQ(m.row, n.row) << "module " << i;
        ASSERT_EQ(m.params.size(), n.params.size()) << "module " << i;
        for (size_t k = 0; k < m.params.size(); ++k)
        {
            EXPECT_EQ(m.params[k].id, n.params[k].id);
            EXPECT_TRUE(sameFloat(m.params[k].value, n.params[k].value))
                << m.params[k].id << ": " << m.params[k].value << " vs " << n.params[k].value;
        }
    }
    ASSERT_EQ(a.cables.size(), b.cables.size());
    for (size_t i = 0; i < a.cables.size(); ++i)
    {
        const CableState& c = a.cables[i];
        const CableState& d = b.cables[i];
        EXPECT_EQ(c.from, d.from);
        EXPECT_EQ(c.fromPort, d.fromPort);
        EXPECT_EQ(c.to, d.to);
        EXPECT_EQ(c.toPort, d.toPort);
        EXPECT_EQ(c.colour, d.colour);
    }
}

// A state block framed like juce::AudioProcessor::copyXmlToBinary, around any text.
inline juce::MemoryBlock stateBlock(const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    // The length excludes the zero byte written after the text.
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    out.flush();
    return block;
}

inline bool registered(const std::string& type)
{
    return lw::findSpec(type) != nullptr;
}

// Hostile texts that break JUCE 7.0.5's own XML parser.
inline std::string deeplyNested(int depth)
{
    std::string s;
    // The closing tags come after all the opening ones, so depth 2 gives
    // "<PATCH><PATCH></PATCH></PATCH>".
    for (int i = 0; i < depth; ++i)
        s += "<PATCH>";
    for (int i = 0; i < depth; ++i)
        s += "</PATCH>";
    return s;
}
} // namespace lwtest
