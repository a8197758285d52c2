#pragma once

// Module type records as table rows, and the checks that hold the registry to
// them: the ids, German texts, ranges and jacks that patches, templates and
// panels depend on.

#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace lwtest
{
struct ParamRow
{
    const char* id;
    const char* name;
    float min, max, defaultValue, centre;
    int unit, control;
    bool stepped;
    int meter;
    std::vector<std::string> choices;
    const char* description;
    int macro = -1;
};

struct PortRow
{
    const char* id;
    const char* name;
    const char* description;
    int meter;
};

// The class a type's factory makes, its named factory, and how many
// parameters, inputs and outputs it names: a record whose lists no longer
// match those names would silently swap two controls or jacks.
struct ClassRow
{
    size_t params, inputs, outputs;
    bool (*madeByFactory)(const lw::Module&);
    std::unique_ptr<lw::Module> (*namedFactory)();
};

template <class T>
bool isA(const lw::Module& m)
{
    return typeid(m) == typeid(T);
}

template <class T>
ClassRow classOf(std::unique_ptr<lw::Module> (*namedFactory)())
{
    return { T::paramsLen, T::inputsLen, T::outputsLen, isA<T>, namedFactory };
}

struct TypeRow
{
    ClassRow named;
    const char* id;
    const char* name;
    const char* description;
    int category, width, columns, display, displayHeight, meterCount;
    std::vector<ParamRow> params;
    std::vector<PortRow> inputs, outputs;
};

constexpr int knob = lw::ControlKind::knob;
constexpr int small = lw::ControlKind::smallKnob;
constexpr int choice = lw::ControlKind::choice;
constexpr int fader = lw::ControlKind::fader;

inline void expectPorts(const std::vector<lw::PortSpec>& actual, const std::vector<PortRow>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(::testing::Message() << what << " " << i << " " << expected[i].id);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].description, expected[i].description);
        EXPECT_EQ(actual[i].meter, expected[i].meter);
    }
}

inline void expectParams(const std::vector<lw::ParamSpec>& actual, const std::vector<ParamRow>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const lw::ParamSpec& p = actual[i];
        const ParamRow& e = expected[i];
        SCOPED_TRACE(::testing::Message() << "param " << i << " " << e.id);
        EXPECT_EQ(p.id, e.id);
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.min, e.min);
        EXPECT_EQ(p.max, e.max);
        EXPECT_EQ(p.defaultValue, e.defaultValue);
        EXPECT_EQ(p.centre, e.centre);
        EXPECT_EQ(p.unit, e.unit);
        EXPECT_EQ(p.control, e.control);
        EXPECT_EQ(p.stepped, e.stepped);
        EXPECT_EQ(p.meter, e.meter);
        EXPECT_EQ(p.choices, e.choices);
        EXPECT_EQ(p.description, e.description);
        EXPECT_EQ(p.macro, e.macro);
    }
}

// The record says what its row says, and its factory makes the class that
// names its lists, which then binds to the record.
inline void expectRecord(const lw::ModuleSpec& spec, const TypeRow& row)
{
    EXPECT_EQ(spec.id, row.id);
    EXPECT_EQ(spec.name, row.name);
    EXPECT_EQ(spec.description, row.description);
    EXPECT_EQ(spec.category, row.category);
    EXPECT_EQ(spec.width, row.width);
    EXPECT_EQ(spec.columns, row.columns);
    EXPECT_EQ(spec.display, row.display);
    EXPECT_EQ(spec.displayHeight, row.displayHeight);
    EXPECT_EQ(spec.meterCount, row.meterCount);
    expectParams(spec.params, row.params);
    expectPorts(spec.inputs, row.inputs, "input");
    expectPorts(spec.outputs, row.outputs, "output");

    EXPECT_EQ(row.named.params, spec.params.size());
    EXPECT_EQ(row.named.inputs, spec.inputs.size());
    EXPECT_EQ(row.named.outputs, spec.outputs.size());
    ASSERT_TRUE(static_cast<bool>(spec.factory));
    auto module = spec.factory();
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(row.named.madeByFactory(*module));
    const auto named = row.named.namedFactory();
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(row.named.madeByFactory(*named));
    module->init(spec, 3);
    EXPECT_EQ(module->paramCount, static_cast<int>(spec.params.size()));
    EXPECT_EQ(module->meterCount, std::max(1, spec.meterCount));
    EXPECT_EQ(module->inputs.size(), spec.inputs.size());
    EXPECT_EQ(module->outputs.size(), spec.outputs.size());
    EXPECT_EQ(module->width(), spec.width);
}

inline std::vector<std::string> idsOf(const std::vector<lw::ModuleSpec>& specs)
{
    std::vector<std::string> ids;
    for (const lw::ModuleSpec& spec : specs)
        ids.push_back(spec.id);
    return ids;
}

// A category builder appends exactly the table's types, in the table's order,
// and the registry holds each of them as its row says.
inline void expectBuilder(void (*builder)(std::vector<lw::ModuleSpec>&), const std::vector<TypeRow>& rows)
{
    std::vector<lw::ModuleSpec> built;
    builder(built);
    std::vector<std::string> expectedIds;
    for (const TypeRow& row : rows)
        expectedIds.push_back(row.id);
    EXPECT_EQ(idsOf(built), expectedIds);
    for (const TypeRow& row : rows)
    {
        SCOPED_TRACE(row.id);
        const lw::ModuleSpec* spec = lw::findSpec(row.id);
        ASSERT_NE(spec, nullptr);
        expectRecord(*spec, row);
    }
}
} // namespace lwtest
