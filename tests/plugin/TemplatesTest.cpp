#include "PluginTestKit.h"
#include "plugin/Templates.h"

#include "engine/Engine.h"

#include <map>

namespace
{
struct ModuleRow
{
    const char* type;
    int row;
    int x;
};

struct TemplateTable
{
    int index;
    std::vector<ModuleRow> modules;
    size_t cableCount;
};

// Module order, rows and positions of each template as published.
const std::vector<TemplateTable>& tables()
{
    static const std::vector<TemplateTable> t {
        { 1,
          { { "vco", 0, 0 }, { "vco", 0, 225 }, { "xfade", 0, 450 }, { "vcf", 0, 570 }, { "adsr", 0, 750 }, { "adsr", 0, 930 },
            { "vca", 0, 1110 }, { "mixer", 1, 0 }, { "delay", 1, 180 }, { "reverb", 1, 360 } },
          13 },
        { 2,
          { { "seq", 0, 0 }, { "quant", 0, 450 }, { "vco", 1, 0 }, { "ladder", 1, 225 }, { "adsr", 1, 405 }, { "adsr", 1, 585 },
            { "vca", 1, 765 }, { "delay", 0, 570 }, { "reverb", 0, 750 } },
          13 },
        { 3, { { "string", 0, 0 }, { "eq", 0, 135 }, { "chorus", 0, 270 }, { "reverb", 0, 405 }, { "scope", 1, 0 } }, 7 },
        { 4,
          { { "arp", 0, 0 }, { "vco", 0, 180 }, { "vcf", 0, 405 }, { "lfo", 0, 585 }, { "adsr", 1, 0 }, { "vca", 1, 180 },
            { "delay", 1, 285 }, { "reverb", 1, 465 } },
          11 },
        { 5,
          { { "vco", 0, 0 }, { "vco", 0, 225 }, { "ring", 0, 450 }, { "adsr", 1, 0 }, { "vca", 1, 180 }, { "mixer", 1, 285 },
            { "reverb", 1, 465 } },
          9 },
    };
    return t;
}

// The module's x follows from the widths of the registered types before it
// in its row, so it can be checked once all of those types exist.
bool rowPrefixRegistered(const TemplateTable& t, size_t index)
{
    for (size_t i = 0; i <= index; ++i)
        if (t.modules[i].row == t.modules[index].row && ! lwtest::registered(t.modules[i].type))
            return false;
    return true;
}
} // namespace

TEST(Templates, NamesInMenuOrder)
{
    const std::vector<std::string> expected { "Leeres Rack", "Grundpatch: Subtraktiv", "Sequenzer-Groove", "Gezupfte Harfe", "Arpeggio", "Glocken" };
    EXPECT_EQ(templateNames(), expected);
    EXPECT_EQ(&templateNames(), &templateNames());
}

TEST(Templates, EmptyAndUnknownIndicesGiveAnEmptyPatch)
{
    for (int index : { 0, -1, 6, 1000 })
    {
        const PatchData p = buildTemplate(index);
        EXPECT_TRUE(p.modules.empty()) << index;
        EXPECT_TRUE(p.cables.empty()) << index;
    }
    lw::Engine engine;
    engine.loadPatch(buildTemplate(0));
    ASSERT_EQ(engine.getModules().size(), 1u);
    EXPECT_EQ(engine.getModules()[0]->id, 0);
    EXPECT_EQ(engine.nextModuleId(), 1);
}

TEST(Templates, ModulesCablesAndColoursAsPublished)
{
    for (const TemplateTable& t : tables())
    {
        SCOPED_TRACE("template " + std::to_string(t.index));
        const PatchData p = buildTemplate(t.index);
        ASSERT_EQ(p.modules.size(), t.modules.size());
        for (size_t i = 0; i < p.modules.size(); ++i)
        {
            EXPECT_EQ(p.modules[i].id, static_cast<int>(i) + 1);
            EXPECT_EQ(p.modules[i].type, t.modules[i].type);
            EXPECT_EQ(p.modules[i].row, t.modules[i].row);
            if (rowPrefixRegistered(t, i))
                EXPECT_EQ(p.modules[i].x, t.modules[i].x) << "module " << i + 1;
        }
        ASSERT_EQ(p.cables.size(), t.cableCount);
        for (size_t i = 0; i < p.cables.size(); ++i)
            EXPECT_EQ(p.cables[i].colour, static_cast<int>(i % 7));
        // The stereo pair into the output module comes last.
        const CableState& l = p.cables[p.cables.size() - 2];
        const CableState& r = p.cables.back();
        EXPECT_EQ(l.to, 0);
        EXPECT_EQ(l.toPort, "l");
        EXPECT_EQ(r.to, 0);
        EXPECT_EQ(r.toPort, "r");
        EXPECT_EQ(l.from, r.from);
        lwtest::expectSamePatch(p, buildTemplate(t.index));
    }
}

