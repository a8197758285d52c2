#pragma once

#include "engine/Signal.h"
#include "engine/dsp/DelayLine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace lw
{
// A fractional delay split once into whole samples and a fraction, so a line
// tuned to a held note reads with linear interpolation and no per-sample floor.
struct DelayTap
{
    int32_t whole = 1;
    float fraction = 0.0f;

    // delay >= 1 samples.
    void set(float delay)
    {
        const int32_t d = static_cast<int32_t>(delay);
        const float f = delay - static_cast<float>(d);
        // The read position writePos - delay lies f before sample writePos - d.
        whole = f > 0.0f ? d + 1 : d;
        fraction = f > 0.0f ? 1.0f - f : 0.0f;
    }

    float read(const DelayLine& line) const
    {
        const float a = line.at(line.writePos - whole);
        return a + (line.at(line.writePos - whole + 1) - a) * fraction;
    }
};

// Sizes (and clears) tuned lines so the lowest note, 20 Hz, fits with samples to
// spare, and, at very low rates, so a sub-block's row reads and writes fit too.
template <size_t count>
void sizeForLowestNote(DelayLine (&lines)[count], float sampleRate)
{
    const int length = std::max(4 + static_cast<int>(sampleRate / 15.0f), 2 * subBlockSize);
    for (DelayLine& line : lines)
        line.allocate(length);
}
} // namespace lw
