#pragma once

// Drives one module with a process context the test sets in full (held notes,
// bend, wheel, a host position that stays valid while the host is stopped),
// and reads pulse trains as edge times and run lengths.

#include "ModuleTestKit.h"

#include "engine/Engine.h"
#include "engine/Module.h"
#include "engine/Signal.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lwtest
{
class ContextDriver
{
public:
    float pitchBend = 0.0f;
    float modWheel = 0.0f;

    explicit ContextDriver(const std::string& type, float sampleRate = 48000.0f) : rate(sampleRate)
    {
        const lw::ModuleSpec* spec = lw::findSpec(type);
        if (spec == nullptr)
            throw std::runtime_error("no module type " + type);
        mod = spec->factory();
        mod->init(*spec, 1);
        mod->prepare(rate);
        inputBuffers.resize(mod->inputs.size());
        feeds.resize(mod->inputs.size());
        setKeyboardVoices(1);
    }

    lw::Module& module() { return *mod; }
    template <typename T>
    T& as()
    {
        return dynamic_cast<T&>(*mod);
    }

    void setParam(const std::string& id, float value)
    {
        const int index = mod->paramIndex(id);
        if (index < 0)
            throw std::runtime_error("no parameter " + id);
        mod->setParam(index, value);
    }

    // A one-voice signal at an input: value at absolute sample index.
    void setInput(const std::string& port, std::function<float(long)> f)
    {
        setInputVoices(port, 1, [f](int, long t) { return f(t); });
    }
    void setInputVoices(const std::string& port, int voices, std::function<float(int, long)> f)
    {
        const size_t i = portIndex(mod->spec->inputs, port);
        feeds[i] = Feed { voices, std::move(f) };
        mod->inputs[i] = &inputBuffers[i];
    }
    void unpatch(const std::string& port)
    {
        const size_t i = portIndex(mod->spec->inputs, port);
        feeds[i] = Feed {};
        mod->inputs[i] = nullptr;
    }

    void hold(const std::vector<int>& notes)
    {
        heldCount = static_cast<int>(std::min<size_t>(notes.size(), 32));
        std::copy(notes.begin(), notes.begin() + heldCount, held);
    }

    void setKeyboardVoices(int voices)
    {
        for (lw::Signal* s : { &pitch, &gate, &velocity, &pressure, &gateLevel })
            s->voices = voices;
        contextVoices = voices;
    }
    void setKeyboard(int voice, float pitchVolts, float gateVolts, float velocityVolts = 0.0f, float pressureVolts = 0.0f)
    {
        for (int s = 0; s < lw::subBlockSize; ++s)
        {
            pitch.data[voice][s] = pitchVolts;
            gate.data[voice][s] = gateVolts;
            velocity.data[voice][s] = velocityVolts;
            pressure.data[voice][s] = pressureVolts;
        }
    }

    // Host transport from the next sample on; the position advances while playing.
    void setHost(double newBpm, bool isPlaying, bool positionValid, double ppqNow)
    {
        bpm = newBpm;
        playing = isPlaying;
        ppqValid = positionValid;
        anchorPpq = ppqNow;
        anchorSample = clock;
    }

    // Renders n samples in sub-blocks of `blockSize` (at most 32).
    void render(long n, int blockSize = lw::subBlockSize)
    {
        captured.assign(mod->outputs.size(), std::vector<Samples>(lw::maxVoices));
        lw::ProcessContext context;
        context.sampleRate = rate;
        context.invSampleRate = 1.0f / rate;
        context.pitch = &pitch;
        context.gate = &gate;
        context.velocity = &velocity;
        context.pressure = &pressure;
        context.gateLevel = &gateLevel;
        context.heldNotes = held;
        context.macros = macros;
        for (long done = 0; done < n;)
        {
            const int count = static_cast<int>(std::min<long>(std::min(blockSize, lw::subBlockSize), n - done));
            for (size_t i = 0; i < feeds.size(); ++i)
            {
                if (! feeds[i].f)
                    continue;
                inputBuffers[i].voices = feeds[i].voices;
                for (int v = 0; v < feeds[i].voices; ++v)
                    for (int s = 0; s < count; ++s)
                        inputBuffers[i].data[v][s] = feeds[i].f(v, clock + s);
            }
            context.numSamples = count;
            context.voices = contextVoices;
            context.pitchBend = pitchBend;
            context.modWheel = modWheel;
            context.bpm = bpm;
            context.playing = playing;
            context.ppqValid = ppqValid;
            context.ppqPerSample = bpm / 60.0 / rate;
            context.ppq = anchorPpq + (playing ? static_cast<double>(clock - anchorSample) * context.ppqPerSample : 0.0);
            context.heldNoteCount = heldCount;
            mod->process(context);
            for (size_t o = 0; o < mod->outputs.size(); ++o)
            {
                const lw::Signal& out = mod->outputs[o];
                for (int v = 0; v < lw::maxVoices; ++v)
                    for (int s = 0; s < count; ++s)
                        captured[o][static_cast<size_t>(v)].push_back(v < out.voices ? out.data[v][s] : 0.0f);
            }
            clock += count;
            done += count;
        }
    }

    // Output of the last render call.
    const Samples& output(const std::string& port, int voice = 0) const
    {
        return captured[portIndex(mod->spec->outputs, port)][static_cast<size_t>(voice)];
    }
    int outputVoices(const std::string& port) const { return mod->outputs[portIndex(mod->spec->outputs, port)].voices; }
    long samplesRendered() const { return clock; }

private:
    struct Feed
    {
        int voices = 1;
        std::function<float(int, long)> f;
    };

    std::unique_ptr<lw::Module> mod;
    float rate;
    std::vector<lw::Signal> inputBuffers;
    std::vector<Feed> feeds;
    lw::Signal pitch, gate, velocity, pressure, gateLevel;
    int contextVoices = 1;
    int32_t held[32] = {};
    int heldCount = 0;
    float macros[8] = {};
    double bpm = 120.0;
    bool playing = false;
    bool ppqValid = false;
    double anchorPpq = 0.0;
    long anchorSample = 0;
    long clock = 0;
    std::vector<std::vector<Samples>> captured;

    static size_t portIndex(const std::vector<lw::PortSpec>& ports, const std::string& id)
    {
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].id == id)
                return i;
        throw std::runtime_error("no port " + id);
    }
};

