#pragma once

// The notes the bench and the render comparison play, and the host loop that
// hands them to the engine block by block.

#include "engine/Engine.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace bench
{
// A MIDI event at a time counted in samples, so every host block size plays the same.
struct TimedEvent
{
    long sample = 0;
    lw::MidiEvent event;
};

// Notes, chords beyond the voice count, pitch bend and mod wheel over `seconds`.
std::vector<TimedEvent> noteSequence(double seconds, double sampleRate);

// A chord of `voices` notes re-struck every two seconds (the speed figure's load).
std::vector<TimedEvent> heldChords(double seconds, double sampleRate, int voices);

// Renders `totalSamples` in host blocks that cycle through `blockSizes`, with
// a running transport at 120 bpm; `sink(left, right, n)` sees each block.
template <typename Sink>
void play(lw::Engine& engine, const std::vector<TimedEvent>& events, long totalSamples, const std::vector<int>& blockSizes,
          double sampleRate, Sink&& sink)
{
    const int largest = *std::max_element(blockSizes.begin(), blockSizes.end());
    std::vector<float> left(static_cast<size_t>(largest)), right(static_cast<size_t>(largest));
    std::vector<lw::MidiEvent> blockEvents;
    blockEvents.reserve(events.size());
    lw::Transport transport;
    transport.playing = true;
    transport.ppqValid = true;
    size_t next = 0;
    size_t block = 0;
    for (long start = 0, n = 0; start < totalSamples; start += n, ++block)
    {
        n = std::min<long>(blockSizes[block % blockSizes.size()], totalSamples - start);
        blockEvents.clear();
        for (; next < events.size() && events[next].sample < start + n; ++next)
        {
            lw::MidiEvent e = events[next].event;
            e.sampleOffset = static_cast<int32_t>(events[next].sample - start);
            blockEvents.push_back(e);
        }
        transport.ppq = static_cast<double>(start) / sampleRate * 2.0;
        engine.process(left.data(), right.data(), static_cast<int>(n), blockEvents.data(), static_cast<int>(blockEvents.size()), transport);
        sink(left.data(), right.data(), static_cast<int>(n));
    }
}

// The same in host blocks of one size.
template <typename Sink>
void play(lw::Engine& engine, const std::vector<TimedEvent>& events, long totalSamples, int blockSize, double sampleRate, Sink&& sink)
{
    play(engine, events, totalSamples, std::vector<int> { blockSize }, sampleRate, std::forward<Sink>(sink));
}
} // namespace bench
