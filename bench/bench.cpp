// Renders a patch at 48 kHz in host blocks of 512 and prints the real-time
// factor (audio seconds per CPU second) and nanoseconds per voice-sample.
//
//   bench [seconds] [voices] [template | path]
//
// The third argument picks the built-in template to render (default 1, the
// start patch); "path" renders only the start patch's sound path (oscillators,
// crossfader, filter, envelopes, VCA, mixer), built in code.

#include "engine/Denormals.h"
#include "engine/Engine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if LW_BENCH_TEMPLATES
#include "plugin/Templates.h"
#endif

namespace
{
// The start patch's sound path, built in code.
PatchData soundPathPatch()
{
    PatchData p;
    auto module = [&p](int id, const char* type, int x, std::vector<ParamState> params = {}) {
        p.modules.push_back(ModuleState { id, type, x, 0, std::move(params) });
    };
    auto cable = [&p](int from, const char* fromPort, int to, const char* toPort) {
        p.cables.push_back(CableState { from, fromPort, to, toPort, static_cast<int32_t>(p.cables.size()) });
    };
    module(1, "vco", 0, { { "form", 2.0f }, { "fine", -6.0f } });
    module(2, "vco", 150, { { "form", 2.0f }, { "fine", 6.0f } });
    module(3, "xfade", 300, { { "fade", 0.5f } });
    module(4, "vcf", 450, { { "cutoff", 700.0f }, { "reso", 0.35f }, { "cvdepth", 0.45f }, { "keytrack", 0.3f } });
    module(5, "adsr", 600, { { "a", 0.008f }, { "d", 0.3f }, { "s", 0.7f }, { "r", 0.45f } });
    module(6, "adsr", 750, { { "a", 0.005f }, { "d", 0.5f }, { "s", 0.25f }, { "r", 0.5f } });
    module(7, "vca", 900);
    module(8, "mixer", 1050);
    cable(1, "saw", 3, "a");
    cable(2, "saw", 3, "b");
    cable(3, "out", 4, "in");
    cable(6, "env", 4, "cutoff");
    cable(4, "lp", 7, "in");
    cable(5, "env", 7, "cv");
    cable(7, "out", 8, "in1");
    cable(8, "l", 0, "l");
    cable(8, "r", 0, "r");
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int voices = argc > 2 ? std::atoi(argv[2]) : 8;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    lw::Engine engine;
    engine.prepare(sampleRate);
    engine.requestedVoices.store(voices);
    const std::string which = argc > 3 ? argv[3] : "1";
#if LW_BENCH_TEMPLATES
    if (which != "path")
        engine.loadPatch(buildTemplate(std::atoi(which.c_str())));
    else
#endif
        engine.loadPatch(soundPathPatch());

    std::printf("modules: %zu, cables: %zu, voices: %d\n", engine.getModules().size(), engine.getCables().size(), voices);

    std::vector<float> left(blockSize), right(blockSize);
    const long totalBlocks = static_cast<long>(seconds * sampleRate / blockSize);
    lw::Transport transport;
    transport.playing = true;
    transport.ppqValid = true;

    lw::ScopedFlushDenormals flush;
    // Hold a chord of `voices` notes, re-struck every two seconds.
    const long restrike = static_cast<long>(2.0 * sampleRate / blockSize);
    double checksum = 0.0;
    std::vector<lw::MidiEvent> events;
    events.reserve(2 * lw::maxVoices);
    const auto start = std::chrono::steady_clock::now();
    for (long b = 0; b < totalBlocks; ++b)
    {
        events.clear();
        if (b % restrike == 0)
            for (int v = 0; v < voices; ++v)
                events.push_back(lw::MidiEvent { 0, 0x90, static_cast<uint8_t>(48 + 3 * v), 100 });
        if (b % restrike == restrike - 8)
            for (int v = 0; v < voices; ++v)
                events.push_back(lw::MidiEvent { 0, 0x80, static_cast<uint8_t>(48 + 3 * v), 0 });
        transport.ppq = static_cast<double>(b * blockSize) / sampleRate * 2.0;
        engine.process(left.data(), right.data(), blockSize, events.data(), static_cast<int>(events.size()), transport);
        checksum += std::abs(left[0]) + std::abs(right[blockSize - 1]);
    }
    const double cpuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audioSeconds = static_cast<double>(totalBlocks * blockSize) / sampleRate;
    const double voiceSamples = static_cast<double>(totalBlocks * blockSize) * voices;

    std::printf("rendered %.1f s of audio in %.3f s\n", audioSeconds, cpuSeconds);
    std::printf("real-time factor: %.1fx\n", audioSeconds / cpuSeconds);
    std::printf("ns per voice-sample: %.1f\n", cpuSeconds * 1e9 / voiceSamples);
    std::printf("(checksum %.3f)\n", checksum);
    return 0;
}
