/*
 * Checks what buildTemplate returns against reference tables written out here. The checks cover
 * module ids, types, rows and x positions, the order and values of each module's parameter
 * entries, cable colours that cycle through seven values, and the stereo pair into module 0 as the
 * last two cables. A second group loads each template into lw::Engine. These tests check that
 * positions and parameter values survive the load, that parameters the table leaves out hold their
 * spec defaults, and that only cables between registered types are created. tables() holds the
 * reference, published() turns a table into a PatchData, and rowPrefixRegistered() limits x
 * comparisons to modules whose row position can be worked out from registered types. PatchBuilder
 * is tested on its own for its layout and colour rules.
 */
#include "tests/kit/PluginTestKit.h"
#include "plugin/Templates.h"

#include "engine/Engine.h"

#include <map>

namespace
{
// One module entry: the module type, the layout row, the x position within that row, and the
// parameter entries in the order they are stored.
struct ModuleRow
{
    const char* type;
    int row;
    int x;
    std::vector<ParamState> params;
};

// index is the value passed to buildTemplate. Each cable reads as from module, from port, to
// module, to port, colour, and module 0 is the output module.
struct TemplateTable
{
    int index;
    std::vector<ModuleRow> modules;
    std::vector<CableState> cables;
};

// Each template as published: modules in id order with row, position and
// parameter entries in stored order, then the cables with their colours.
const std::vector<TemplateTable>& tables()
{
    // The table is built once, on the first call, and every later call returns the same object.
    static const std::vector<TemplateTable> t {
        { 1,
          {
              { "vco", 0, 0, { { "form", 2.0f }, { "fine", -6.0f } } },
              { "vco", 0, 225, { { "form", 2.0f }, { "fine", 6.0f } } },
              { "xfade", 0, 450, { { "fade", 0.5f } } },
              { "vcf", 0, 570, { { "cutoff", 700.0f }, { "reso", 0.35f }, { "cvdepth", 0.45f }, { "keytrack", 0.3f } } },
              { "adsr", 0, 750, { { "a", 0.005f }, { "d", 0.5f }, { "s", 0.25f }, { "r", 0.5f } } },
              { "adsr", 0, 930, { { "a", 0.008f }, { "d", 0.3f }, { "s", 0.7f }, { "r", 0.45f } } },
              { "vca", 0, 1110, {} },
              { "mixer", 1, 0, {} },
              { "delay", 1, 180, { { "sync", 5.0f }, { "mix", 0.22f }, { "feedback", 0.35f } } },
              { "reverb", 1, 360, { { "mix", 0.25f } } },
          },
          {
              { 1, "saw", 3, "a", 0 },
              { 2, "saw", 3, "b", 1 },
              { 3, "out", 4, "in", 2 },
              { 5, "env", 4, "cutoff", 3 },
              { 4, "lp", 7, "in", 4 },
              { 6, "env", 7, "cv", 5 },
              { 7, "out", 8, "in1", 6 },
              { 8, "l", 9, "l", 0 },
              { 8, "r", 9, "r", 1 },
              { 9, "l", 10, "l", 2 },
              { 9, "r", 10, "r", 3 },
              { 10, "l", 0, "l", 4 },
              { 10, "r", 0, "r", 5 },
          } },
        { 2,
          {
              { "seq",
                0,
                0,
                { { "div", 3.0f },
                  { "gatelen", 0.4f },
                  { "step1", 0.0f },
                  { "step2", 12.0f },
                  { "step3", 3.0f },
                  { "step4", 7.0f },
                  { "step5", 0.0f },
                  { "step6", 10.0f },
                  { "step7", 7.0f },
                  { "step8", 15.0f },
                  { "gate4", 0.0f } } },
              { "quant", 0, 450, { { "scale", 2.0f }, { "root", 9.0f } } },
              { "vco", 1, 0, { { "oct", -1.0f } } },
              { "ladder", 1, 225, { { "cutoff", 350.0f }, { "reso", 0.55f }, { "cvdepth", 0.55f }, { "drive", 0.35f } } },
              { "adsr", 1, 405, { { "a", 0.002f }, { "d", 0.22f }, { "s", 0.0f }, { "r", 0.15f } } },
              { "adsr", 1, 585, { { "a", 0.002f }, { "d", 0.25f }, { "s", 0.3f }, { "r", 0.12f } } },
              { "vca", 1, 765, {} },
              { "delay", 0, 570, { { "sync", 5.0f }, { "pingpong", 1.0f }, { "mix", 0.3f }, { "feedback", 0.45f } } },
              { "reverb", 0, 750, { { "mix", 0.2f }, { "size", 0.55f } } },
          },
          {
              { 1, "voct", 2, "in", 0 },
              { 2, "out", 3, "voct", 1 },
              { 3, "saw", 4, "in", 2 },
              { 1, "gate", 5, "gate", 3 },
              { 1, "gate", 6, "gate", 4 },
              { 5, "env", 4, "cutoff", 5 },
              { 4, "lp24", 7, "in", 6 },
              { 6, "env", 7, "cv", 0 },
              { 7, "out", 8, "l", 1 },
              { 8, "l", 9, "l", 2 },
              { 8, "r", 9, "r", 3 },
              { 9, "l", 0, "l", 4 },
              { 9, "r", 0, "r", 5 },
          } },
        { 3,
          {
              { "string", 0, 0, { { "decay", 4.0f }, { "bright", 0.55f } } },
              { "eq", 0, 135, { { "low", 2.0f }, { "high", 3.0f } } },
              { "chorus", 0, 270, { { "mix", 0.4f } } },
              { "reverb", 0, 405, { { "mix", 0.35f }, { "size", 0.8f } } },
              { "scope", 1, 0, {} },
          },
          {
              { 1, "out", 2, "in", 0 },
              { 2, "out", 3, "l", 1 },
              { 3, "l", 4, "l", 2 },
              { 3, "r", 4, "r", 3 },
              { 1, "out", 5, "a", 4 },
              { 4, "l", 0, "l", 5 },
              { 4, "r", 0, "r", 6 },
          } },
        { 4,
          {
              { "arp", 0, 0, { { "octaves", 2.0f }, { "div", 3.0f }, { "gatelen", 0.6f } } },
              { "vco", 0, 180, { { "form", 2.6f } } },
              { "vcf", 0, 405, { { "cutoff", 1500.0f }, { "reso", 0.45f }, { "cvdepth", 0.6f } } },
              { "lfo", 0, 585, { { "sync", 3.0f } } },
              { "adsr", 1, 0, { { "a", 0.002f }, { "d", 0.18f }, { "s", 0.2f }, { "r", 0.2f } } },
              { "vca", 1, 180, {} },
              { "delay", 1, 285, { { "sync", 5.0f }, { "pingpong", 1.0f }, { "mix", 0.35f }, { "feedback", 0.5f } } },
              { "reverb", 1, 465, { { "mix", 0.3f } } },
          },
          {
              { 1, "voct", 2, "voct", 0 },
              { 2, "out", 3, "in", 1 },
              { 4, "tri", 3, "cutoff", 2 },
              { 3, "lp", 6, "in", 3 },
              { 1, "gate", 5, "gate", 4 },
              { 5, "env", 6, "cv", 5 },
              { 6, "out", 7, "l", 6 },
              { 7, "l", 8, "l", 0 },
              { 7, "r", 8, "r", 1 },
              { 8, "l", 0, "l", 2 },
              { 8, "r", 0, "r", 3 },
          } },
        { 5,
          {
              { "vco", 0, 0, { { "form", 0.0f } } },
              { "vco", 0, 225, { { "form", 0.0f }, { "oct", 1.0f }, { "tune", 4.0f } } },
              { "ring", 0, 450, { { "mix", 0.7f } } },
              { "adsr", 1, 0, { { "a", 0.001f }, { "d", 2.0f }, { "s", 0.0f }, { "r", 1.5f } } },
              { "vca", 1, 180, { { "curve", 1.0f } } },
              { "mixer", 1, 285, {} },
              { "reverb", 1, 465, { { "mix", 0.4f }, { "size", 0.85f } } },
          },
          {
              { 1, "sin", 3, "a", 0 },
              { 2, "sin", 3, "b", 1 },
              { 3, "out", 5, "in", 2 },
              { 4, "env", 5, "cv", 3 },
              { 5, "out", 6, "in1", 4 },
              { 6, "l", 7, "l", 5 },
              { 6, "r", 7, "r", 6 },
              { 7, "l", 0, "l", 0 },
              { 7, "r", 0, "r", 1 },
          } },
    };
    return t;
}

// The record a table describes, module ids 1, 2, 3, … in table order.
PatchData published(const TemplateTable& t)
{
    PatchData p;
    // Ids start at 1 because 0 belongs to the output module that a loaded engine always holds, as
    // EmptyAndUnknownIndicesGiveAnEmptyPatch shows.
    int id = 1;
    for (const ModuleRow& m : t.modules)
        p.modules.push_back({ id++, m.type, m.x, m.row, m.params });
    p.cables = t.cables;
    return p;
}

// The module's x follows from the widths of the registered types before it
// in its row, so it can be checked once all of those types exist.
bool rowPrefixRegistered(const TemplateTable& t, size_t index)
{
    // Only modules at or before index in the same row matter. For template 1's vcf (index 3, row
    // 0), both vcos, the xfade and the vcf itself must all be registered.
    for (size_t i = 0; i <= index; ++i)
        if (t.modules[i].row == t.modules[index].row && ! lwtest::registered(t.modules[i].type))
            return false;
    return true;
}
} // namespace

