#pragma once

// How a module type describes itself: every class declares its named
// parameter, input and output ids and a static record() that starts from
// moduleRecord<Class>, so the header fields and the factory have one shape.

#include "engine/Module.h"
#include "engine/ModuleSpec.h"

#include <memory>
#include <string>

namespace lw
{
// A new module of class T: the body of every type's named factory and of its
// record's factory.
template <class T>
std::unique_ptr<Module> makeModule()
{
    return std::make_unique<T>();
}

// A record's header fields, in the order they are usually given.
struct RecordHead
{
    std::string id;
    std::string name;
    std::string description;
    int category = utilities;
    int width = 8;
    int columns = 0;
    int meterCount = 0;
    int display = DisplayKind::none;
    int displayHeight = 0;
};

// A record with its header fields and a factory that makes a T; the caller
// adds the parameters and ports in the order of T's ids.
template <class T>
ModuleSpec moduleRecord(const RecordHead& head)
{
    ModuleSpec spec;
    spec.id = head.id;
    spec.name = head.name;
    spec.description = head.description;
    spec.category = head.category;
    spec.width = head.width;
    spec.columns = head.columns;
    spec.display = head.display;
    spec.displayHeight = head.displayHeight;
    spec.meterCount = head.meterCount;
    spec.factory = makeModule<T>;
    return spec;
}
} // namespace lw
