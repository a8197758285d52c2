// The reader's caps on large documents, through both ways text comes in: a
// document at a cap is read, one step over it is refused, and a refused host
// state leaves the instance as it was.
#include "tests/kit/HostileDocuments.h"
#include "tests/kit/PluginTestKit.h"
#include "plugin/PatchTree.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SafeXml.h"

#include <functional>

namespace
{
juce::MemoryBlock saved(LitzenwirrProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

bool restoreChangedTheState(const std::string& text)
{
    LitzenwirrProcessor p;
    p.editorWidth = 1500;
    const auto before = saved(p);
    const auto block = lwtest::stateBlock(text);
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    return saved(p) != before;
}

bool readsAsPatchFile(const std::string& text)
{
    return patchFromFileText(text.data(), text.size()).has_value();
}

// The registered type whose full panel writes the most elements: one per
// parameter and one cable per input.
const lw::ModuleSpec& densestType()
{
    const lw::ModuleSpec* densest = nullptr;
    for (const lw::ModuleSpec& spec : lw::registry())
        if (spec.id != "output"
            && (densest == nullptr || spec.params.size() + spec.inputs.size() > densest->params.size() + densest->inputs.size()))
            densest = &spec;
    return *densest;
}
} // namespace

TEST(LargeDocument, CapsReadAtTheLimitAndRefuseOneOver)
{
    const lw::xml::Limits limits;
    struct Case
    {
        const char* limit;
        std::function<std::string(size_t)> make;
        size_t countAtCap;   // as a patch file
        size_t addedByState; // what the state's root element adds to the count
    } cases[] = {
        { "attributes on one element", lwtest::hostile::oneElementWithAttributes, limits.maxAttributesPerElement, 0 },
        { "elements (modules under PATCH)", lwtest::hostile::siblingModules, limits.maxElements - 1, 1 },
        { "elements (parameters of one module)", lwtest::hostile::paramsInOneModule, limits.maxElements - 2, 1 },
        { "distinct names (besides PATCH and A)", lwtest::hostile::distinctAttributeNames, limits.maxDistinctNames - 2, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        EXPECT_TRUE(readsAsPatchFile(c.make(c.countAtCap)));
        EXPECT_FALSE(readsAsPatchFile(c.make(c.countAtCap + 1)));
        const size_t stateCount = c.countAtCap - c.addedByState;
        EXPECT_TRUE(restoreChangedTheState(lwtest::hostile::asState(c.make(stateCount))));
        EXPECT_FALSE(restoreChangedTheState(lwtest::hostile::asState(c.make(stateCount + 1))));
    }
}

TEST(LargeDocument, HugeValueUpToTheSizeCapIsRead)
{
    const std::string text = lwtest::hostile::longValue(maxPatchFileBytes);
    ASSERT_EQ(text.size(), maxPatchFileBytes);
    EXPECT_TRUE(readsAsPatchFile(text));
    EXPECT_FALSE(readsAsPatchFile(lwtest::hostile::longValue(maxPatchFileBytes + 1)));
}

// The largest rack the engine holds, every module of the densest type with all
// its parameters written and every input cabled, saves and restores whole, as
// a host state and as a patch file.
TEST(LargeDocument, FullRackOfTheDensestTypeRoundTrips)
{
    const lw::ModuleSpec& spec = densestType();
    ASSERT_FALSE(spec.outputs.empty()) << spec.id;
    PatchData full;
    full.modules.push_back({ 0, "output", 0, 0, {} });
    for (int id = 1; id <= static_cast<int>(lw::Engine::maxModules); ++id)
    {
        ModuleState m { id, spec.id, 15 * id, id % 8, {} };
        for (const lw::ParamSpec& param : spec.params)
            m.params.push_back({ param.id, param.defaultValue });
        full.modules.push_back(m);
        // Each input is fed by the module before it (the first feeds itself).
        const int from = std::max(1, id - 1);
        for (const lw::PortSpec& input : spec.inputs)
            full.cables.push_back({ from, spec.outputs.front().id, id, input.id, id % 7 });
    }
    full.cables.push_back({ 1, spec.outputs.front().id, 0, "l", 0 });

    LitzenwirrProcessor a;
    a.applyPatch(full);
    const PatchData written = a.engine.snapshot();
    ASSERT_EQ(written.modules.size(), full.modules.size());
    ASSERT_EQ(written.cables.size(), full.cables.size());

    LitzenwirrProcessor b;
    const auto block = saved(a);
    b.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    lwtest::expectSamePatch(b.engine.snapshot(), written);

    const std::string fileText = patchToFileText(written).toStdString();
    const auto read = patchFromFileText(fileText.data(), fileText.size());
    ASSERT_TRUE(read.has_value());
    lwtest::expectSamePatch(*read, written);
}
