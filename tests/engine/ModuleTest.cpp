/*
 * Exercises the module base class and the shared rules in ModuleRules: init from a spec, parameter
 * clamping, rounding and NaN handling, lookup by name, how inputs are read across voices, keyboard
 * fallbacks, gate hysteresis, one-pole smoothing and the xorshift generator. Probe is a concrete
 * module with an empty process, so only base behaviour runs. probeSpec gives most tests the same
 * three parameters, one input and two outputs. Each test calls init before touching parameters or
 * ports, and keeps the spec alive as long as the module, since init stores the spec's address.
 */
#include "engine/Module.h"
#include "engine/ModuleRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Concrete module whose process does nothing, so the tests see only what the base class does.
class Probe : public lw::Module
{
public:
    void process(const lw::ProcessContext&) override {}
};

// Parameter 0 is stepped from -10 to 10 with default 1. Parameter 1 is continuous from 0 to 1 with
// default 0.25. Parameter 2 is a choice of four entries, so its range is 0 to 3, and it starts at
// entry 2.
lw::ModuleSpec probeSpec()
{
    lw::ModuleSpec spec;
    spec.id = "probe";
    spec.params = {
        lw::ParamSpec("steps", "Stufen", -10.0f, 10.0f, 1.0f, lw::Unit::octaves),
        lw::ParamSpec("level", "Pegel", 0.0f, 1.0f, 0.25f, lw::Unit::percent),
        lw::ParamSpec::choice("mode", "Modus", { "a", "b", "c", "d" }, 2),
    };
    spec.inputs = { lw::PortSpec("in", "Ein") };
    spec.outputs = { lw::PortSpec("out", "Aus"), lw::PortSpec("inv", "Inv") };
    return spec;
}

TEST(Module, InitSizesPortsParametersAndMeters)
{
    const lw::ModuleSpec spec = probeSpec();
    Probe m;
    m.init(spec, 7);
    EXPECT_EQ(m.spec, &spec);
    EXPECT_EQ(m.id, 7);
    EXPECT_EQ(m.paramCount, 3);
    EXPECT_FLOAT_EQ(m.param(0), 1.0f);
    EXPECT_FLOAT_EQ(m.param(1), 0.25f);
    EXPECT_FLOAT_EQ(m.param(2), 2.0f);
    EXPECT_EQ(m.meterCount, 1); // a spec without meters still gets meter 0
    EXPECT_FLOAT_EQ(m.meter(0), 0.0f);
    ASSERT_EQ(m.inputs.size(), 1u);
    // Inputs start unpatched as null pointers, and outputs start with one voice.
    EXPECT_EQ(m.inputs[0], nullptr);
    ASSERT_EQ(m.outputs.size(), 2u);
    EXPECT_EQ(m.outputs[1].voices, 1);
    EXPECT_FLOAT_EQ(m.sampleRate, 48000.0f);
}

// Even an empty spec yields meter 0, so meter(0) can be read here too.
TEST(Module, InitWithoutParametersLeavesCountZero)
{
    lw::ModuleSpec spec;
    Probe m;
    m.init(spec, 1);
    EXPECT_EQ(m.paramCount, 0);
    EXPECT_EQ(m.meterCount, 1);
}

struct SetParamCase
{
    int index;
    float value;
    float stored;
};

TEST(Module, SetParamClampsRoundsAndReturnsStoredValue)
{
    const lw::ModuleSpec spec = probeSpec();
    Probe m;
    m.init(spec, 1);
    const float inf = std::numeric_limits<float>::infinity();
    // Parameter 0 is stepped, so 2.5 goes to 3, -2.5 to -3 and 2.4 to 2, while 99 and +inf stop at
    // the maximum 10. Parameter 1 is continuous: 0.3 stays, 1.7 stops at 1, and -0.2 and -inf stop
    // at 0. On the choice, 1.5 goes to 2 and -1 to 0. 3.6 must end at 3, so rounding never carries
    // a value past the maximum.
    const SetParamCase cases[] = {
        { 0, 2.5f, 3.0f },  { 0, -2.5f, -3.0f }, { 0, 2.4f, 2.0f }, { 0, 99.0f, 10.0f }, { 0, inf, 10.0f }, { 1, 1.7f, 1.0f },
        { 1, -0.2f, 0.0f }, { 1, 0.3f, 0.3f },   { 1, -inf, 0.0f }, { 2, 3.6f, 3.0f },   { 2, 1.5f, 2.0f }, { 2, -1.0f, 0.0f },
    };
    for (const SetParamCase& c : cases)
    {
        EXPECT_FLOAT_EQ(m.setParam(c.index, c.value), c.stored) << "index " << c.index << " value " << c.value;
        EXPECT_FLOAT_EQ(m.param(c.index), c.stored);
    }
}

TEST(Module, SetParamWithNaNStoresTheDefault)
{
    const lw::ModuleSpec spec = probeSpec();
    Probe m;
    m.init(spec, 1);
    m.setParam(1, 0.9f);
    // NaN is neither kept nor clamped. It is replaced by the default 0.25, which discards the 0.9
    // set before.
    EXPECT_FLOAT_EQ(m.setParam(1, std::numeric_limits<float>::quiet_NaN()), 0.25f);
    EXPECT_FLOAT_EQ(m.param(1), 0.25f);
    EXPECT_FLOAT_EQ(m.setParam(0, std::nanf("")), 1.0f);
}

