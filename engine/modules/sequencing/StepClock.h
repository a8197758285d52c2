#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"
#include "engine/dsp/Pulse.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace lw
{
// The six step note values shared by the sequencer and the arpeggiator.
constexpr int stepDivisionCount = 6;
extern const char* const stepDivisionNames[stepDivisionCount];
const std::vector<std::string>& stepDivisions();

// Quarter notes per step for a "div" parameter value; allocation-free.
double stepBeats(float divisionParam);

// Ticks from a clock cable or the internal clock, the measured step period and
// the gate it sets.
struct StepClock
{
    int32_t gateCount = 0;
    int32_t sinceClock = 0;
    int32_t period = 12000;
    double beatPos = 0.0;
    int64_t lastBeatIndex = std::numeric_limits<int64_t>::min();
    GateDetector clockHigh;
    GateDetector resetHigh;

    struct Edges
    {
        bool reset = false;
        bool tick = false;
    };

    // One sample. A reset edge restarts the internal clock only when asked to.
    // An unpatched clock (nullptr) runs on the host's beat.
    Edges advance(const Signal* clockIn, const Signal* resetIn, const ProcessContext& context, int sample, double beatsPerStep,
                  bool resetRestartsBeat);

    // True when the next numSamples samples bring no reset and no tick, as
    // found cheaply for the host's beat or the internal clock without cables;
    // the clock has then advanced over them and the caller skips advance()
    // for them.
    bool skipQuietRow(const Signal* clockIn, const Signal* resetIn, const ProcessContext& context, int numSamples, double beatsPerStep);
    // Opens a gate lasting `fraction` of the measured period, at least one sample.
    void openGate(float fraction);

    // 10 V while the gate is open; counts it down.
    float gateOutput() { return countDownPulse(gateCount); }
};
} // namespace lw
