// Inside an engine a module skips outputs no cable reads; connecting one of
// them must not change what is heard.

#include "engine/Denormals.h"
#include "engine/Engine.h"
#include "engine/modules/filters/StateVariableFilter.h"
#include "engine/modules/sources/Vco.h"
#include "engine/modules/utilities/Vca.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using lw::StateVariableFilter;
using lw::Vco;

// Pointers to the loop's two modules, handed back so callers can patch more cables onto them.
struct FilterLoop
{
    lw::Module* osc;
    lw::Module* filter;
};

// An oscillator through a filter whose band-pass bends the oscillator's pitch:
// a feedback loop, heard through the filter's low-pass on the left.
FilterLoop addFilterLoop(lw::Engine& engine)
{
    lw::Module* osc = engine.addModule("vco", 0, 0);
    lw::Module* filter = engine.addModule("vcf", 150, 0);
    // A non-zero fm amount lets the band-pass cable into fmInput bend the pitch, so the feedback
    // path affects the sound.
    osc->setParam(osc->paramIndex("fm"), 0.4f);
    EXPECT_TRUE(engine.connect(osc->id, Vco::sawOutput, filter->id, StateVariableFilter::inInput, 0));
    EXPECT_TRUE(engine.connect(filter->id, StateVariableFilter::bpOutput, osc->id, Vco::fmInput, 1));
    // Destination id 0 is the engine output, and input 0 is the left channel that renderLoop
    // records.
    EXPECT_TRUE(engine.connect(filter->id, StateVariableFilter::lpOutput, 0, 0, 2));
    return { osc, filter };
}

// The filter loop; with `listenElsewhere` every output left unread before is
// patched into a VCA that nothing hears.
std::vector<float> renderLoop(bool listenElsewhere)
{
    // The engine is prepared before any module is added, and so before any cable exists.
    lw::Engine engine;
    engine.prepare(48000.0);
    const auto [osc, filter] = addFilterLoop(engine);
    if (listenElsewhere)
    {
        // The outputs the loop's three cables leave alone, since saw, band-pass and low-pass are
        // already read.
        const std::pair<lw::Module*, int> unheard[] = {
            { osc, Vco::sinOutput },
            { osc, Vco::triOutput },
            { osc, Vco::sqrOutput },
            { osc, Vco::formOutput },
            { filter, StateVariableFilter::hpOutput },
            { filter, StateVariableFilter::notchOutput },
        };
        for (const auto& [source, port] : unheard)
        {
            // Each output gets its own vca, and no vca output is cabled anywhere, so the only
            // difference between the two renders is that these outputs now have readers.
            lw::Module* sink = engine.addModule("vca", 300, 1);
            EXPECT_TRUE(engine.connect(source->id, port, sink->id, lw::Vca::inInput, 3));
        }
    }

    // Both renders run under the same flush mode, so the bitwise comparison compares like with
    // like.
    lw::ScopedFlushDenormals flush;
    std::vector<float> heard;
    // 200 blocks of 100 samples make 20000 recorded left samples.
    std::vector<float> left(100), right(100);
    lw::Transport transport;
    for (int block = 0; block < 200; ++block)
    {
        std::vector<lw::MidiEvent> events;
        // A note-on (0x90) comes every 50 blocks; blocks 0, 50, 100 and 150 give notes 48, 53, 58
        // and 63.
        if (block % 50 == 0)
            events.push_back({ 7, 0x90, static_cast<uint8_t>(48 + block / 10), 100 });
        // A note-off comes 30 blocks after each note-on. At block 30 the note is 48 + 3 - 3 = 48,
        // and at block 80 it is 48 + 8 - 3 = 53, so each note-off ends the note begun at the last
        // multiple of 50.
        if (block % 50 == 30)
            events.push_back({ 0, 0x80, static_cast<uint8_t>(48 + block / 10 - 3), 0 });
        engine.process(left.data(), right.data(), 100, events.data(), static_cast<int>(events.size()), transport);
        // Only the left channel is kept, because that is where the loop's low-pass is heard.
        heard.insert(heard.end(), left.begin(), left.end());
    }
    return heard;
}

