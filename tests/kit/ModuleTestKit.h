#pragma once

// Drives one module the way the engine does, with inputs fed from buffers, and
// measures what a listener would hear.

#include "engine/Engine.h"
#include "engine/Module.h"
#include "engine/Signal.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lwtest
{
using Samples = std::vector<float>;

constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr float infValue = std::numeric_limits<float>::infinity();

// One module outside any engine. Inputs are patched to buffers the harness
// owns; the keyboard signals are set per voice.
class ModuleHarness
{
public:
    ModuleHarness(const std::string& type, float sampleRate = 48000.0f, int voices = 1);

    lw::Module& module() { return *mod; }
    template <typename T>
    T& as()
    {
        return dynamic_cast<T&>(*mod);
    }
    int param(const std::string& id) const;
    void setParam(const std::string& id, float value);

    // A constant at an input (one value for all voices, or one per voice).
    void setInput(const std::string& port, float value);
    void setInputVoices(const std::string& port, const std::vector<float>& perVoice);
    // A generator at an input: value at (voice, absolute sample index).
    void setInputFunction(const std::string& port, int voices, std::function<float(int voice, long sample)> f);
    // A one-voice generator: value at absolute sample index.
    void setInputFunction(const std::string& port, std::function<float(long sample)> f);
    void unpatch(const std::string& port);

    // Keyboard signals seen by unpatched pitch and gate inputs.
    void setKeyboard(int voice, float pitchVolts, bool gate, float velocity = 1.0f);
    // Raw keyboard voltages, for gates between the thresholds and odd values;
    // the smoothed gate level stays as it was.
    void setKeyboardVolts(int voice, float pitchVolts, float gateVolts, float velocityVolts = 0.0f, float pressureVolts = 0.0f);
    void setKeyboardVoices(int voices);
    // Host transport from the next sample on. The position advances only while
    // playing, and stays valid while stopped unless `positionValid` says otherwise.
    void setTransport(double bpm, bool playing, double ppqAtStart, bool positionValid = true);
    void setHeldNotes(const std::vector<int>& notes);
    void setPitchBend(float volts) { pitchBend = volts; }
    void setModWheel(float value) { modWheel = value; }
    void setMacro(int index, float value) { macros[static_cast<size_t>(index)] = value; }

    // Renders n samples in sub-blocks of at most 32; returns output `port`,
    // voice `voice`, for the samples rendered by this call.
    Samples render(long numSamples, const std::string& port = {}, int voice = 0);
    // All outputs of the last render: [port][voice][sample].
    const std::vector<std::vector<Samples>>& lastOutputs() const { return captured; }
    Samples output(const std::string& port, int voice = 0) const;
    int outputVoices(const std::string& port) const;

    // The host changes the rate: the module is prepared again, as the engine does.
    void setSampleRate(float newRate)
    {
        rate = newRate;
        mod->prepare(newRate);
    }

    long samplesRendered() const { return clock; }
    float sampleRate() const { return rate; }

private:
    struct Feed
    {
        int voices = 1;
        std::function<float(int, long)> f;
    };

    std::unique_ptr<lw::Module> mod;
    float rate;
    int contextVoices;
    std::vector<std::unique_ptr<lw::Signal>> inputBuffers;
    std::vector<Feed> feeds;
    lw::Signal pitch, gate, velocity, pressure, gateLevel;
    std::vector<float> macros = std::vector<float>(8, 0.5f);
    int32_t heldNotes[32] = {};
    double bpm = 120.0;
    bool playing = false;
    bool ppqValid = false;
    double anchorPpq = 0.0;
    long anchorSample = 0;
    int heldCount = 0;
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    long clock = 0;
    std::vector<std::vector<Samples>> captured;

    int inputIndex(const std::string& port) const;
    int outputIndex(const std::string& port) const;
};

// Measurements of a rendered signal.
double rms(const Samples& s, size_t from = 0, size_t to = 0);
double peak(const Samples& s, size_t from = 0, size_t to = 0);
double mean(const Samples& s, size_t from = 0, size_t to = 0);
// Frequency from rising zero crossings (interpolated) around the mean.
double frequencyByZeroCrossings(const Samples& s, double sampleRate, size_t from = 0);
// Magnitude of the component at `frequency` (Goertzel), as an amplitude.
double amplitudeAt(const Samples& s, double sampleRate, double frequency, size_t from = 0);
// Frequency of the strongest DFT bin between lo and hi Hz, refined by parabolic interpolation.
double dominantFrequency(const Samples& s, double sampleRate, double lo, double hi, size_t from = 0);
// Index of the first sample whose value is >= threshold (rising) or <= threshold
// (falling); -1 when none.
long firstCrossing(const Samples& s, float threshold, bool rising = true, size_t from = 0);
bool allFinite(const Samples& s);
bool anySubnormal(const Samples& s);
double toDb(double ratio);

// Renders a whole engine for n samples with MIDI events (offsets absolute).
// With a `probe` module, its outputs are recorded too ([port][voice][sample]);
// blocks are then at most one sub-block, so that nothing is missed.
struct EngineRender
{
    Samples left, right;
    std::vector<std::vector<Samples>> probe;
};
EngineRender renderEngine(lw::Engine& engine, long numSamples, const std::vector<lw::MidiEvent>& events = {}, int blockSize = 512,
                          const lw::Transport& transport = {}, const lw::Module* probe = nullptr);
// The same in host blocks that cycle through `blockSizes`, as a host with an
// uneven buffer plays them.
EngineRender renderEngine(lw::Engine& engine, long numSamples, const std::vector<lw::MidiEvent>& events,
                          const std::vector<int>& blockSizes);

// Calls render(n) for the pieces of a long render, in uneven lengths whose
// edges fall anywhere in a sub-block (one sample, a sub-block, one past it, …);
// the n sum to total.
template <typename Render>
void renderInPieces(long total, Render render)
{
    const long sizes[] = { 1, 5, 31, 32, 33, 7, 64, 17, 2 };
    for (long done = 0, i = 0; done < total; ++i)
    {
        const long n = std::min(sizes[i % 9], total - done);
        render(n);
        done += n;
    }
}
} // namespace lwtest
