// Every registered module type against hostile inputs: no crash, outputs finite
// again soon after the inputs are, meters always finite, no subnormals, no
// allocation while rendering.

#include "engine/BlockContext.h"
#include "engine/Denormals.h"
#include "engine/Engine.h"
#include "engine/ModuleRules.h"
#include "tests/kit/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// Seven times the smallest subnormal is still far below the smallest normal float, so the value
// stays subnormal.
constexpr float subnormal = std::numeric_limits<float>::denorm_min() * 7.0f;

// finite marks the values for which outputs must stay finite even during the hostile phase.
struct InputCase
{
    const char* name;
    float value;
    bool finite;
};

// The cases run in this order on one module, so each case starts from the state the previous
// case's recovery left.
const InputCase inputCases[] = {
    { "0 V", 0.0f, true },
    { "+5 V", 5.0f, true },
    { "-5 V", -5.0f, true },
    { "10 V gate", 10.0f, true },
    { "+100 V", 100.0f, true },
    { "-100 V", -100.0f, true },
    { "NaN", nan, false },
    { "+Inf", inf, false },
    { "-Inf", -inf, false },
    { "subnormal", subnormal, true },
    { "-subnormal", -subnormal, true },
};

enum class ParamSet
{
    minimum,
    maximum,
    random
};

void setParams(lw::Module& m, ParamSet set, lw::Xorshift& rng)
{
    for (int i = 0; i < m.paramCount; ++i)
    {
        const lw::ParamSpec& p = m.spec->params[static_cast<size_t>(i)];
        float value = p.defaultValue;
        if (set == ParamSet::minimum)
            value = p.min;
        else if (set == ParamSet::maximum)
            value = p.max;
        else
            value = p.min + (p.max - p.min) * (rng.nextBipolar() * 0.5f + 0.5f);
        m.setParam(i, value);
    }
}

// Fills every input with `value` (or a finite test signal when value is finite
// and `signal` is set) for one sub-block.
void fillInputs(std::vector<lw::Signal>& buffers, int voices, float value, long clock, bool signal)
{
    // The test signal follows the running clock, so it continues across sub-blocks. It is a square
    // of 5 for 40 samples and 0 for the next 40, plus a sine of amplitude 2 at 0.05 radians per
    // sample, so values lie between -2 and 7. Every buffer gets the same content.
    for (lw::Signal& b : buffers)
    {
        b.voices = voices;
        for (int v = 0; v < voices; ++v)
            for (int s = 0; s < lw::subBlockSize; ++s)
            {
                const long t = clock + s;
                b.data[v][s] = signal ? ((t / 40) % 2 == 0 ? 10.0f : 0.0f) * 0.5f + 2.0f * std::sin(0.05f * t) : value;
            }
    }
}

// Counts accumulate across all the blocks of one phase.
struct Check
{
    int nonFinite = 0;
    int subnormals = 0;
    int nonFiniteMeters = 0;
};

// Only the first numSamples of each voice are read, since a short sub-block leaves the rest from
// earlier blocks. A non-finite sample is never also counted as subnormal.
void inspectOutputs(const lw::Module& m, int numSamples, Check& check)
{
    for (const lw::Signal& out : m.outputs)
        for (int v = 0; v < out.voices; ++v)
            for (int s = 0; s < numSamples; ++s)
            {
                const float x = out.data[v][s];
                if (! std::isfinite(x))
                    ++check.nonFinite;
                else if (std::fpclassify(x) == FP_SUBNORMAL)
                    ++check.subnormals;
            }
    for (int i = 0; i < m.meterCount; ++i)
        if (! std::isfinite(m.meter(i)))
            ++check.nonFiniteMeters;
}

// Gives one test instance per registered id, and the ids also become the test names at the bottom.
std::vector<std::string> registeredTypes()
{
    std::vector<std::string> ids;
    for (const lw::ModuleSpec& spec : lw::registry())
        ids.push_back(spec.id);
    return ids;
}

class EveryModuleType : public ::testing::TestWithParam<std::string>
{
};

