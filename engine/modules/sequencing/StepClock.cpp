#include "engine/modules/sequencing/StepClock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lw
{
const char* const stepDivisionNames[stepDivisionCount] = { "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" };

namespace
{
// Quarter notes per step for each entry, parsed at load, not every sub-block.
const std::array<double, stepDivisionCount> stepDivisionBeats = parseDivisions(stepDivisionNames);
} // namespace

const std::vector<std::string>& stepDivisions()
{
    static const std::vector<std::string> names(std::begin(stepDivisionNames), std::end(stepDivisionNames));
    return names;
}

double stepBeats(float divisionParam)
{
    // A NaN fails the comparison and picks the first entry.
    const int index = divisionParam > 0.0f ? static_cast<int>(std::min(divisionParam, static_cast<float>(stepDivisionCount - 1))) : 0;
    return stepDivisionBeats[static_cast<size_t>(index)];
}

bool StepClock::skipQuietRow(const Signal* clockIn, const Signal* resetIn, const ProcessContext& context, int numSamples,
                             double beatsPerStep)
{
    const double held = static_cast<double>(lastBeatIndex);
    if (clockIn != nullptr || resetIn != nullptr || numSamples < 1 || ! (held > -9.0e18 && held < 9.0e18))
        return false;
    // Within a sub-block the clock's position only rises, so when the first and
    // the last sample fall in the interval of the last tick, all between do.
    const bool host = context.ppqValid && context.playing;
    double position = beatPos;
    double first, last;
    if (host)
    {
        if (! (context.ppqPerSample > 0.0))
            return false;
        first = std::floor(hostPosition(context, 0) / beatsPerStep);
        last = std::floor(hostPosition(context, numSamples - 1) / beatsPerStep);
    }
    else
    {
        // Summed sample by sample, as advance() does.
        const double increment = context.bpm / 60.0 * static_cast<double>(context.invSampleRate);
        if (! (increment > 0.0))
            return false;
        first = std::floor((position + increment) / beatsPerStep);
        for (int s = 0; s < numSamples; ++s)
            position += increment;
        last = std::floor(position / beatsPerStep);
    }
    if (! (first == held && last == held))
        return false;
    if (! host)
        beatPos = position;
    resetHigh.update(0.0f);
    const int32_t left = std::numeric_limits<int32_t>::max() - sinceClock;
    sinceClock = numSamples < left ? sinceClock + numSamples : std::numeric_limits<int32_t>::max();
    return true;
}

void StepClock::openGate(float fraction)
{
    // The largest float below 2^31 keeps a saturated period convertible.
    const float samples = std::min(static_cast<float>(period) * fraction, 2147483520.0f);
    gateCount = std::max(1, static_cast<int32_t>(samples));
}
} // namespace lw
