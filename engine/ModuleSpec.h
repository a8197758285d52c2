#pragma once

#include "engine/dsp/NoteValues.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lw
{
class Module;

enum Category : int
{
    sources = 0,
    filters = 1,
    modulation = 2,
    sequencing = 3,
    effects = 4,
    utilities = 5,
    system = 6
};

// Enumerators convert to the int fields of the specs.
struct ControlKind
{
    enum Value : int
    {
        knob = 0,
        smallKnob = 1,
        choice = 2,
        fader = 3
    };
};

struct DisplayKind
{
    enum Value : int
    {
        none = 0,
        scope = 1,
        envelope = 2,
        wave = 3
    };
};

struct Unit
{
    enum Value : int
    {
        number = 0,
        percent = 1,
        hertz = 2,
        seconds = 3,
        decibels = 4,
        semitones = 5,
        octaves = 6,
        volts = 7,
        choice = 8,
        integer = 9,
        bpm = 10,
        ratio = 11,
        divider = 12,
        gain = 13,
        pan = 14,
        waveform = 15,
        cents = 16
    };
};

using ModuleFactory = std::function<std::unique_ptr<Module>()>;
// Bytes of delay memory a module of a type takes in prepare at a sample rate,
// worked out without allocating; infinite for a rate no line can serve.
using MemoryNeed = double (*)(float sampleRate);

struct ParamSpec
{
    std::string id;
    std::string name;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float centre = 0.0f;
    int unit = Unit::number;
    int control = ControlKind::knob;
    std::vector<std::string> choices;
    int meter = -1;
    int macro = -1;
    bool stepped = false;
    std::string description;

    ParamSpec() = default;
    ParamSpec(std::string id, std::string name, float min, float max, float defaultValue, int unit);

    static ParamSpec choice(std::string id, std::string name, std::vector<std::string> choices, int defaultIndex);

    ParamSpec withCentre(float value) const;
    ParamSpec withMeter(int index) const;
    ParamSpec withSmallKnob() const;
    ParamSpec withDescription(std::string text) const;
    ParamSpec withStepped() const;
};

struct PortSpec
{
    std::string id;
    std::string name;
    std::string description;
    int meter = -1;

    PortSpec() = default;
    PortSpec(std::string portId, std::string portName, std::string portDescription = {}, int meterIndex = -1)
        : id(std::move(portId)), name(std::move(portName)), description(std::move(portDescription)), meter(meterIndex)
    {
    }
};

// A type that gives no width is this many grid steps wide.
constexpr int defaultModuleWidth = 8;

struct ModuleSpec
{
    std::string id;
    std::string name;
    std::string description;
    int category = utilities;
    int width = defaultModuleWidth;
    int columns = 0;
    int display = DisplayKind::none;
    int displayHeight = 0;
    int meterCount = 0;
    std::vector<ParamSpec> params;
    std::vector<PortSpec> inputs;
    std::vector<PortSpec> outputs;
    ModuleFactory factory;
    // Null for a type without delay memory.
    MemoryNeed memoryNeed = nullptr;
};

// The one list of all module types, built on first use and read-only afterwards.
const std::vector<ModuleSpec>& registry();
const ModuleSpec* findSpec(const std::string& type);
const char* categoryName(int category);

// The six category builders, each appending its types in a fixed order.
void addSourceModules(std::vector<ModuleSpec>& list);
void addFilterModules(std::vector<ModuleSpec>& list);
void addModulationModules(std::vector<ModuleSpec>& list);
void addSequencingModules(std::vector<ModuleSpec>& list);
void addEffectModules(std::vector<ModuleSpec>& list);
void addUtilityModules(std::vector<ModuleSpec>& list);
} // namespace lw
