// A cable from a module's output back to one of its own inputs reads the
// previous sub-block's output: every sample must be read before the module
// writes over it, whatever order the module works through voices and samples.

#include "engine/Module.h"
#include "engine/ModuleSpec.h"
#include "engine/Signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
struct SelfPatchCase
{
    const char* type;
    int loopOutput;
    int loopInput;
    int feedInput; // fed eight moving voices
    const char* param = nullptr;
    float value = 0.0f;
};

std::unique_ptr<lw::Module> makeModule(const SelfPatchCase& c)
{
    const lw::ModuleSpec* spec = lw::findSpec(c.type);
    EXPECT_NE(spec, nullptr) << c.type;
    std::unique_ptr<lw::Module> m = spec->factory();
    m->init(*spec, 1);
    m->prepare(48000.0f);
    if (c.param != nullptr)
        m->setParam(m->paramIndex(c.param), c.value);
    return m;
}

// The looped module against a twin fed a copy of the looped output as it
// stood before each sub-block: the same samples, sub-blocks long and short.
TEST(SelfPatch, ALoopedOutputIsHeardAsItWasBeforeTheSubBlock)
{
    const SelfPatchCase cases[] = {
        { "mixer", 0, 0, 1 },              // L into channel 1, a source on channel 2
        { "mixer", 1, 3, 0 },              // R into channel 4, a source on channel 1
        { "vca", 0, 0, 1 },                // the output into the audio input, a CV opening it
        { "drive", 0, 0, 1, "mix", 0.5f }, // half dry: the dry path hears the loop too
    };
    const int lengths[] = { 32, 16, 4, 32, 5, 32, 12, 32 };
    for (const SelfPatchCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.type << " output " << c.loopOutput << " into input " << c.loopInput);
        std::unique_ptr<lw::Module> looped = makeModule(c);
        std::unique_ptr<lw::Module> twin = makeModule(c);
        lw::Signal feed, before;
        feed.voices = lw::maxVoices;
        lw::Signal& loop = looped->outputs[static_cast<size_t>(c.loopOutput)];
        loop.voices = lw::maxVoices;
        for (int v = 0; v < lw::maxVoices; ++v)
            for (int s = 0; s < lw::subBlockSize; ++s)
                loop.data[v][s] = std::sin(0.3f * static_cast<float>(s + 7 * v)) * 4.0f;
        looped->inputs[static_cast<size_t>(c.loopInput)] = &loop;
        looped->inputs[static_cast<size_t>(c.feedInput)] = &feed;
        twin->inputs[static_cast<size_t>(c.loopInput)] = &before;
        twin->inputs[static_cast<size_t>(c.feedInput)] = &feed;

        lw::ProcessContext context;
        context.voices = lw::maxVoices;
        long at = 0;
        for (int n : lengths)
        {
            for (int v = 0; v < lw::maxVoices; ++v)
                for (int s = 0; s < lw::subBlockSize; ++s)
                    feed.data[v][s] = 5.0f + 5.0f * std::sin(0.05f * static_cast<float>(at + s) * static_cast<float>(v + 1));
            before = loop;
            context.numSamples = n;
            looped->process(context);
            twin->process(context);
            const lw::Signal& heard = twin->outputs[static_cast<size_t>(c.loopOutput)];
            ASSERT_EQ(loop.voices, heard.voices);
            for (int v = 0; v < heard.voices; ++v)
                for (int s = 0; s < n; ++s)
                    ASSERT_EQ(loop.data[v][s], heard.data[v][s]) << "voice " << v << ", sample " << at + s;
            at += n;
        }
    }
}
} // namespace