// Per type, 2 voice counts by 5 rates by 3 parameter sets by patched or not make 60 fresh modules.
// Each is run through all 11 input cases.
TEST_P(EveryModuleType, SurvivesHostileInputsWithoutAllocating)
{
    const lw::ModuleSpec* spec = lw::findSpec(GetParam());
    ASSERT_NE(spec, nullptr);
    lw::ScopedFlushDenormals flush;
    lw::Xorshift rng;

    // Rates far below any host's too: lines and tables sized from the rate
    // must still hold a whole sub-block.
    for (int voices : { 1, 8 })
        for (float rate : { 100.0f, 300.0f, 44100.0f, 48000.0f, 96000.0f })
            for (ParamSet set : { ParamSet::minimum, ParamSet::maximum, ParamSet::random })
                for (bool patched : { true, false })
                {
                    // A new module is made for each combination, so no state carries between
                    // combinations.
                    auto m = spec->factory();
                    m->init(*spec, 1);
                    m->prepare(rate);
                    setParams(*m, set, rng);

                    // Unpatched runs put the hostile values on the keyboard fallbacks.
                    std::vector<lw::Signal> inputBuffers(m->inputs.size());
                    // Patched inputs all read the local buffers; unpatched ones are null.
                    for (size_t i = 0; i < inputBuffers.size(); ++i)
                        m->inputs[i] = patched ? &inputBuffers[i] : nullptr;

                    // These are the keyboard rows handed to the context, and their voice count
                    // follows the run's.
                    lw::Signal pitch, gate, velocity, pressure, gateLevel;
                    for (lw::Signal* k : { &pitch, &gate, &velocity, &pressure, &gateLevel })
                        k->voices = voices;
                    // Three notes are held and the rest of the array is zero; heldNoteCount below
                    // limits reading to the three.
                    const int held[32] = { 60, 64, 67 };
                    const float macros[8] = { 0, 0.25f, 0.5f, 0.75f, 1, 1, 0, 0.5f };

                    lw::ProcessContext context = lw::blockContext(rate, voices, { &pitch, &gate, &velocity, &pressure, &gateLevel },
                                                                  lw::Transport { 120.0, true, true, 0.0 }, held, macros);
                    // Modules take their path for keyboard rows that may change within a sub-block.
                    context.keyRowsSteady = false;
                    context.heldNoteCount = 3;

                    // clock runs on through all input cases of this module, so the test signal and
                    // ppq never jump back.
                    long clock = 0;
                    // Summed over every block of every case and checked once after them.
                    int allocations = 0;
                    for (const InputCase& input : inputCases)
                    {
                        SCOPED_TRACE(::testing::Message()
                                     << spec->id << " voices " << voices << " rate " << rate << " params " << static_cast<int>(set)
                                     << (patched ? " patched" : " unpatched") << " input " << input.name);
                        // Hostile phase: the keyboard and every input carry the value.
                        for (lw::Signal* k : { &pitch, &gate, &velocity, &pressure, &gateLevel })
                            for (int v = 0; v < voices; ++v)
                                for (int s = 0; s < lw::subBlockSize; ++s)
                                    k->data[v][s] = input.value;
                        Check hostile;
                        // Six sub-blocks are rendered, the last only 7 samples long, to cover a
                        // partial sub-block.
                        for (int block = 0; block < 6; ++block)
                        {
                            fillInputs(inputBuffers, voices, input.value, clock, false);
                            context.numSamples = block == 5 ? 7 : lw::subBlockSize;
                            // ppq follows the sample clock, so tempo-synced modules see a moving
                            // transport.
                            context.ppq = clock * context.ppqPerSample;
                            {
                                // The counter spans only process, so the test's own filling and
                                // inspecting are not counted.
                                lwtest::CountAllocations counter;
                                m->process(context);
                                allocations += counter.count();
                            }
                            clock += context.numSamples;
                            inspectOutputs(*m, context.numSamples, hostile);
                        }
                        // NaN or infinity at the inputs may pass to the outputs while it lasts.
                        // Only finite inputs must keep the outputs finite.
                        if (input.finite)
                        {
                            EXPECT_EQ(hostile.nonFinite, 0) << "finite input gave non-finite output";
                        }
                        // Subnormals and bad meters fail for every input, NaN and infinity
                        // included.
                        EXPECT_EQ(hostile.subnormals, 0);
                        EXPECT_EQ(hostile.nonFiniteMeters, 0) << "a lamp or meter read NaN or infinity";

                        // Recovery phase: finite keyboard and inputs again.
                        for (int v = 0; v < voices; ++v)
                            for (int s = 0; s < lw::subBlockSize; ++s)
                            {
                                // The keyboard rows are finite again: each voice gets its own
                                // pitch, with the gate held high.
                                pitch.data[v][s] = 0.25f * v;
                                gate.data[v][s] = 10.0f;
                                velocity.data[v][s] = 8.0f;
                                pressure.data[v][s] = 2.0f;
                                gateLevel.data[v][s] = 1.0f;
                            }
                        Check recovered;
                        // The first 8 blocks are added to hostile, whose expectations already ran,
                        // so they go unchecked. The module has 8 sub-blocks to settle, and only
                        // the last 16 must be clean.
                        for (int block = 0; block < 24; ++block)
                        {
                            fillInputs(inputBuffers, voices, 0.0f, clock, true);
                            context.numSamples = lw::subBlockSize;
                            context.ppq = clock * context.ppqPerSample;
                            {
                                lwtest::CountAllocations counter;
                                m->process(context);
                                allocations += counter.count();
                            }
                            clock += context.numSamples;
                            Check& target = block < 8 ? hostile : recovered;
                            inspectOutputs(*m, context.numSamples, target);
                        }
                        EXPECT_EQ(recovered.nonFinite, 0) << "outputs stayed non-finite after finite input returned";
                        EXPECT_EQ(recovered.subnormals, 0);
                        EXPECT_EQ(recovered.nonFiniteMeters, 0);
                    }
                    // Checked once per module, after all eleven cases.
                    EXPECT_EQ(allocations, 0) << spec->id << " allocated inside process";
                }
}

