#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace lw
{
// A power-of-two delay memory. When to use: any module that reads its own past
// input or output (echo, chorus, comb, string, reverb); size it in prepare only.
struct DelayLine
{
    std::vector<float> buffer;
    int32_t mask = 0;
    int32_t writePos = 0;

    // The longest line there is; a longer one is never asked for.
    static constexpr int maxLength = 1 << 30;

    // The power of two a line of at least minLength samples gets.
    static int lengthFor(int minLength)
    {
        int length = 1;
        while (length < minLength)
            length <<= 1;
        return length;
    }

    // Bytes `allocate (minLength)` holds, worked out without allocating; a
    // length past maxLength (a hostile rate) costs more than any budget allows.
    static double bytesFor(float minLength)
    {
        if (! (minLength <= static_cast<float>(maxLength)))
            return std::numeric_limits<double>::infinity();
        return static_cast<double>(sizeof(float)) * lengthFor(static_cast<int>(minLength));
    }

    // Zero-filled, at least minLength samples long (rounded up to a power of
    // two). A line of another length lets its old memory go first, so the
    // memory held never outgrows what the current rate asks for.
    void allocate(int minLength)
    {
        const int length = lengthFor(minLength);
        if (buffer.capacity() != static_cast<size_t>(length))
            release();
        buffer.assign(static_cast<size_t>(length), 0.0f);
        mask = length - 1;
        writePos = 0;
    }

    // No memory at all, as a default-made line.
    void release()
    {
        std::vector<float>().swap(buffer);
        mask = 0;
        writePos = 0;
    }

    void clear() { std::fill(buffer.begin(), buffer.end(), 0.0f); }

    bool empty() const { return buffer.empty(); }

    float at(int32_t index) const { return buffer[static_cast<size_t>(index & mask)]; }

    // The sample written `delay` samples ago, linearly interpolated.
    float readLinear(float delay) const { return readLinearFrom(writePos, delay); }

    // As readLinear, as if the write position were `position`: reads ahead of
    // writes that a whole sub-block does at once.
    float readLinearFrom(int32_t position, float delay) const
    {
        const float r = static_cast<float>(position & mask) - delay;
        const float floorR = std::floor(r);
        const int32_t i = static_cast<int32_t>(floorR);
        const float a = at(i);
        return a + (at(i + 1) - a) * (r - floorR);
    }

    float read(int32_t delay) const { return at(writePos - delay); }

    // A non-finite sample is never stored: one would circulate for ever.
    void write(float value)
    {
        buffer[static_cast<size_t>(writePos)] = std::isfinite(value) ? value : 0.0f;
        writePos = (writePos + 1) & mask;
    }
};
} // namespace lw
