// The one list of module types: the six category builders' types in order,
// then the fixed output.

#include "engine/ModuleSpec.h"
#include "engine/OutputModule.h"
#include "tests/kit/RecordTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace lwtest;

// The expected record for the output type, in the kit's TypeRow layout, with inputs l and r as its
// only jacks. expectBuilder compares it with what addOutputModule builds.
const std::vector<TypeRow>& outputRows()
{
    // clang-format off
    static const std::vector<TypeRow> rows = {
        { ClassRow { 0, 2, 0, isA<lw::OutputModule>, lw::makeOutputModule }, "output", "Ausgang",
          "Fester Stereo-Ausgang des Instruments.",
          lw::system, 10, 0, lw::DisplayKind::none, 0, 0,
          {},
          {
              { "l", "L / Mono", "", -1 },
              { "r", "R", "Frei: wie L", -1 },
          },
          {} },
    };
    // clang-format on
    return rows;
}

TEST(Registry, HoldsEveryTypeInBuilderOrderWithTheOutputLast)
{
    const std::vector<std::string> ids
        = { "vco",   "noise", "string", "vcf",   "ladder", "comb",  "eq",    "adsr",   "lfo",    "sh",     "slew",  "follower",
            "macro", "midi",  "clock",  "seq",   "arp",    "quant", "delay", "reverb", "chorus", "phaser", "drive", "folder",
            "crush", "ring",  "comp",   "mixer", "vca",    "atten", "cvmix", "xfade",  "scope",  "output" };
    EXPECT_EQ(idsOf(lw::registry()), ids);
    // findSpec returns a pointer into the registry's own storage, here its last entry.
    EXPECT_EQ(lw::findSpec("output"), &lw::registry().back());
}

TEST(ModuleRecords, Output)
{
    expectBuilder(lw::addOutputModule, outputRows());
}

TEST(Registry, CategoryNames)
{
    const char* names[] = { "Klangquellen", "Filter", "Modulation", "Steuerung", "Effekte", "Werkzeuge", "System" };
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(lw::categoryName(i), names[i]);
    // Indexes outside 0 to 6 give an empty string, not null.
    EXPECT_STREQ(lw::categoryName(7), "");
    EXPECT_STREQ(lw::categoryName(-1), "");
}

// Lookup is exact and case-sensitive, and the empty id finds nothing.
TEST(Registry, FindSpecIsExact)
{
    EXPECT_NE(lw::findSpec("output"), nullptr);
    EXPECT_EQ(lw::findSpec("OUTPUT"), nullptr);
    EXPECT_EQ(lw::findSpec(""), nullptr);
}
} // namespace
