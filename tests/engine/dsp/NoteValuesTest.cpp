#include "engine/dsp/NoteValues.h"

#include <gtest/gtest.h>

namespace
{
// A choice list parsed at load: one length per entry, in the list's order,
// the free entry (no note value) reading as a quarter.
TEST(NoteValues, TableHoldsEachEntrysLengthInOrder)
{
    const char* const names[] = { "Frei", "1/32", "1/8T", "1/8.", "1/4", "1/2", "1/1", "4/1" };
    const std::array<double, 8> beats = lw::parseDivisions(names);
    const double expected[] = { 1.0, 0.125, 1.0 / 3.0, 0.75, 1.0, 2.0, 4.0, 16.0 };
    for (size_t k = 0; k < beats.size(); ++k)
    {
        EXPECT_DOUBLE_EQ(beats[k], expected[k]) << names[k];
        EXPECT_EQ(beats[k], lw::parseDivision(names[k])) << names[k];
    }
}
} // namespace
