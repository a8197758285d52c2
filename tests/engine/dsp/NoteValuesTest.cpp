/*
 * Checks that parseDivision turns note-value text into a length in quarter notes, malformed text
 * included, the same under a comma-decimal locale, and that parseDivisions gives each entry of a
 * list exactly the value a single parse gives.
 */
#include "engine/dsp/NoteValues.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
struct DivisionCase
{
    const char* text;
    double quarters;
};

TEST(NoteValues, NoteValuesInQuarterNotes)
{
    // The expectations give the rules: a dot multiplies by 1.5 (1/8. is 0.5 × 1.5 = 0.75), T by
    // two thirds (1/16T is 0.25 × 2/3 = 1/6), text with no note value such as "", "4" or "Frei"
    // reads as a quarter, and an unreadable numerator reads as zero.
    const DivisionCase cases[] = {
        { "1/4", 1.0 },  { "1/16", 0.25 }, { "1/16T", 1.0 / 6.0 }, { "1/8T", 1.0 / 3.0 }, { "1/8.", 0.75 },
        { "1/1", 4.0 },  { "1/2", 2.0 },   { "1/32", 0.125 },      { "4", 1.0 },          { "3/0", 12.0 },
        { "", 1.0 },     { " 1/ 4", 1.0 }, { "x/4", 0.0 },         { "3/16.", 1.125 },    { "1/4T", 2.0 / 3.0 },
        { "Frei", 1.0 }, { "1.5/4", 1.5 }, { "1/0.5", 4.0 },       { "-1/4", -1.0 },
    };
    for (const DivisionCase& c : cases)
        EXPECT_NEAR(lw::parseDivision(std::string(c.text)), c.quarters, 1e-12) << '"' << c.text << '"';
}

TEST(NoteValues, IgnoresTheLocale)
{
    // setlocale returns null when the locale is not installed; the parse is then checked under the
    // current locale, and "C" is restored only when the switch took place.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_DOUBLE_EQ(lw::parseDivision("1.5/4"), 1.5);
    if (previous != nullptr)
        std::setlocale(LC_NUMERIC, "C");
}

// A choice list parsed at load: one length per entry, in the list's order,
// the free entry (no note value) reading as a quarter.
TEST(NoteValues, TableHoldsEachEntrysLengthInOrder)
{
    // "4/1" is four whole notes, so 16 quarters.
    const char* const names[] = { "Frei", "1/32", "1/8T", "1/8.", "1/4", "1/2", "1/1", "4/1" };
    const std::array<double, 8> beats = lw::parseDivisions(names);
    const double expected[] = { 1.0, 0.125, 1.0 / 3.0, 0.75, 1.0, 2.0, 4.0, 16.0 };
    for (size_t k = 0; k < beats.size(); ++k)
    {
        EXPECT_DOUBLE_EQ(beats[k], expected[k]) << names[k];
        // Exact equality: the table must not round differently from a single parse.
        EXPECT_EQ(beats[k], lw::parseDivision(names[k])) << names[k];
    }
}
} // namespace
