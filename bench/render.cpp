// Renders every template, a mixed rack, feedback loops and an idle patch at
// three sample rates and four kinds of host block (three sizes and a cycle of
// uneven ones), and compares two sets of renders sample by sample.
//
//   render write DIR [seconds] [patch ...]
//   render compare BEFORE_DIR AFTER_DIR [tolerance]
//
// `write` plays the fixed note sequence for `seconds` (default 10) into
// DIR/<patch>-<rate>-<blocks>.wav (32-bit float stereo). `compare` reports, per
// render, whether it is bit-identical or its largest difference, and counts
// NaN, Inf and subnormal samples; it fails when a difference exceeds the
// tolerance (default 0: bit-identical), a render is missing, or AFTER has
// non-finite or subnormal samples that BEFORE has not.

#include "bench/BenchPatches.h"
#include "bench/BenchPlay.h"

#include "engine/Denormals.h"
#include "engine/Engine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The list compareAll walks, and the one writeAll uses when no names are given. "rack" means 128
// modules.
const char* const patches[] = { "1", "2", "3", "4", "5", "rack", "loop", "idle" };
const int rates[] = { 44100, 48000, 96000 };

// name becomes part of each file name.
struct HostBlocks
{
    const char* name;
    std::vector<int> sizes;
};

// Sizes that end on a short sub-block (48, 100), whole sub-blocks (512), and
// a host that changes its size from block to block.
const HostBlocks blocks[] = {
    { "48", { 48 } },
    { "100", { 100 } },
    { "512", { 512 } },
    { "uneven", { 256, 128, 24, 7, 47, 3, 192 } },
};
// Each engine is asked for this many voices.
constexpr int voices = 8;

// For example, "rack-96000-uneven.wav".
std::string renderName(const std::string& patch, int rate, const HostBlocks& block)
{
    return patch + "-" + std::to_string(rate) + "-" + block.name + ".wav";
}

// Writes the value least significant byte first whatever the host's byte order, as WAV requires.
void putU32(std::FILE* f, uint32_t v)
{
    const unsigned char b[4] = { static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
                                 static_cast<unsigned char>(v >> 24) };
    std::fwrite(b, 1, 4, f);
}

void putU16(std::FILE* f, uint16_t v)
{
    const unsigned char b[2] = { static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8) };
    std::fwrite(b, 1, 2, f);
}

// The header writeWav emits is 12 bytes of RIFF, 24 of fmt and 8 of data header. readWav skips
// this many bytes rather than parsing the header.
constexpr long wavHeaderBytes = 44;

bool writeWav(const std::string& path, const std::vector<float>& interleaved, int rate)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after its first 8 bytes: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data header, which makes 36, plus the data.
    putU32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    putU32(f, 16);
    putU16(f, 3); // IEEE float
    putU16(f, 2);
    putU32(f, static_cast<uint32_t>(rate));
    // The byte rate is rate × 2 channels × 4 bytes, so 48000 gives 384000.
    putU32(f, static_cast<uint32_t>(rate) * 8);
    // Each frame is 8 bytes: two 32-bit floats.
    putU16(f, 8);
    putU16(f, 32);
    std::fwrite("data", 1, 4, f);
    putU32(f, dataBytes);
    // Samples go out in the host's own float layout, and readWav reads them back the same way.
    const bool ok = std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), f) == interleaved.size();
    // The result of fclose counts too, because buffered data can still fail to write at close.
    return std::fclose(f) == 0 && ok;
}

// Reads back what writeWav wrote; false when the file is missing or short.
bool readWav(const std::string& path, std::vector<float>& interleaved)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::fseek(f, 0, SEEK_END);
    // A file no longer than the header gives bytes of 0 or less, an empty buffer and false. A
    // trailing partial float is dropped by the division.
    const long bytes = std::ftell(f) - wavHeaderBytes;
    std::fseek(f, wavHeaderBytes, SEEK_SET);
    interleaved.assign(static_cast<size_t>(bytes > 0 ? bytes : 0) / sizeof(float), 0.0f);
    const bool ok = bytes > 0 && std::fread(interleaved.data(), sizeof(float), interleaved.size(), f) == interleaved.size();
    std::fclose(f);
    return ok;
}

// A fresh engine for each render, so no state carries from one render to the next.
bool render(const std::string& patchName, int rate, const HostBlocks& block, double seconds, std::vector<float>& interleaved)
{
    PatchData patch;
    if (! bench::patchByName(patchName, patch))
        return false;
    lw::Engine engine;
    engine.prepare(rate);
    engine.requestedVoices.store(voices);
    engine.loadPatch(patch);
    // The idle patch gets no events at all.
    const std::vector<bench::TimedEvent> events
        = bench::isIdle(patchName) ? std::vector<bench::TimedEvent> {} : bench::noteSequence(seconds, rate);
    // For example, 10 s at 44100 Hz is 441000 frames, or 882000 interleaved floats.
    const long total = std::lround(seconds * rate);
    interleaved.clear();
    interleaved.reserve(static_cast<size_t>(total) * 2);
    lw::ScopedFlushDenormals flush;
    bench::play(engine, events, total, block.sizes, rate,
                [&](const float* l, const float* r, int n)
                {
                    for (int s = 0; s < n; ++s)
                    {
                        interleaved.push_back(l[s]);
                        interleaved.push_back(r[s]);
                    }
                });
    return true;
}

