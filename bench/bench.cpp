// Renders a patch and prints the real-time factor (audio seconds per CPU
// second) and nanoseconds per voice-sample.
//
//   bench [seconds] [voices] [patch] [rate] [block]
//
// `patch` is a template number (default 1, the start patch), "path" (only the
// start patch's sound path), "loop" (feedback loops), "rackN" (a mixed rack of N modules, 128 when left
// out), "idle" (template 1 without notes) or "empty" (the output alone, the
// engine's own cost). A chord of `voices` notes is
// re-struck every two seconds at `rate` Hz (default 48000) in host blocks of
// `block` samples (default 512).
//
// A list of block sizes, e.g. "32,48,100", renders the patch in each size and
// in 512, taking turns over five rounds, and prints each size's median cost
// per voice-sample and its ratio to blocks of 512.

#include "bench/BenchPatches.h"
#include "bench/BenchPlay.h"

#include "engine/Denormals.h"
#include "engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Load
{
    PatchData patch;
    std::vector<bench::TimedEvent> events;
    int voices = 8;
    double sampleRate = 48000.0;
    long totalSamples = 0;
};

struct Run
{
    double cpuSeconds = 0.0;
    double checksum = 0.0;
    size_t modules = 0;
    size_t cables = 0;
};

// One render of the whole load in host blocks of `blockSize`, on a fresh engine.
Run render(const Load& load, int blockSize)
{
    lw::Engine engine;
    engine.prepare(load.sampleRate);
    engine.requestedVoices.store(load.voices);
    engine.loadPatch(load.patch);
    Run run;
    run.modules = engine.getModules().size();
    run.cables = engine.getCables().size();
    lw::ScopedFlushDenormals flush;
    const auto start = std::chrono::steady_clock::now();
    bench::play(engine, load.events, load.totalSamples, blockSize, load.sampleRate,
                [&](const float* l, const float* r, int n) { run.checksum += std::abs(l[0]) + std::abs(r[n - 1]); });
    run.cpuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

double nsPerVoiceSample(const Load& load, double cpuSeconds)
{
    return cpuSeconds * 1e9 / (static_cast<double>(load.totalSamples) * load.voices);
}

// Block sizes from "32,48,100"; empty when any entry is not a positive number.
std::vector<int> parseBlockSizes(const std::string& text)
{
    std::vector<int> sizes;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
    {
        const int size = std::atoi(item.c_str());
        if (size < 1)
            return {};
        sizes.push_back(size);
    }
    return sizes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

int compareBlockSizes(const Load& load, std::vector<int> sizes)
{
    constexpr int reference = 512;
    constexpr int rounds = 5;
    if (std::find(sizes.begin(), sizes.end(), reference) == sizes.end())
        sizes.push_back(reference);
    std::vector<std::vector<double>> times(sizes.size());
    // Sizes take turns within each round, so a busy machine weighs on all alike.
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < sizes.size(); ++i)
            times[i].push_back(render(load, sizes[i]).cpuSeconds);

    const size_t referenceIndex = static_cast<size_t>(std::find(sizes.begin(), sizes.end(), reference) - sizes.begin());
    const double referenceTime = median(times[referenceIndex]);
    std::printf("block  ns per voice-sample  vs %d (median of %d)\n", reference, rounds);
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const double t = median(times[i]);
        std::printf("%5d  %19.2f  %6.3f\n", sizes[i], nsPerVoiceSample(load, t), t / referenceTime);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int voices = argc > 2 ? std::atoi(argv[2]) : 8;
    const std::string which = argc > 3 ? argv[3] : "1";
    const double sampleRate = argc > 4 ? std::atof(argv[4]) : 48000.0;
    const std::vector<int> blockSizes = parseBlockSizes(argc > 5 ? argv[5] : "512");
    if (! (seconds > 0.0) || voices < 1 || voices > lw::maxVoices || ! (sampleRate >= 8000.0) || blockSizes.empty())
    {
        std::fprintf(stderr, "usage: bench [seconds] [voices 1-8] [patch] [rate] [block or list of blocks]\n");
        return 2;
    }

    Load load;
    if (! bench::patchByName(which, load.patch))
    {
        std::fprintf(stderr, "unknown patch %s\n", which.c_str());
        return 2;
    }
    load.voices = voices;
    load.sampleRate = sampleRate;
    load.totalSamples = std::lround(seconds * sampleRate);
    if (! bench::isIdle(which))
        load.events = bench::heldChords(seconds, sampleRate, voices);

    if (blockSizes.size() > 1)
    {
        std::printf("patch %s, voices: %d, %.0f Hz, %.1f s per render\n", which.c_str(), voices, sampleRate, seconds);
        return compareBlockSizes(load, blockSizes);
    }

    const int blockSize = blockSizes.front();
    const Run run = render(load, blockSize);
    std::printf("modules: %zu, cables: %zu, voices: %d, %.0f Hz, blocks of %d\n", run.modules, run.cables, voices, sampleRate, blockSize);
    const double audioSeconds = static_cast<double>(load.totalSamples) / sampleRate;
    std::printf("rendered %.1f s of audio in %.3f s\n", audioSeconds, run.cpuSeconds);
    std::printf("real-time factor: %.1fx\n", audioSeconds / run.cpuSeconds);
    std::printf("ns per voice-sample: %.1f\n", nsPerVoiceSample(load, run.cpuSeconds));
    std::printf("(checksum %.3f)\n", run.checksum);
    return 0;
}
