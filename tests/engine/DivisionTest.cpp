/*
 * Tests the module-spec helpers: parseDivision's reading of note-value text in quarter notes, the
 * category names, exact lookup by findSpec, and the ParamSpec constructors and fluent setters.
 * Each test checks plain return values, so they are independent of each other.
 */
#include "engine/ModuleSpec.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{
struct DivisionCase
{
    const char* text;
    double quarters;
};

TEST(ParseDivision, NoteValuesInQuarterNotes)
{
    // Expected values follow from the text: "1/16T" is 4/16 × 2/3 = 1/6 and "1/8." is 4/8 × 1.5 =
    // 0.75. "3/0" gives 12, as if the denominator were 1, and "x/4" gives 0, while "", "Frei" and
    // "4" all give 1.
    const DivisionCase cases[] = {
        { "1/4", 1.0 },  { "1/16", 0.25 }, { "1/16T", 1.0 / 6.0 }, { "1/8T", 1.0 / 3.0 }, { "1/8.", 0.75 },
        { "1/1", 4.0 },  { "1/2", 2.0 },   { "1/32", 0.125 },      { "4", 1.0 },          { "3/0", 12.0 },
        { "", 1.0 },     { " 1/ 4", 1.0 }, { "x/4", 0.0 },         { "3/16.", 1.125 },    { "1/4T", 2.0 / 3.0 },
        { "Frei", 1.0 }, { "1.5/4", 1.5 }, { "1/0.5", 4.0 },       { "-1/4", -1.0 },
    };
    for (const DivisionCase& c : cases)
        EXPECT_NEAR(lw::parseDivision(std::string(c.text)), c.quarters, 1e-12) << '"' << c.text << '"';
}

TEST(ParseDivision, IgnoresTheLocale)
{
    // The de_DE locale writes decimals with a comma, so "1.5/4" must still read as 1.5. If that
    // locale is not installed, setlocale returns null and the check runs under the current locale.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_DOUBLE_EQ(lw::parseDivision("1.5/4"), 1.5);
    if (previous != nullptr)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(Registry, CategoryNames)
{
    const char* names[] = { "Klangquellen", "Filter", "Modulation", "Steuerung", "Effekte", "Werkzeuge", "System" };
    // Indices 0 to 6 have names; 7 and -1 must give an empty string, not a crash.
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(lw::categoryName(i), names[i]);
    EXPECT_STREQ(lw::categoryName(7), "");
    EXPECT_STREQ(lw::categoryName(-1), "");
}

TEST(Registry, FindSpecIsExact)
{
    EXPECT_NE(lw::findSpec("output"), nullptr);
    EXPECT_EQ(lw::findSpec("OUTPUT"), nullptr);
    EXPECT_EQ(lw::findSpec(""), nullptr);
}

TEST(ParamSpec, MakersSetSteppingAndChoices)
{
    // The octave and integer units imply a stepped parameter, while semitones stay continuous.
    EXPECT_TRUE(lw::ParamSpec("o", "O", -2, 2, 0, lw::Unit::octaves).stepped);
    EXPECT_TRUE(lw::ParamSpec("i", "I", 0, 9, 0, lw::Unit::integer).stepped);
    EXPECT_FALSE(lw::ParamSpec("s", "S", -12, 12, 0, lw::Unit::semitones).stepped);

    // A choice with four options spans 0 to 3, and its default is the index 1.
    const lw::ParamSpec c = lw::ParamSpec::choice("w", "Welle", { "a", "b", "c", "d" }, 1);
    EXPECT_FLOAT_EQ(c.min, 0.0f);
    EXPECT_FLOAT_EQ(c.max, 3.0f);
    EXPECT_FLOAT_EQ(c.defaultValue, 1.0f);
    EXPECT_TRUE(c.stepped);
    EXPECT_EQ(c.unit, lw::Unit::choice);
    EXPECT_EQ(c.control, lw::ControlKind::choice);

    const lw::ParamSpec base("f", "F", 20, 20000, 1000, lw::Unit::hertz);
    EXPECT_EQ(base.meter, -1);
    EXPECT_EQ(base.macro, -1);
    EXPECT_EQ(base.control, lw::ControlKind::knob);
    // Each with-call returns a changed copy, so the calls chain while base keeps its own values.
    const lw::ParamSpec fluent = base.withCentre(500).withMeter(2).withSmallKnob().withDescription("d").withStepped();
    EXPECT_FLOAT_EQ(fluent.centre, 500.0f);
    EXPECT_EQ(fluent.meter, 2);
    EXPECT_EQ(fluent.control, lw::ControlKind::smallKnob);
    EXPECT_EQ(fluent.description, "d");
    EXPECT_TRUE(fluent.stepped);
    EXPECT_FLOAT_EQ(base.centre, 0.0f); // the original is unchanged
    EXPECT_FALSE(base.stepped);
}
} // namespace