TEST(Templates, NamesInMenuOrder)
{
    const std::vector<std::string> expected { "Leeres Rack", "Grundpatch: Subtraktiv", "Sequenzer-Groove", "Gezupfte Harfe", "Arpeggio",
                                              "Glocken" };
    EXPECT_EQ(templateNames(), expected);
    // Both calls return the same address, so templateNames hands out a reference to one stored
    // list instead of building a new one each time.
    EXPECT_EQ(&templateNames(), &templateNames());
}

TEST(Templates, EmptyAndUnknownIndicesGiveAnEmptyPatch)
{
    // Index 0 is the first menu entry, and -1, 6 and 1000 all lie outside the six names. Every one
    // of them yields a patch with no modules and no cables.
    for (int index : { 0, -1, 6, 1000 })
    {
        const PatchData p = buildTemplate(index);
        EXPECT_TRUE(p.modules.empty()) << index;
        EXPECT_TRUE(p.cables.empty()) << index;
    }
    // Even an empty patch loads with the output module as id 0, and the next id handed out is 1.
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
            // A module's x is compared only when every type up to it in its row is registered.
            // Otherwise the widths behind its position are not all known.
            if (rowPrefixRegistered(t, i))
            {
                EXPECT_EQ(p.modules[i].x, t.modules[i].x) << "module " << i + 1;
            }
        }
        ASSERT_EQ(p.cables.size(), t.cables.size());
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
        // Building the same template a second time gives an identical patch.
        lwtest::expectSamePatch(p, buildTemplate(t.index));
    }
}

