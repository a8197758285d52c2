// Renders a patch and prints the real-time factor (audio seconds per CPU
// second) and nanoseconds per voice-sample.
//
//   bench [seconds] [voices] [patch] [rate] [block]
//
// `patch` is a template number (default 1, the start patch), "path" (only the
// start patch's sound path), "rackN" (a mixed rack of N modules, 128 when left
// out) or "idle" (template 1 without notes). A chord of `voices` notes is
// re-struck every two seconds at `rate` Hz (default 48000) in host blocks of
// `block` samples (default 512).

#include "bench/BenchPatches.h"
#include "bench/BenchPlay.h"

#include "engine/Denormals.h"
#include "engine/Engine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int voices = argc > 2 ? std::atoi(argv[2]) : 8;
    const std::string which = argc > 3 ? argv[3] : "1";
    const double sampleRate = argc > 4 ? std::atof(argv[4]) : 48000.0;
    const int blockSize = argc > 5 ? std::atoi(argv[5]) : 512;
    if (! (seconds > 0.0) || voices < 1 || voices > lw::maxVoices || ! (sampleRate >= 8000.0) || blockSize < 1)
    {
        std::fprintf(stderr, "usage: bench [seconds] [voices 1-8] [patch] [rate] [block]\n");
        return 2;
    }

    PatchData patch;
    if (! bench::patchByName(which, patch))
    {
        std::fprintf(stderr, "unknown patch %s\n", which.c_str());
        return 2;
    }
    lw::Engine engine;
    engine.prepare(sampleRate);
    engine.requestedVoices.store(voices);
    engine.loadPatch(patch);
    std::printf("modules: %zu, cables: %zu, voices: %d, %.0f Hz, blocks of %d\n", engine.getModules().size(), engine.getCables().size(),
                voices, sampleRate, blockSize);

    const std::vector<bench::TimedEvent> events = bench::isIdle(which) ? std::vector<bench::TimedEvent> {} : bench::heldChords(seconds, sampleRate, voices);
    const long total = std::lround(seconds * sampleRate);
    double checksum = 0.0;
    lw::ScopedFlushDenormals flush;
    const auto start = std::chrono::steady_clock::now();
    bench::play(engine, events, total, blockSize, sampleRate,
                [&](const float* l, const float* r, int n) { checksum += std::abs(l[0]) + std::abs(r[n - 1]); });
    const double cpuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audioSeconds = static_cast<double>(total) / sampleRate;

    std::printf("rendered %.1f s of audio in %.3f s\n", audioSeconds, cpuSeconds);
    std::printf("real-time factor: %.1fx\n", audioSeconds / cpuSeconds);
    std::printf("ns per voice-sample: %.1f\n", cpuSeconds * 1e9 / (static_cast<double>(total) * voices));
    std::printf("(checksum %.3f)\n", checksum);
    return 0;
}