TEST(UnreadOutputs, PatchingThemChangesNoSampleEvenInsideAFeedbackLoop)
{
    const std::vector<float> plain = renderLoop(false);
    const std::vector<float> listened = renderLoop(true);
    ASSERT_EQ(plain.size(), listened.size());
    // A silent loop would match trivially, so the test also requires some level in the plain
    // render.
    float loudest = 0.0f;
    for (float x : plain)
        loudest = std::max(loudest, std::abs(x));
    EXPECT_GT(loudest, 0.05f) << "the loop must sound for the comparison to mean anything";
    // memcmp compares bits rather than float values, so a changed NaN or a -0 against 0 also
    // fails.
    EXPECT_EQ(std::memcmp(plain.data(), listened.data(), plain.size() * sizeof(float)), 0);
}

// A loop patch in which `source`'s output `port` is not heard at first;
// `reader` is the module a cable from it will reach, and runs before it.
struct LoopPatch
{
    lw::Module* source = nullptr;
    int port = 0;
    // The module whose input will receive the cable. It runs before the source, so the cable feeds
    // it values from inside the loop.
    lw::Module* reader = nullptr;
    int readerInput = 0;
};

struct LateReaderCase
{
    const char* name;
    // A function pointer; the captureless lambdas below convert to it.
    LoopPatch (*build)(lw::Engine&);
};

const LateReaderCase lateReaderCases[] = {
    { "a reader ahead of the loop in the module list",
      [](lw::Engine& engine)
      {
          // Added first, so once it hangs below the loop it runs before it.
          lw::Module* vca = engine.addModule("vca", 0, 1);
          // The loop is added after the vca, which therefore sits earlier in the module list.
          const FilterLoop loop = addFilterLoop(engine);
          // The vca's output goes to the engine output, so engineOutput holds what the reader
          // passes on.
          EXPECT_TRUE(engine.connect(vca->id, lw::Vca::outOutput, 0, 1, 2));
          return LoopPatch { loop.osc, Vco::triOutput, vca, lw::Vca::inInput };
      } },
    { "a cable that closes the loop from an output nothing read",
      [](lw::Engine& engine)
      {
          lw::Module* osc = engine.addModule("vco", 0, 0);
          lw::Module* filter = engine.addModule("vcf", 150, 0);
          osc->setParam(osc->paramIndex("fm"), 0.4f);
          EXPECT_TRUE(engine.connect(osc->id, Vco::sawOutput, filter->id, StateVariableFilter::inInput, 0));
          // The band-pass output is unread here; connecting it to fmInput later is what closes the
          // loop.
          EXPECT_TRUE(engine.connect(filter->id, StateVariableFilter::lpOutput, 0, 0, 1));
          return LoopPatch { filter, StateVariableFilter::bpOutput, osc, Vco::fmInput };
      } },
    { "an oscillator patched into itself",
      [](lw::Engine& engine)
      {
          lw::Module* osc = engine.addModule("vco", 0, 0);
          osc->setParam(osc->paramIndex("fm"), 0.4f);
          // A sine-to-pwm cable already loops the oscillator on itself; the late cable adds a
          // second self-loop from tri into fm.
          EXPECT_TRUE(engine.connect(osc->id, Vco::sinOutput, osc->id, Vco::pwmInput, 0));
          EXPECT_TRUE(engine.connect(osc->id, Vco::sqrOutput, 0, 0, 1));
          return LoopPatch { osc, Vco::triOutput, osc, Vco::fmInput };
      } },
};

struct Heard
{
    std::vector<float> engineOutput;
    std::vector<float> readerOutputs;
};

