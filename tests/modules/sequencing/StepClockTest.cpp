#include "tests/kit/SequencingKit.h"

#include "engine/modules/sequencing/Arpeggiator.h"
#include "engine/modules/sequencing/StepSequencer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
using lwtest::ModuleHarness;
using lwtest::risingEdges;

// A clock cable that stays silent for about half a day must neither wrap the
// counter nor give a broken gate length at the next tick.
template <typename T>
void expectSilentClockSaturates(const std::string& type)
{
    SCOPED_TRACE(type);
    ModuleHarness d(type);
    d.setHeldNotes({ 60 });
    d.setParam("gatelen", 1.0f);
    d.setInput("clock", 0.0f);
    d.render(32);
    T& m = d.as<T>();
    m.clock.sinceClock = std::numeric_limits<int32_t>::max() - 100;
    d.render(1000);
    EXPECT_EQ(m.clock.sinceClock, std::numeric_limits<int32_t>::max());

    const long edgeAt = d.samplesRendered() + 10;
    d.setInputFunction("clock", [edgeAt](long t) { return t >= edgeAt ? 10.0f : 0.0f; });
    d.render(100);
    EXPECT_EQ(m.clock.period, std::numeric_limits<int32_t>::max());
    EXPECT_GT(m.clock.gateCount, 1000000000);
    EXPECT_EQ(risingEdges(d.output("gate")), std::vector<long> { 10 });
    EXPECT_EQ(d.output("gate").back(), 10.0f);
}

TEST(StepClock, SilentClockCableSaturatesCounter)
{
    expectSilentClockSaturates<lw::StepSequencer>("seq");
    expectSilentClockSaturates<lw::Arpeggiator>("arp");
}
} // namespace