int writeAll(const std::string& dir, double seconds, std::vector<std::string> names)
{
    if (names.empty())
        names.assign(std::begin(patches), std::end(patches));
    std::vector<float> samples;
    for (const std::string& patch : names)
        for (int rate : rates)
            for (const HostBlocks& block : blocks)
            {
                const std::string path = dir + "/" + renderName(patch, rate, block);
                // render fails only for an unknown name, and the first failure stops the whole run
                // with code 2.
                if (! render(patch, rate, block, seconds, samples))
                {
                    std::fprintf(stderr, "unknown patch %s\n", patch.c_str());
                    return 2;
                }
                if (! writeWav(path, samples, rate))
                {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                    return 2;
                }
            }
    return 0;
}

struct Oddities
{
    long nan = 0, inf = 0, subnormal = 0;

    explicit Oddities(const std::vector<float>& samples)
    {
        for (float x : samples)
        {
            nan += std::isnan(x) ? 1 : 0;
            inf += std::isinf(x) ? 1 : 0;
            subnormal += std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
        }
    }
};

int compareAll(const std::string& before, const std::string& after, double tolerance)
{
    bool failed = false;
    int compared = 0;
    for (const char* patch : patches)
    {
        double largest = 0.0;
        int identical = 0, present = 0;
        for (int rate : rates)
            for (const HostBlocks& block : blocks)
            {
                const std::string name = renderName(patch, rate, block);
                std::vector<float> a, b;
                const bool haveA = readWav(before + "/" + name, a), haveB = readWav(after + "/" + name, b);
                // A render absent from both directories is skipped quietly, so partial sets
                // compare only what they share.
                if (! haveA && ! haveB)
                    continue;
                // A render present on only one side, or of a different length, fails the
                // comparison.
                if (! haveA || ! haveB || a.size() != b.size())
                {
                    std::printf("%-24s missing or of another length\n", name.c_str());
                    failed = true;
                    continue;
                }
                ++present;
                double diff = 0.0;
                long at = -1;
                for (size_t i = 0; i < a.size(); ++i)
                {
                    // Compares bit patterns: NaNs with the same bits count as the same, while 0.0
                    // and -0.0 differ.
                    const bool same = std::memcmp(&a[i], &b[i], sizeof(float)) == 0;
                    // A differing pair with a non-finite value counts as infinite, which exceeds
                    // any tolerance.
                    const double d
                        = same ? 0.0 : (std::isfinite(a[i]) && std::isfinite(b[i]) ? std::fabs(double(a[i]) - double(b[i])) : INFINITY);
                    // at < 0 records the first differing sample even when d is 0, as with signed
                    // zeros, so such a render is not counted identical.
                    if (! same && (at < 0 || d > diff))
                    {
                        diff = d;
                        at = static_cast<long>(i);
                    }
                }
                const Oddities oa(a), ob(b);
                // Only a rise in NaN, Inf or subnormal counts from BEFORE to AFTER fails the
                // comparison.
                const bool newOddities = ob.nan > oa.nan || ob.inf > oa.inf || ob.subnormal > oa.subnormal;
                if (at < 0)
                    ++identical;
                else
                    std::printf("%-24s largest difference %.3g at frame %ld (%s)\n", name.c_str(), diff, at / 2, at % 2 == 0 ? "L" : "R");
                if (oa.nan + oa.inf + oa.subnormal + ob.nan + ob.inf + ob.subnormal > 0)
                    std::printf("%-24s NaN %ld -> %ld, Inf %ld -> %ld, subnormal %ld -> %ld\n", name.c_str(), oa.nan, ob.nan, oa.inf,
                                ob.inf, oa.subnormal, ob.subnormal);
                largest = std::max(largest, diff);
                // With tolerance 0, a render that differs only in signed zeros has diff 0 and
                // passes, though it is not counted as bit-identical.
                failed = failed || diff > tolerance || newOddities;
                ++compared;
            }
        if (present > 0)
            std::printf("patch %-5s %d/%d bit-identical, largest difference %.3g\n", patch, identical, present, largest);
    }
    // Finding nothing to compare is an error, so a wrong directory does not pass as SAME.
    if (compared == 0)
    {
        std::printf("no renders found\n");
        return 1;
    }
    std::printf("%s\n", failed ? "DIFFERENT" : (tolerance > 0.0 ? "SAME within tolerance" : "SAME"));
    return failed ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc > 2)
    {
        const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
        // Patch names start at argv[4]; min(argc, 4) keeps the range empty rather than reversed
        // when argc is 3. Seconds that are zero, negative or not a number fall back to 10.
        return writeAll(argv[2], seconds > 0.0 ? seconds : 10.0, std::vector<std::string>(argv + std::min(argc, 4), argv + argc));
    }
    if (mode == "compare" && argc > 3)
        return compareAll(argv[2], argv[3], argc > 4 ? std::atof(argv[4]) : 0.0);
    std::fprintf(stderr, "usage: render write DIR [seconds] [patch ...] | render compare BEFORE_DIR AFTER_DIR [tolerance]\n");
    return 2;
}