// Renders the loop in sub-blocks; at `connectBlock` the source's unheard
// output is patched into the reader. With `readFromStart` another cable reads
// it all along.
Heard renderLateReader(const LateReaderCase& patchCase, bool readFromStart)
{
    // Recording starts at connectBlock, so 70 of the 120 sub-blocks are compared, all of them
    // after the cable exists.
    constexpr int blocks = 120;
    constexpr int connectBlock = 50;
    lw::Engine engine;
    engine.prepare(48000.0);
    const LoopPatch patch = patchCase.build(engine);
    // The extra vca makes the source compute the port from the first block. The unread run must
    // then match it, showing that the late reader hears the same values the read run computed all
    // along.
    if (readFromStart)
    {
        lw::Module* sink = engine.addModule("vca", 300, 2);
        EXPECT_TRUE(engine.connect(patch.source->id, patch.port, sink->id, lw::Vca::inInput, 3));
    }

    lw::ScopedFlushDenormals flush;
    Heard heard;
    std::vector<float> left(lw::subBlockSize), right(lw::subBlockSize);
    lw::Transport transport;
    for (int block = 0; block < blocks; ++block)
    {
        if (block == connectBlock)
        {
            // The cable is made before block 50 is processed, partway through a running render.
            EXPECT_TRUE(engine.connect(patch.source->id, patch.port, patch.reader->id, patch.readerInput, 4));
        }
        std::vector<lw::MidiEvent> events;
        // Note-ons come at blocks 0, 40 and 80, giving notes 45, 50 and 55, with no note-offs.
        if (block % 40 == 0)
            events.push_back({ 5, 0x90, static_cast<uint8_t>(45 + block / 8), 100 });
        engine.process(left.data(), right.data(), lw::subBlockSize, events.data(), static_cast<int>(events.size()), transport);
        if (block < connectBlock)
            continue;
        heard.engineOutput.insert(heard.engineOutput.end(), left.begin(), left.end());
        heard.engineOutput.insert(heard.engineOutput.end(), right.begin(), right.end());
        // Every active voice of every reader output is recorded, so the comparison covers the
        // reader's own signals as well as the engine output.
        for (const lw::Signal& out : patch.reader->outputs)
            for (int v = 0; v < out.voices; ++v)
                heard.readerOutputs.insert(heard.readerOutputs.end(), out.data[v], out.data[v] + lw::subBlockSize);
    }
    return heard;
}

TEST(UnreadOutputs, AReaderConnectedInsideALoopHearsWhatWasAlwaysComputed)
{
    for (const LateReaderCase& patchCase : lateReaderCases)
    {
        SCOPED_TRACE(patchCase.name);
        const Heard unread = renderLateReader(patchCase, false);
        const Heard read = renderLateReader(patchCase, true);
        float loudest = 0.0f;
        for (float x : read.readerOutputs)
            loudest = std::max(loudest, std::abs(x));
        EXPECT_GT(loudest, 0.05f) << "the reader must sound for the comparison to mean anything";
        // Sizes are asserted first so that the memcmp calls below never read past the shorter
        // vector.
        ASSERT_EQ(unread.engineOutput.size(), read.engineOutput.size());
        ASSERT_EQ(unread.readerOutputs.size(), read.readerOutputs.size());
        EXPECT_EQ(std::memcmp(unread.engineOutput.data(), read.engineOutput.data(), read.engineOutput.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(unread.readerOutputs.data(), read.readerOutputs.data(), read.readerOutputs.size() * sizeof(float)), 0);
    }
}

TEST(UnreadOutputs, AModuleOutsideAnEngineComputesEveryOutput)
{
    const lw::ModuleSpec* spec = lw::findSpec("vco");
    ASSERT_NE(spec, nullptr);
    auto osc = spec->factory();
    osc->init(*spec, 1);
    osc->prepare(48000.0f);
    lw::Signal pitch;
    lw::ProcessContext context;
    context.numSamples = lw::subBlockSize;
    context.pitch = &pitch;
    // Four sub-blocks are processed; only the last one is left in the output buffers and checked
    // below.
    for (int block = 0; block < 4; ++block)
        osc->process(context);
    for (int port = 0; port < Vco::outputsLen; ++port)
    {
        float loudest = 0.0f;
        // Only voice 0 of each output is examined, and each must exceed 1.0 in magnitude somewhere
        // in that sub-block.
        for (float x : osc->outputs[static_cast<size_t>(port)].data[0])
            loudest = std::max(loudest, std::abs(x));
        EXPECT_GT(loudest, 1.0f) << "output " << port;
    }
}
} // namespace
