#pragma once

// How a module type describes itself: every class declares its named
// parameter, input and output ids (and meter ids when it has meters) and a
// static record() that starts from moduleRecord<Class> and gives each
// parameter and jack together with its id, so a list binds to the ids by name
// and never by the order it was written in.

#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace lw
{
// A new module of class T: the body of every type's named factory and of its
// record's factory.
template <class T>
std::unique_ptr<Module> makeModule()
{
    return std::make_unique<T>();
}

// How many meters a module of class T publishes: its metersLen, or none.
template <class T, class = void>
struct MeterCountOf : std::integral_constant<int, 0>
{
};

template <class T>
struct MeterCountOf<T, std::void_t<decltype(T::metersLen)>> : std::integral_constant<int, T::metersLen>
{
};

// Throws std::logic_error naming the record and its fault. A bad record is a
// fault in the code, so the registry's first build stops at it.
[[noreturn]] void refuseRecord(const std::string& type, const std::string& fault);

// A parameter or jack that shows a meter the type does not have is refused.
void checkMeterIndices(const ModuleSpec& spec);

// Items given with their slots, put in slot order; every slot from 0 to
// count - 1 must be given exactly once.
template <class Item>
std::vector<Item> inSlotOrder(const std::vector<std::pair<int, Item>>& given, int count, const std::string& type, const char* list)
{
    std::vector<Item> items(static_cast<size_t>(count));
    std::vector<bool> filled(static_cast<size_t>(count), false);
    for (const auto& [slot, item] : given)
    {
        if (slot < 0 || slot >= count)
            refuseRecord(type, std::string(list) + " slot " + std::to_string(slot) + " is outside 0 to " + std::to_string(count - 1));
        if (filled[static_cast<size_t>(slot)])
            refuseRecord(type, std::string(list) + " slot " + std::to_string(slot) + " is given twice");
        filled[static_cast<size_t>(slot)] = true;
        items[static_cast<size_t>(slot)] = item;
    }
    for (int slot = 0; slot < count; ++slot)
        if (! filled[static_cast<size_t>(slot)])
            refuseRecord(type, std::string(list) + " slot " + std::to_string(slot) + " is missing");
    return items;
}

// The record of class T, built in named steps. It becomes a ModuleSpec only
// when every slot of T's ids is given once and every meter shown exists;
// otherwise the conversion refuses it.
template <class T>
class RecordBuilder
{
public:
    RecordBuilder(std::string id, std::string name, std::string description)
    {
        head.id = std::move(id);
        head.name = std::move(name);
        head.description = std::move(description);
        head.meterCount = MeterCountOf<T>::value;
        head.factory = makeModule<T>;
    }

    RecordBuilder& category(Category value)
    {
        head.category = value;
        return *this;
    }

    // In grid units.
    RecordBuilder& width(int units)
    {
        head.width = units;
        return *this;
    }

    // Controls per panel row; 0 (the default) lets the panel choose.
    RecordBuilder& columns(int perRow)
    {
        head.columns = perRow;
        return *this;
    }

    RecordBuilder& display(DisplayKind::Value kind, int height)
    {
        head.display = kind;
        head.displayHeight = height;
        return *this;
    }

    RecordBuilder& memoryNeed(MemoryNeed need)
    {
        head.memoryNeed = need;
        return *this;
    }

    RecordBuilder& param(typename T::ParamId slot, ParamSpec spec)
    {
        params.emplace_back(slot, std::move(spec));
        return *this;
    }

    RecordBuilder& input(typename T::InputId slot, PortSpec spec)
    {
        inputs.emplace_back(slot, std::move(spec));
        return *this;
    }

    RecordBuilder& output(typename T::OutputId slot, PortSpec spec)
    {
        outputs.emplace_back(slot, std::move(spec));
        return *this;
    }

    operator ModuleSpec() const
    {
        ModuleSpec spec = head;
        spec.params = inSlotOrder(params, T::paramsLen, head.id, "parameter");
        spec.inputs = inSlotOrder(inputs, T::inputsLen, head.id, "input");
        spec.outputs = inSlotOrder(outputs, T::outputsLen, head.id, "output");
        checkMeterIndices(spec);
        return spec;
    }

private:
    ModuleSpec head;
    std::vector<std::pair<int, ParamSpec>> params;
    std::vector<std::pair<int, PortSpec>> inputs, outputs;
};

template <class T>
RecordBuilder<T> moduleRecord(std::string id, std::string name, std::string description)
{
    return RecordBuilder<T>(std::move(id), std::move(name), std::move(description));
}
} // namespace lw
