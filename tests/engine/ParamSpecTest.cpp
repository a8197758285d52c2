/*
 * Checks three things about ParamSpec. Octave and integer units are marked stepped but semitones
 * are not. choice builds a stepped 0-to-n-1 range whose default is an entry index. Each with call
 * returns a changed copy.
 */
#include "engine/ModuleSpec.h"

#include <gtest/gtest.h>

namespace
{
TEST(ParamSpec, MakersSetSteppingAndChoices)
{
    EXPECT_TRUE(lw::ParamSpec("o", "O", -2, 2, 0, lw::Unit::octaves).stepped);
    EXPECT_TRUE(lw::ParamSpec("i", "I", 0, 9, 0, lw::Unit::integer).stepped);
    EXPECT_FALSE(lw::ParamSpec("s", "S", -12, 12, 0, lw::Unit::semitones).stepped);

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
    // Each with call works on a copy, so chaining from base builds fluent while base keeps its own
    // values.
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