// paramIndex matches ids exactly, case included, and gives -1 for any id it does not find, the
// empty one too.
TEST(Module, ParamIndexIsExactAndCaseSensitive)
{
    const lw::ModuleSpec spec = probeSpec();
    Probe m;
    m.init(spec, 1);
    EXPECT_EQ(m.paramIndex("level"), 1);
    EXPECT_EQ(m.paramIndex("Level"), -1);
    EXPECT_EQ(m.paramIndex(""), -1);
}

// A one-voice signal is read by every voice. A wider signal gives zero to voices past its count,
// and a null input reads zero. voiceCount gives 1 for mono plus an unpatched input, and 3 once a
// three-voice signal joins.
TEST(ModuleRules, ReadInputFollowsTheOneVoiceRule)
{
    lw::Signal mono;
    mono.voices = 1;
    mono.data[0][3] = 2.0f;
    lw::Signal three;
    three.voices = 3;
    // All eight rows get data, so the zeros past voice 3 prove that readInput honours voices
    // rather than what the buffer holds.
    for (int v = 0; v < 8; ++v)
        three.data[v][3] = static_cast<float>(v + 1);

    for (int v = 0; v < 8; ++v)
    {
        EXPECT_FLOAT_EQ(lw::readInput(&mono, v, 3), 2.0f) << v;
        EXPECT_FLOAT_EQ(lw::readInput(&three, v, 3), v < 3 ? static_cast<float>(v + 1) : 0.0f) << v;
        EXPECT_FLOAT_EQ(lw::readInput(nullptr, v, 3), 0.0f);
    }
    EXPECT_EQ(lw::voiceCount({ &mono, nullptr }), 1);
    EXPECT_EQ(lw::voiceCount({ &mono, &three }), 3);
}

// While input 0 is unpatched, pitchInput and gateOrKeyboard return the context's keyboard signals,
// and patchedInput gives null. Once a cable is set, both return the cable.
TEST(ModuleRules, KeyboardFallbacksOnlyForUnpatchedInputs)
{
    const lw::ModuleSpec spec = probeSpec();
    Probe m;
    m.init(spec, 1);
    lw::Signal keyPitch, keyGate, cable;
    lw::ProcessContext context;
    context.pitch = &keyPitch;
    context.gate = &keyGate;
    EXPECT_EQ(lw::pitchInput(m, 0, context), &keyPitch);
    EXPECT_EQ(lw::gateOrKeyboard(m, 0, context), &keyGate);
    EXPECT_EQ(lw::patchedInput(m, 0), nullptr);
    m.inputs[0] = &cable;
    EXPECT_EQ(lw::pitchInput(m, 0, context), &cable);
    EXPECT_EQ(lw::gateOrKeyboard(m, 0, context), &cable);
}

TEST(ModuleRules, GateDetectorHasHysteresis)
{
    struct Step
    {
        float input;
        bool on;
        bool edge;
    };
    // The gate turns on only at 1.0, since 0.99 is not enough. It holds down to 0.51 and drops at
    // 0.5, and 0.7 then does not reopen it. update returns true only on the step from off to on.
    const Step steps[] = {
        { 0.99f, false, false }, { 1.0f, true, true },   { 0.7f, true, false }, { 0.51f, true, false },
        { 0.5f, false, false },  { 0.7f, false, false }, { 10.0f, true, true }, { 10.0f, true, false },
    };
    lw::GateDetector gate;
    for (const Step& s : steps)
    {
        EXPECT_EQ(gate.update(s.input), s.edge) << s.input;
        EXPECT_EQ(gate.on, s.on) << s.input;
    }
}

// timeToTau makes the given time the 99 percent point. 0.1 s is 4800 steps at 48 kHz, and those
// steps must move 0 to 0.99 towards 1. A zero or negative tau gives coefficient 1.
TEST(ModuleRules, OnePoleCoversNinetyNinePercentInTheGivenTime)
{
    const float fs = 48000.0f;
    const float c = lw::onePoleCoefficient(lw::timeToTau(0.1f), fs);
    float y = 0.0f;
    for (int i = 0; i < 4800; ++i)
        y = lw::smoothTowards(y, 1.0f, c);
    EXPECT_NEAR(y, 0.99f, 0.001f);
    EXPECT_FLOAT_EQ(lw::onePoleCoefficient(0.0f, fs), 1.0f);
    EXPECT_FLOAT_EQ(lw::onePoleCoefficient(-1.0f, fs), 1.0f);
}

TEST(ModuleRules, XorshiftMatchesTheReferenceSequenceAndRange)
{
    lw::Xorshift rng;
    // First states of the 13/17/5 xorshift from 0x12345678.
    uint32_t s = 0x12345678u;
    for (int i = 0; i < 1000; ++i)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // next() is checked on a copy, so rng itself advances only once per pass, through
        // nextBipolar, and stays in step with s.
        lw::Xorshift copy = rng;
        EXPECT_EQ(copy.next(), s);
        const float v = rng.nextBipolar();
        ASSERT_GE(v, -1.0f);
        ASSERT_LT(v, 1.0f);
        // The top 24 bits (s >> 8) divided by 2^24 give a value in [0, 1), which is then doubled
        // and shifted into [-1, 1).
        EXPECT_FLOAT_EQ(v, static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f);
    }
}
} // namespace