TEST(Templates, ParameterEntriesKeepTheirOrderAndValues)
{
    const PatchData groove = buildTemplate(2);
    const auto& seq = groove.modules[0].params;
    // Eleven entries: div, gatelen, step1 to step8, then gate4.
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
    // The three entries are form, oct and tune, in that order, with no fine.
    ASSERT_EQ(bells.modules[1].params.size(), 3u);
    EXPECT_EQ(bells.modules[1].params[2].id, "tune");
    EXPECT_EQ(bells.modules[1].params[2].value, 4.0f);
}

TEST(Templates, BuilderLinesModulesUpPerRowAndCyclesColours)
{
    PatchBuilder b;
    // Unknown types are still added and numbered 1, 2, 3 in call order.
    EXPECT_EQ(b.addModule("no-such-type", 0, {}), 1);
    EXPECT_EQ(b.addModule("no-such-type", 0, {}), 2);
    EXPECT_EQ(b.addModule("no-such-type", 3, {}), 3);
    EXPECT_EQ(b.patch.modules[1].x, 120); // unknown types count 8 grid units
    // A module that starts a new row is placed at x 0, whatever the other rows hold.
    EXPECT_EQ(b.patch.modules[2].x, 0);
    EXPECT_EQ(b.patch.modules[2].row, 3);
    // Nine cables plus the stereo pair make 11. The colours are the index mod 7, so cable 6 gets
    // 6, cable 7 gets 0 and cable 10 gets 3.
    for (int i = 0; i < 9; ++i)
        b.addCable(1, "out", 2, "in");
    // Adds two cables from module 2, port l to port l and port r to port r of module 0. The r
    // cable is the last one added.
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
    // Starts at 1 to skip the empty rack and covers every named template after it.
    for (int index = 1; index < static_cast<int>(templateNames().size()); ++index)
    {
        SCOPED_TRACE("template " + std::to_string(index));
        const PatchData p = buildTemplate(index);
        lw::Engine engine;
        engine.loadPatch(p);

        // Module 0 is seeded as "output" so that cables ending in the output module resolve to a
        // type.
        std::map<int, std::string> typeOf { { 0, "output" } };
        size_t expectedModules = 1;
        int maxId = 0;
        for (const ModuleState& m : p.modules)
        {
            typeOf[m.id] = m.type;
            const lw::ModuleSpec* spec = lw::findSpec(m.type);
            // The engine skips types that are not registered, so they add nothing to the expected
            // module count or to maxId.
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
        // The engine's next id is one past the largest id it actually loaded.
        EXPECT_EQ(engine.nextModuleId(), maxId + 1);

        size_t expectedCables = 0;
        for (const CableState& c : p.cables)
        {
            // A cable is expected only if both of its ends are registered types; all other cables
            // are dropped by the load.
            if (! lwtest::registered(typeOf[c.from]) || ! lwtest::registered(typeOf[c.to]))
                continue;
            ++expectedCables;
            const lw::Module* from = engine.findModule(c.from);
            const lw::Module* to = engine.findModule(c.to);
            bool found = false;
            // The engine stores ports as indices into the spec, so each index is turned back into
            // a port id and compared by name. The colour must match as well.
            for (const lw::Cable& k : engine.getCables())
                found = found
                        || (k.fromModule == c.from && k.toModule == c.to
                            && from->spec->outputs[static_cast<size_t>(k.fromPort)].id == c.fromPort
                            && to->spec->inputs[static_cast<size_t>(k.toPort)].id == c.toPort && k.colour == c.colour);
            EXPECT_TRUE(found) << c.from << "." << c.fromPort << " -> " << c.to << "." << c.toPort;
        }
        // Equal counts mean that, besides every expected cable being found, the engine holds no
        // extra ones.
        EXPECT_EQ(engine.getCables().size(), expectedCables);
    }
}

TEST(Templates, EveryEntryExactlyAsPublished)
{
    for (const TemplateTable& t : tables())
    {
        SCOPED_TRACE("template " + std::to_string(t.index));
        // Unlike the checks above, every field must match, including x positions that depend on
        // unregistered types.
        lwtest::expectSamePatch(buildTemplate(t.index), published(t));
    }
}

// After loading, each tabled parameter holds its value bit for bit and every
// parameter the table leaves out holds its default.
TEST(Templates, LoadedModulesHoldTheTabledValuesAndDefaultsElsewhere)
{
    for (const TemplateTable& t : tables())
    {
        SCOPED_TRACE("template " + std::to_string(t.index));
        lw::Engine engine;
        engine.loadPatch(buildTemplate(t.index));
        for (size_t m = 0; m < t.modules.size(); ++m)
        {
            const ModuleRow& row = t.modules[m];
            // The table's m-th module is loaded under id m + 1, the same numbering that
            // published() uses.
            const lw::Module* loaded = engine.findModule(static_cast<int>(m) + 1);
            ASSERT_NE(loaded, nullptr) << row.type;
            ASSERT_EQ(loaded->spec->id, row.type);
            for (const ParamState& ps : row.params)
                EXPECT_GE(loaded->paramIndex(ps.id), 0) << row.type << " has no parameter " << ps.id;
            for (size_t i = 0; i < loaded->spec->params.size(); ++i)
            {
                const lw::ParamSpec& spec = loaded->spec->params[i];
                // Each parameter starts from its spec default, and a table entry with the same id
                // replaces that value.
                float expected = spec.defaultValue;
                for (const ParamState& ps : row.params)
                    if (ps.id == spec.id)
                        expected = ps.value;
                EXPECT_TRUE(lwtest::sameFloat(loaded->param(static_cast<int>(i)), expected))
                    << "module " << m + 1 << " " << row.type << "." << spec.id << ": " << loaded->param(static_cast<int>(i)) << " vs "
                    << expected;
            }
        }
    }
}

// The bell's second oscillator stores "tune" 4 and no "fine": the load derives
// "fine" from the fractional part of "tune", which for a whole number is 0.
TEST(Templates, BellTuneWithoutFineLeavesFineAtZero)
{
    const auto loadedTuning = [](float tune)
    {
        PatchData bells = buildTemplate(5);
        // Module 2 of the bell template is the second oscillator; only its tune entry is changed
        // before the load.
        ModuleState& osc = bells.modules[1];
        EXPECT_EQ(osc.type, "vco");
        for (const ParamState& ps : osc.params)
            EXPECT_NE(ps.id, "fine");
        for (ParamState& ps : osc.params)
            if (ps.id == "tune")
                ps.value = tune;
        lw::Engine engine;
        engine.loadPatch(bells);
        const lw::Module* m = engine.findModule(2);
        // Both values are read back through paramIndex by name, so the result does not depend on
        // where tune and fine sit in the spec.
        return std::make_pair(m->param(m->paramIndex("tune")), m->param(m->paramIndex("fine")));
    };
    const auto [tune, fine] = loadedTuning(4.0f);
    EXPECT_EQ(tune, 4.0f);
    // A whole-number tune of 4 has no fractional part, so fine stays at 0.
    EXPECT_EQ(fine, 0.0f);
    // The same entry with a fractional tune shows the derivation is at work.
    EXPECT_NEAR(loadedTuning(4.25f).second, 25.0f, 1.0e-3f);
}
