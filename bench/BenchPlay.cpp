#include "bench/BenchPlay.h"

#include <cmath>

namespace bench
{
namespace
{
lw::MidiEvent midi(uint8_t status, int data1, int data2)
{
    return lw::MidiEvent { 0, status, static_cast<uint8_t>(data1), static_cast<uint8_t>(data2) };
}

long at(double seconds, double sampleRate)
{
    return std::lround(seconds * sampleRate);
}
} // namespace

std::vector<TimedEvent> noteSequence(double seconds, double sampleRate)
{
    std::vector<TimedEvent> events;
    auto add = [&](double time, lw::MidiEvent e)
    {
        if (time < seconds)
            events.push_back({ at(time, sampleRate), e });
    };
    // A melody of overlapping notes every 0.23 s at uneven lengths and velocities.
    const int melody[] = { 48, 55, 60, 63, 67, 70, 72, 62, 58, 65, 53, 77 };
    for (int i = 0; 0.05 + i * 0.23 < seconds * 0.8; ++i)
    {
        const int note = melody[i % 12] + 12 * ((i / 12) % 2);
        const double start = 0.05 + i * 0.23;
        add(start, midi(0x90, note, 30 + (i * 37) % 97));
        add(start + 0.07 + 0.11 * (i % 7), midi(0x80, note, 0));
    }
    // A ten-note chord (more than the voices) held from 2 s to 4 s, sustained past its release.
    for (int k = 0; k < 10; ++k)
        add(2.0 + 0.003 * k, midi(0x90, 36 + 4 * k, 100));
    add(3.5, midi(0xB0, 64, 127));
    for (int k = 0; k < 10; ++k)
        add(4.0, midi(0x80, 36 + 4 * k, 0));
    add(4.8, midi(0xB0, 64, 0));
    // Pitch bend up and back, mod wheel sweep, aftertouch.
    for (int k = 0; k <= 20; ++k)
    {
        const int bend = 8192 + static_cast<int>(4000.0 * std::sin(k * 0.314159));
        add(5.0 + 0.05 * k, midi(0xE0, bend & 0x7F, (bend >> 7) & 0x7F));
        add(6.0 + 0.1 * k, midi(0xB0, 1, (k * 6) % 128));
        add(7.0 + 0.05 * k, midi(0xD0, (k * 11) % 128, 0));
    }
    // The melody stops early so tails ring out and decay in the last stretch.
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
    return events;
}

std::vector<TimedEvent> heldChords(double seconds, double sampleRate, int voices)
{
    std::vector<TimedEvent> events;
    for (double t = 0.0; t < seconds; t += 2.0)
        for (int v = 0; v < voices; ++v)
        {
            const int note = 48 + 3 * v;
            events.push_back({ at(t, sampleRate), midi(0x90, note, 100) });
            events.push_back({ at(t + 1.9, sampleRate), midi(0x80, note, 0) });
        }
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
    return events;
}
} // namespace bench