TEST(Templates, ParameterEntriesKeepTheirOrderAndValues)
{
    const PatchData groove = buildTemplate(2);
    const auto& seq = groove.modules[0].params;
    ASSERT_EQ(seq.size(), 11u);
    EXPECT_EQ(seq[0].id, "div");
    EXPECT_EQ(seq[1].id, "gatelen");
    const float steps[8] = { 0, 12, 3, 7, 0, 10, 7, 15 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(seq[static_cast<size_t>(2 + i)].id, "step" + std::to_string(i + 1));
        EXPECT_EQ(seq[static_cast<size_t>(2 + i)].value, steps[i]);
    }
    EXPECT_EQ(seq[10].id, "gate4");
    EXPECT_EQ(seq[10].value, 0.0f);

    const PatchData start = buildTemplate(1);
    ASSERT_EQ(start.modules[3].params.size(), 4u);
    EXPECT_EQ(start.modules[3].params[1].id, "reso");
    EXPECT_TRUE(lwtest::sameFloat(start.modules[3].params[1].value, 0.35f));
    EXPECT_EQ(start.modules[0].params[1].id, "fine");
    EXPECT_EQ(start.modules[0].params[1].value, -6.0f);

    // The bell's second oscillator stores "tune" only; the load's tune rule leaves "fine" at 0.
    const PatchData bells = buildTemplate(5);
    ASSERT_EQ(bells.modules[1].params.size(), 3u);
    EXPECT_EQ(bells.modules[1].params[2].id, "tune");
    EXPECT_EQ(bells.modules[1].params[2].value, 4.0f);
}

TEST(Templates, BuilderLinesModulesUpPerRowAndCyclesColours)
{
    PatchBuilder b;
    EXPECT_EQ(b.addModule("no-such-type", 0, {}), 1);
    EXPECT_EQ(b.addModule("no-such-type", 0, {}), 2);
    EXPECT_EQ(b.addModule("no-such-type", 3, {}), 3);
    EXPECT_EQ(b.patch.modules[1].x, 120); // unknown types count 8 grid units
    EXPECT_EQ(b.patch.modules[2].x, 0);
    EXPECT_EQ(b.patch.modules[2].row, 3);
    for (int i = 0; i < 9; ++i)
        b.addCable(1, "out", 2, "in");
    b.addStereoOut(2, "l", "r");
    ASSERT_EQ(b.patch.cables.size(), 11u);
    EXPECT_EQ(b.patch.cables[6].colour, 6);
    EXPECT_EQ(b.patch.cables[7].colour, 0);
    EXPECT_EQ(b.patch.cables[10].colour, 3);
    EXPECT_EQ(b.patch.cables[10].to, 0);
    EXPECT_EQ(b.patch.cables[10].toPort, "r");
}

// Module types appear in the registry as they are written: everything that
// is registered must load, and every cable between registered types must hold.
TEST(Templates, EveryRegisteredModuleLoadsAndEveryCableBetweenThemHolds)
{
    for (int index = 1; index < static_cast<int>(templateNames().size()); ++index)
    {
        SCOPED_TRACE("template " + std::to_string(index));
        const PatchData p = buildTemplate(index);
        lw::Engine engine;
        engine.loadPatch(p);

        std::map<int, std::string> typeOf { { 0, "output" } };
        size_t expectedModules = 1;
        int maxId = 0;
        for (const ModuleState& m : p.modules)
        {
            typeOf[m.id] = m.type;
            const lw::ModuleSpec* spec = lw::findSpec(m.type);
            if (spec == nullptr)
                continue;
            ++expectedModules;
            maxId = std::max(maxId, m.id);
            const lw::Module* loaded = engine.findModule(m.id);
            ASSERT_NE(loaded, nullptr) << m.type;
            EXPECT_EQ(loaded->x.load(), m.x);
            EXPECT_EQ(loaded->row.load(), m.row);
            for (const ParamState& ps : m.params)
            {
                const int i = loaded->paramIndex(ps.id);
                ASSERT_GE(i, 0) << m.type << " has no parameter " << ps.id;
                EXPECT_FLOAT_EQ(loaded->param(i), ps.value) << m.type << "." << ps.id;
            }
        }
        EXPECT_EQ(engine.getModules().size(), expectedModules);
        EXPECT_EQ(engine.nextModuleId(), maxId + 1);

        size_t expectedCables = 0;
        for (const CableState& c : p.cables)
        {
            if (! lwtest::registered(typeOf[c.from]) || ! lwtest::registered(typeOf[c.to]))
                continue;
            ++expectedCables;
            const lw::Module* from = engine.findModule(c.from);
            const lw::Module* to = engine.findModule(c.to);
            bool found = false;
            for (const lw::Cable& k : engine.getCables())
                found = found
                     || (k.fromModule == c.from && k.toModule == c.to && from->spec->outputs[static_cast<size_t>(k.fromPort)].id == c.fromPort
                         && to->spec->inputs[static_cast<size_t>(k.toPort)].id == c.toPort && k.colour == c.colour);
            EXPECT_TRUE(found) << c.from << "." << c.fromPort << " -> " << c.to << "." << c.toPort;
        }
        EXPECT_EQ(engine.getCables().size(), expectedCables);
    }
}
