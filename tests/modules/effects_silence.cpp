// The echo and the reverb skip work while they hold only silence; their lines
// must move on exactly as if every zero had been written, so the next sound
// comes out where it would have.

#include "engine/Denormals.h"
#include "engine/ModuleSpec.h"
#include "engine/modules/effects/Echo.h"
#include "engine/modules/effects/Reverb.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
std::unique_ptr<lw::Module> makePrepared(const char* type, float rate)
{
    const lw::ModuleSpec* spec = lw::findSpec(type);
    auto module = spec->factory();
    module->init(*spec, 1);
    module->prepare(rate);
    return module;
}

TEST(Silence, EchoAndReverbLinesAdvanceThroughSilenceAsIfWritten)
{
    lw::ScopedFlushDenormals flush;
    const float rate = 44100.0f;
    auto echo = makePrepared("delay", rate);
    auto reverb = makePrepared("reverb", rate);
    lw::Signal silence, sound;
    for (float& x : sound.data[0])
        x = 1.0f;
    lw::ProcessContext context;
    context.sampleRate = rate;
    context.invSampleRate = 1.0f / rate;

    // A sound, its tail, then long silence in sub-blocks of two lengths.
    long written = 0;
    auto run = [&](const lw::Signal* in, int n)
    {
        context.numSamples = n;
        echo->inputs[lw::Echo::leftInput] = in;
        reverb->inputs[lw::Reverb::leftInput] = in;
        echo->process(context);
        reverb->process(context);
        written += n;
    };
    run(&sound, 32);
    for (int k = 0; k < 100000; ++k)
        run(&silence, k % 3 == 0 ? 17 : 32);

    const auto& e = static_cast<const lw::Echo&>(*echo);
    EXPECT_EQ(e.left.writePos, written & e.left.mask);
    EXPECT_EQ(e.right.writePos, written & e.right.mask);
    const auto& r = static_cast<const lw::Reverb&>(*reverb);
    for (const auto& c : r.combs)
        EXPECT_EQ(c.pos, written % static_cast<long>(c.buffer.size()));
    for (const auto& a : r.allpasses)
        EXPECT_EQ(a.pos, written % static_cast<long>(a.buffer.size()));
    EXPECT_EQ(r.predelay.writePos, written & r.predelay.mask);
    for (int s = 0; s < 17; ++s)
    {
        EXPECT_EQ(echo->outputs[lw::Echo::leftOutput].data[0][s], 0.0f);
        EXPECT_EQ(reverb->outputs[lw::Reverb::leftOutput].data[0][s], 0.0f);
    }
}
} // namespace
