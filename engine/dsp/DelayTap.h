#pragma once

// Delay lines tuned to a pitch: a fractional delay split once into whole
// samples and a fraction, held per voice, read a row at a time. When to use:
// a line whose delay follows a played note (comb filter, plucked string).

#include "engine/Signal.h"
#include "engine/dsp/DelayLine.h"
#include "engine/Compiler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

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

// A line's memory and write position in locals, for loops that read and write
// it sample by sample: the position stays in a register across the writes.
struct LineCursor
{
    float* memory;
    int32_t mask;
    int32_t pos;

    explicit LineCursor(DelayLine& line) : memory(line.buffer.data()), mask(line.mask), pos(line.writePos) {}

    // As DelayTap::read.
    float read(int32_t whole, float fraction) const
    {
        const int32_t at = pos - whole;
        const float a = memory[at & mask];
        return a + (memory[(at + 1) & mask] - a) * fraction;
    }

    // As DelayLine::write.
    void write(float value)
    {
        memory[pos] = std::isfinite(value) ? value : 0.0f;
        pos = (pos + 1) & mask;
    }

    void storeTo(DelayLine& line) const { line.writePos = pos; }
};

// The taps (and loop gains) of held pitches, one per voice, kept until the
// pitch or a control they depend on moves: a held note is not retuned every
// sub-block. What is kept is what retuning would give, to the bit.
struct HeldTunings
{
    struct Voice
    {
        float pitch = std::numeric_limits<float>::quiet_NaN(); // NaN: nothing kept
        DelayTap tap;
        float gain = 0.0f;
    };
    Voice voice[maxVoices];
    float controls[3] = { std::numeric_limits<float>::quiet_NaN() };

    // Forgets every voice's tuning when a control differs from the last call's.
    void dependOn(float a, float b, float c)
    {
        if (a == controls[0] && b == controls[1] && c == controls[2])
            return;
        for (Voice& v : voice)
            v.pitch = std::numeric_limits<float>::quiet_NaN();
        controls[0] = a;
        controls[1] = b;
        controls[2] = c;
    }

    // The voice's kept tuning, retuned by `tune(voice)` when its pitch moved.
    template <typename Tune>
    const Voice& at(int v, float pitch, Tune&& tune)
    {
        if (! (voice[v].pitch == pitch))
        {
            tune(voice[v], pitch);
            voice[v].pitch = pitch;
        }
        return voice[v];
    }
};

// Samples a tuned line needs: the lowest note, 20 Hz, with samples to spare,
// and, at very low rates, a sub-block's row reads and writes.
inline float lowestNoteSamples(float sampleRate)
{
    return std::max(4.0f + std::trunc(sampleRate / 15.0f), static_cast<float>(2 * subBlockSize));
}

// Sizes (and clears) tuned lines for the lowest note.
template <size_t count>
void sizeForLowestNote(DelayLine (&lines)[count], float sampleRate)
{
    const int length = static_cast<int>(lowestNoteSamples(sampleRate));
    for (DelayLine& line : lines)
        line.allocate(length);
}

// Tuned lines with no memory, as before their first sizing.
template <size_t count>
void releaseLines(DelayLine (&lines)[count])
{
    for (DelayLine& line : lines)
        line.release();
}

// The bytes sizeForLowestNote gives `count` lines at a rate.
inline double lowestNoteMemory(int count, float sampleRate)
{
    return count * DelayLine::bytesFor(lowestNoteSamples(sampleRate));
}

// A row of taps, one per sample: DelayTap::set for `rows` delays of 1 sample or more.
LW_INLINE void setTaps(const float* delay, int32_t* whole, float* fraction, int rows)
{
    for (int s = 0; s < rows; ++s)
    {
        DelayTap tap;
        tap.set(delay[s]);
        whole[s] = tap.whole;
        fraction[s] = tap.fraction;
    }
}

// Whether every tap of a sub-block's first n samples reads only samples the
// line held before the sub-block: its reads may then all come before its
// writes. Checked over whole vectors, `rows` of them set.
LW_INLINE bool readsBeforeWrites(const int32_t* whole, int n, int rows)
{
    int reachesIn = 0;
    for (int s = 0; s < rows; ++s)
        reachesIn |= static_cast<int>(whole[s] <= s + 1) & static_cast<int>(s < n);
    return reachesIn == 0;
}

// A row read through one tap for every sample, ahead of the sub-block's
// writes, a vector at a time: straight from the line's memory, or from a copy
// of the samples where they wrap round its end.
LW_INLINE void readHeldTap(const DelayLine& line, DelayTap tap, float* row, int rows)
{
    constexpr int runLength = subBlockSize + 1;
    const int length = line.mask + 1;
    const int pos = (line.writePos - tap.whole) & line.mask;
    const float* run = line.buffer.data() + pos;
    alignas(32) float unwrapped[runLength];
    if (pos + runLength > length)
    {
        const int first = length - pos;
        std::copy(run, run + first, unwrapped);
        std::copy(line.buffer.data(), line.buffer.data() + (runLength - first), unwrapped + first);
        run = unwrapped;
    }
    for (int s = 0; s < rows; ++s)
        row[s] = run[s] + (run[s + 1] - run[s]) * tap.fraction;
}

// A row read through a tap per sample, ahead of the sub-block's writes.
LW_INLINE void readTaps(const DelayLine& line, const int32_t* whole, const float* fraction, float* row, int rows)
{
    const float* memory = line.buffer.data();
    for (int s = 0; s < rows; ++s)
    {
        const int32_t at = line.writePos + s - whole[s];
        const float a = memory[at & line.mask];
        row[s] = a + (memory[(at + 1) & line.mask] - a) * fraction[s];
    }
}

// A voice's sub-block read into `row` ahead of its writes, through its taps
// (all alike when its pitch is held), when every tap reaches back past the
// sub-block; false, with nothing read, when some tap reaches into it.
LW_INLINE bool readAheadOfWrites(const DelayLine& line, bool held, const int32_t* whole, const float* fraction, float* row, int n, int rows)
{
    if (! readsBeforeWrites(whole, n, rows))
        return false;
    if (held)
        readHeldTap(line, { whole[0], fraction[0] }, row, rows);
    else
        readTaps(line, whole, fraction, row, rows);
    return true;
}

// n samples appended to a line as its per-sample write would store them.
// Written as selects rather than copies, which would become library calls for
// a length known only at run time.
LW_INLINE void writeRow(DelayLine& line, const float* row, int n)
{
    float* memory = line.buffer.data();
    const int first = std::min(n, line.mask + 1 - line.writePos);
    float* at = memory + line.writePos;
    for (int s = 0; s < first; ++s)
        at[s] = std::isfinite(row[s]) ? row[s] : 0.0f;
    for (int s = first; s < n; ++s)
        memory[s - first] = std::isfinite(row[s]) ? row[s] : 0.0f;
    line.writePos = (line.writePos + n) & line.mask;
}

// Zeros from sample n to the end of a row of `rows` samples, so rows past a
// short sub-block hold no stale values, without a library fill call.
LW_INLINE void clearTail(float* row, int n, int rows)
{
    for (int s = 0; s < rows; ++s)
        row[s] = s < n ? row[s] : 0.0f;
}
} // namespace lw
