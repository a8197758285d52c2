// Checks a rendered WAV file as a listener would: it lasts as long as asked,
// every sample is finite, the loudest lies in a plausible range and the
// strongest partial near the expected pitch sits on that pitch.
//
//   wav_check render.wav SECONDS FREQUENCY_HZ MIN_PEAK MAX_PEAK

#include "tests/kit/ConsoleChecks.h"
#include "tests/kit/ModuleTestKit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

namespace
{
using lwtest::check;

// The window reaches an octave down but not up: a note an octave low shows
// its own fundamental there, one an octave high none at all, and a right note
// has its fundamental above its overtones.
constexpr double searchBelow = 0.4, searchAbove = 1.4;
constexpr double pitchTolerance = 0.01;
// The note starts at the beginning; its attack is left out of the pitch.
constexpr double settleSeconds = 0.1;
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: wav_check render.wav SECONDS FREQUENCY_HZ MIN_PEAK MAX_PEAK\n");
        return 2;
    }
    const juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const double seconds = std::atof(argv[2]), frequency = std::atof(argv[3]);
    const double minPeak = std::atof(argv[4]), maxPeak = std::atof(argv[5]);

    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    std::unique_ptr<juce::AudioFormatReader> reader(stream != nullptr ? wav.createReaderFor(stream.release(), true) : nullptr);
    check(reader != nullptr, "a WAV file at " + file.getFullPathName());
    if (reader == nullptr)
        return 1;

    const double rate = reader->sampleRate;
    const auto length = static_cast<int>(reader->lengthInSamples);
    check(std::abs(length - seconds * rate) <= 1.0, "length " + juce::String(length) + " samples at " + juce::String(rate) + " Hz");
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels), length);
    check(reader->read(&buffer, 0, length, 0, true, true), "the samples read");

    double loudest = 0.0;
    bool finite = true;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const lwtest::Samples samples(buffer.getReadPointer(channel), buffer.getReadPointer(channel) + length);
        finite = finite && lwtest::allFinite(samples);
        loudest = std::max(loudest, lwtest::peak(samples));
    }
    check(finite, "every sample finite");
    check(loudest >= minPeak && loudest <= maxPeak, "peak " + juce::String(loudest, 4));

    const lwtest::Samples left(buffer.getReadPointer(0), buffer.getReadPointer(0) + length);
    const double heard = lwtest::dominantFrequency(left, rate, frequency * searchBelow, frequency * searchAbove,
                                                   static_cast<size_t>(settleSeconds * rate));
    check(std::abs(heard / frequency - 1.0) <= pitchTolerance, "pitch " + juce::String(heard, 2) + " Hz");

    std::printf("%s: peak %.4f, pitch %.2f Hz\n", file.getFileName().toRawUTF8(), loudest, heard);
    return lwtest::consoleFailures == 0 ? 0 : 1;
}
