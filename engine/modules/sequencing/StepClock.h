#pragma once

#include "engine/Module.h"
#include "engine/ModuleRules.h"
#include "engine/dsp/Pulse.h"

#include <cmath>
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
    // An unpatched clock (nullptr) runs on the host's beat. Inline, for a call
    // per sample; a caller built with clones must use unfused ones, so that the
    // positions round as in the plain build.
    Edges advance(const Signal* clockIn, const Signal* resetIn, const ProcessContext& context, int sample, double beatsPerStep,
                  bool resetRestartsBeat)
    {
        Edges edges;
        edges.reset = resetHigh.update(readInput(resetIn, 0, sample));
        if (edges.reset && resetRestartsBeat)
            beatPos = 0.0;

        if (clockIn != nullptr)
        {
            edges.tick = clockHigh.update(readInput(clockIn, 0, sample));
        }
        else
        {
            double position;
            if (context.ppqValid && context.playing)
            {
                position = hostPosition(context, sample);
            }
            else
            {
                beatPos += context.bpm / 60.0 * static_cast<double>(context.invSampleRate);
                position = beatPos;
            }
            const int64_t index = beatIndex(position, beatsPerStep, lastBeatIndex);
            edges.tick = index != lastBeatIndex;
            lastBeatIndex = index;
        }

        // Saturates: a clock cable that stays silent for half a day must not wrap.
        if (sinceClock < std::numeric_limits<int32_t>::max())
            ++sinceClock;
        if (edges.tick)
        {
            if (sinceClock > 8)
                period = sinceClock;
            sinceClock = 0;
        }
        return edges;
    }

    // True when the next numSamples samples bring no reset and no tick, as
    // found cheaply for the host's beat or the internal clock without cables;
    // the clock has then advanced over them and the caller skips advance()
    // for them.
    bool skipQuietRow(const Signal* clockIn, const Signal* resetIn, const ProcessContext& context, int numSamples, double beatsPerStep);
    // Opens a gate lasting `fraction` of the measured period, at least one sample.
    void openGate(float fraction);

    // 10 V while the gate is open; counts it down.
    float gateOutput() { return countDownPulse(gateCount); }

private:
    // The host's beat position at a sample of the sub-block.
    static double hostPosition(const ProcessContext& context, int sample)
    {
        return context.ppq + static_cast<double>(sample) * context.ppqPerSample;
    }

    // Interval index of a clock position; a position no int64 holds keeps the last one.
    static int64_t beatIndex(double position, double beatsPerStep, int64_t previous)
    {
        const double q = std::floor(position / beatsPerStep);
        if (! (q > -9.0e18 && q < 9.0e18))
            return previous;
        return static_cast<int64_t>(q);
    }
};
} // namespace lw
