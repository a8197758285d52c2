// Times every module type alone on sub-blocks of 32, 16 and 4 samples, to show
// which ones cost nearly a whole sub-block for a short one (host blocks of 48
// end in a sub-block of 16, blocks of 100 in one of 4).
//
//   module_bench [voices] [rate] [inputs]
//
// Every input reads eight voices of moving sines of ±5 V ("moving", the
// default) or of one steady value per voice ("steady", as from the keyboard or
// a knob-like source), and every output is computed. Prints nanoseconds per call (medians of five alternating rounds)
// and the ratios to 32 samples: 0.5 and 0.25 (a row of 8) mean the cost
// follows the length.

#include "engine/BlockContext.h"
#include "engine/Denormals.h"
#include "engine/Module.h"
#include "engine/ModuleSpec.h"
#include "engine/dsp/Pi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int rows = 64;
constexpr int rounds = 5;

// `rows` successive sub-blocks of one sine per voice, so inputs move and no
// row is constant, or of one steady value per voice; `seed` sets an input
// apart from the others.
std::vector<lw::Signal> inputRows(int seed, float sampleRate, bool steady)
{
    std::vector<lw::Signal> signals(rows);
    for (int r = 0; r < rows; ++r)
    {
        signals[static_cast<size_t>(r)].voices = lw::maxVoices;
        for (int v = 0; v < lw::maxVoices; ++v)
        {
            const double hz = 110.0 * (1.0 + 0.13 * v + 0.37 * seed);
            for (int s = 0; s < lw::subBlockSize; ++s)
            {
                const double t = static_cast<double>(r * lw::subBlockSize + s) / sampleRate;
                const double value = steady ? 0.5 + 0.25 * v + 0.125 * seed : 5.0 * std::sin(2.0 * lw::piOf<double> * hz * t);
                signals[static_cast<size_t>(r)].data[v][s] = static_cast<float>(value);
            }
        }
    }
    return signals;
}

struct Keyboard
{
    lw::Signal pitch, gate, velocity, pressure, level;
    int32_t held[4] = { 48, 52, 55, 60 };
    float macros[lw::macroCount] = {};

    explicit Keyboard(int voices)
    {
        for (lw::Signal* s : { &pitch, &gate, &velocity, &pressure, &level })
            s->voices = voices;
        for (int v = 0; v < voices; ++v)
            for (int s = 0; s < lw::subBlockSize; ++s)
            {
                pitch.data[v][s] = static_cast<float>(v) / 4.0f;
                gate.data[v][s] = 10.0f;
                velocity.data[v][s] = 8.0f;
                pressure.data[v][s] = 2.0f;
                level.data[v][s] = 1.0f;
            }
    }

    lw::ProcessContext context(float sampleRate) const
    {
        lw::ProcessContext c = lw::blockContext(sampleRate, pitch.voices, { &pitch, &gate, &velocity, &pressure, &level },
                                                lw::Transport { 120.0, true, true, 0.0 }, held, macros);
        c.heldNoteCount = 4;
        return c;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Nanoseconds per call of `calls` sub-blocks of `numSamples`.
double timeCalls(lw::Module& module, const std::vector<std::vector<lw::Signal>>& inputs, lw::ProcessContext context, int numSamples,
                 int calls)
{
    context.numSamples = numSamples;
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < calls; ++call)
    {
        for (size_t k = 0; k < inputs.size(); ++k)
            module.inputs[k] = &inputs[k][static_cast<size_t>(call % rows)];
        context.ppq += context.ppqPerSample * numSamples;
        module.process(context);
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}
} // namespace

int main(int argc, char** argv)
{
    const int voices = argc > 1 ? std::atoi(argv[1]) : 8;
    const float sampleRate = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 48000.0f;
    const std::string inputs = argc > 3 ? argv[3] : "moving";
    if (voices < 1 || voices > lw::maxVoices || ! (sampleRate >= 8000.0f) || (inputs != "moving" && inputs != "steady"))
    {
        std::fprintf(stderr, "usage: module_bench [voices 1-8] [rate] [moving|steady]\n");
        return 2;
    }
    const Keyboard keyboard(voices);
    lw::ScopedFlushDenormals flush;
    std::printf("voices: %d, %.0f Hz, %s inputs; ns per sub-block call, medians of %d rounds\n", voices, sampleRate, inputs.c_str(),
                rounds);
    std::printf("%-14s %9s %9s %9s %7s %7s\n", "module", "32", "16", "4", "16/32", "4/32");
    for (const lw::ModuleSpec& spec : lw::registry())
    {
        std::unique_ptr<lw::Module> module = spec.factory();
        module->init(spec, 1);
        module->prepare(sampleRate);
        std::vector<std::vector<lw::Signal>> rowsOfInputs;
        for (size_t k = 0; k < module->inputs.size(); ++k)
            rowsOfInputs.push_back(inputRows(static_cast<int>(k), sampleRate, inputs == "steady"));
        const lw::ProcessContext context = keyboard.context(sampleRate);

        // Calls for about 10 ms a round, from a first trial.
        const double trial = timeCalls(*module, rowsOfInputs, context, lw::subBlockSize, 200);
        const int calls = std::max(200, static_cast<int>(1e7 / std::max(trial, 1.0)));
        const int lengths[] = { lw::subBlockSize, 16, 4 };
        std::vector<double> times[3];
        for (int round = 0; round < rounds; ++round)
            for (int i = 0; i < 3; ++i)
                times[i].push_back(timeCalls(*module, rowsOfInputs, context, lengths[i], calls));
        const double full = median(times[0]), half = median(times[1]), tail = median(times[2]);
        std::printf("%-14s %9.1f %9.1f %9.1f %7.2f %7.2f\n", spec.id.c_str(), full, half, tail, half / full, tail / full);
    }
    return 0;
}