// Indices where a gate or pulse signal turns on (crosses to 1 V or more).
inline std::vector<long> risingEdges(const Samples& s, long offset = 0)
{
    std::vector<long> edges;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] >= 1.0f && (i == 0 || s[i - 1] < 1.0f))
            edges.push_back(static_cast<long>(i) + offset);
    return edges;
}

// Lengths of the high runs that start at each rising edge.
inline std::vector<long> highRuns(const Samples& s)
{
    std::vector<long> runs;
    for (long start : risingEdges(s))
    {
        size_t end = static_cast<size_t>(start);
        while (end < s.size() && s[end] >= 1.0f)
            ++end;
        runs.push_back(static_cast<long>(end) - start);
    }
    return runs;
}

// Differences between neighbouring sample indices.
inline std::vector<long> spacings(const std::vector<long>& indices)
{
    std::vector<long> d;
    for (size_t i = 1; i < indices.size(); ++i)
        d.push_back(indices[i] - indices[i - 1]);
    return d;
}

// Values of `s` at the given sample indices.
inline std::vector<float> valuesAt(const Samples& s, const std::vector<long>& indices)
{
    std::vector<float> values;
    for (long i : indices)
        values.push_back(s[static_cast<size_t>(i)]);
    return values;
}

// A pulse train: 10 V for `width` samples every `spacing` samples, first at `first`.
inline std::function<float(long)> pulseTrain(long spacing, long width = 1, long first = 0)
{
    return [=](long t) { return t >= first && (t - first) % spacing < width ? 10.0f : 0.0f; };
}

// Renders an engine sub-block by sub-block and records one module's outputs
// ([port][voice][sample]); MIDI event offsets are absolute.
inline std::vector<std::vector<Samples>> captureEngine(lw::Engine& engine, lw::Module& module, long n,
                                                        const std::vector<lw::MidiEvent>& events)
{
    const lw::Transport transport;
    std::vector<std::vector<Samples>> out(module.outputs.size(), std::vector<Samples>(lw::maxVoices));
    float left[lw::subBlockSize], right[lw::subBlockSize];
    std::vector<lw::MidiEvent> block;
    for (long start = 0; start < n; start += lw::subBlockSize)
    {
        const int count = static_cast<int>(std::min<long>(lw::subBlockSize, n - start));
        block.clear();
        for (lw::MidiEvent e : events)
            if (e.sampleOffset >= start && e.sampleOffset < start + count)
            {
                e.sampleOffset -= static_cast<int32_t>(start);
                block.push_back(e);
            }
        engine.process(left, right, count, block.data(), static_cast<int>(block.size()), transport);
        for (size_t o = 0; o < module.outputs.size(); ++o)
            for (int v = 0; v < lw::maxVoices; ++v)
                for (int s = 0; s < count; ++s)
                    out[o][static_cast<size_t>(v)].push_back(v < module.outputs[o].voices ? module.outputs[o].data[v][s] : 0.0f);
    }
    return out;
}
} // namespace lwtest
