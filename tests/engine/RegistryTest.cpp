#include "engine/ModuleSpec.h"
#include "engine/Module.h"

#include <gtest/gtest.h>

namespace
{
TEST(Registry, OutputTypeIsLastAndFixed)
{
    const auto& list = lw::registry();
    ASSERT_FALSE(list.empty());
    const lw::ModuleSpec& out = list.back();
    EXPECT_EQ(out.id, "output");
    EXPECT_EQ(out.name, "Ausgang");
    EXPECT_EQ(out.description, "Fester Stereo-Ausgang des Instruments.");
    EXPECT_EQ(out.category, lw::system);
    EXPECT_EQ(out.width, 10);
    ASSERT_EQ(out.inputs.size(), 2u);
    EXPECT_EQ(out.inputs[0].id, "l");
    EXPECT_EQ(out.inputs[0].name, "L / Mono");
    EXPECT_EQ(out.inputs[1].id, "r");
    EXPECT_EQ(out.inputs[1].description, "Frei: wie L");
    EXPECT_TRUE(out.outputs.empty());
    EXPECT_TRUE(out.params.empty());
    EXPECT_EQ(lw::findSpec("output"), &out);
}
} // namespace