TEST_P(EveryModuleType, RendersInsideEngineWithoutAllocating)
{
    // The engine holds exactly one output module: for that type it renders alone.
    const bool alone = GetParam() == "output";
    lw::ScopedFlushDenormals flush;
    for (float rate : { 44100.0f, 96000.0f })
        for (int voices : { 1, 8 })
        {
            lw::Engine engine;
            engine.prepare(rate);
            // Stored before the first process call, for the engine to pick up.
            engine.requestedVoices.store(voices);
            if (! alone)
            {
                // The module's first two outputs, where present, go to inputs 0 and 1 of module 0,
                // so its signal reaches the rendered channels.
                lw::Module* m = engine.addModule(GetParam(), 0, 0);
                ASSERT_NE(m, nullptr);
                for (size_t o = 0; o < m->outputs.size() && o < 2; ++o)
                    engine.connect(m->id, static_cast<int>(o), 0, static_cast<int>(o), 0);
            }

            // Large enough for the largest block size.
            std::vector<float> left(4096), right(4096);
            const lw::MidiEvent events[] = {
                { 0, 0x90, 60, 100 }, { 3, 0x90, 64, 90 },  { 40, 0xE0, 0, 96 },    { 100, 0xB0, 1, 64 },
                { 200, 0x80, 60, 0 }, { 300, 0x90, 60, 1 }, { 500, 0xB0, 64, 127 }, { 600, 0x80, 64, 0 },
            };
            lw::Transport transport;
            transport.playing = true;
            transport.ppqValid = true;
            // The same engine renders blocks of 1, 70, 512 and 4096 in turn, so its state carries
            // from one size into the next.
            for (int blockSize : { 1, 70, 512, 4096 })
            {
                int allocations = 0;
                {
                    lwtest::CountAllocations counter;
                    // All 8 events are passed only with the 4096-sample block; the smaller blocks
                    // render without any.
                    engine.process(left.data(), right.data(), blockSize, events, blockSize >= 4096 ? 8 : 0, transport);
                    allocations = counter.count();
                }
                EXPECT_EQ(allocations, 0) << GetParam() << " block " << blockSize;
                for (int s = 0; s < blockSize; ++s)
                {
                    // Both channels must be finite, but only the left is also held to a magnitude
                    // of 1.
                    ASSERT_TRUE(std::isfinite(left[static_cast<size_t>(s)]) && std::isfinite(right[static_cast<size_t>(s)]));
                    ASSERT_LE(std::abs(left[static_cast<size_t>(s)]), 1.0f);
                }
                // A block lasts blockSize / rate seconds at bpm / 60 quarter notes per second, so
                // ppq advances by their product.
                transport.ppq += blockSize * transport.bpm / 60.0 / rate;
            }
        }
}

// Test names are the module ids as they stand.
INSTANTIATE_TEST_SUITE_P(Registry, EveryModuleType, ::testing::ValuesIn(registeredTypes()),
                         [](const ::testing::TestParamInfo<std::string>& paramInfo) { return paramInfo.param; });
} // namespace
