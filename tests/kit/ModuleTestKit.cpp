/*
 * Runs one module by type outside the engine: ModuleHarness builds and prepares it, feeds each
 * patched input from a function of voice and absolute sample, fills the keyboard signals and
 * transport the module reads, and renders in sub-blocks while capturing every output per port,
 * voice and sample. The harness's sample clock runs on across render calls, so input functions and
 * the transport position continue where the last render stopped. Free functions measure captured
 * samples (RMS, peak, mean, frequency by zero crossings, amplitude at one frequency, dominant
 * frequency), and renderEngine drives a whole engine in host blocks, handing each block its share
 * of the MIDI events.
 */
#include "tests/kit/ModuleTestKit.h"

#include "engine/BlockContext.h"
#include "engine/dsp/Pi.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace lwtest
{
namespace
{
// Appends the first `count` samples of every output of `m` to `to` ([port][voice][sample]).
void appendOutputs(std::vector<std::vector<Samples>>& to, const lw::Module& m, int count)
{
    // Voices past the output's current count are padded with zeros, so every voice row has the
    // same length and index i is the same sample time in each row.
    for (size_t o = 0; o < m.outputs.size(); ++o)
    {
        const lw::Signal& out = m.outputs[o];
        for (int v = 0; v < lw::maxVoices; ++v)
            for (int s = 0; s < count; ++s)
                to[o][static_cast<size_t>(v)].push_back(v < out.voices ? out.data[v][s] : 0.0f);
    }
}
} // namespace

ModuleHarness::ModuleHarness(const std::string& type, float sampleRate, int voices) : rate(sampleRate), contextVoices(voices)
{
    const lw::ModuleSpec* spec = lw::findSpec(type);
    if (spec == nullptr)
        throw std::runtime_error("no module type " + type);
    // The module is prepared at the harness rate before any input is patched; an input stays null
    // until setInputFunction points it at a harness buffer.
    mod = spec->factory();
    mod->init(*spec, 1);
    mod->prepare(rate);
    // Each buffer sits behind a unique_ptr, so the pointer handed to the module stays valid
    // however the vectors are handled later.
    inputBuffers.resize(mod->inputs.size());
    feeds.resize(mod->inputs.size());
    for (auto& b : inputBuffers)
        b = std::make_unique<lw::Signal>();
    setKeyboardVoices(voices);
    for (int v = 0; v < lw::maxVoices; ++v)
        setKeyboard(v, 0.0f, false, 0.0f);
}

int ModuleHarness::param(const std::string& id) const
{
    // paramIndex reports an unknown id as a negative index, which is turned into an exception
    // here.
    const int index = mod->paramIndex(id);
    if (index < 0)
        throw std::runtime_error("no parameter " + id);
    return index;
}

void ModuleHarness::setParam(const std::string& id, float value)
{
    mod->setParam(param(id), value);
}

int ModuleHarness::inputIndex(const std::string& port) const
{
    for (size_t i = 0; i < mod->spec->inputs.size(); ++i)
        if (mod->spec->inputs[i].id == port)
            return static_cast<int>(i);
    throw std::runtime_error("no input " + port);
}

int ModuleHarness::outputIndex(const std::string& port) const
{
    // An empty port name means the first output, which is render's default.
    if (port.empty())
        return 0;
    for (size_t i = 0; i < mod->spec->outputs.size(); ++i)
        if (mod->spec->outputs[i].id == port)
            return static_cast<int>(i);
    throw std::runtime_error("no output " + port);
}

void ModuleHarness::setInput(const std::string& port, float value)
{
    setInputFunction(port, 1, [value](int, long) { return value; });
}

void ModuleHarness::setInputVoices(const std::string& port, const std::vector<float>& perVoice)
{
    const std::vector<float> values = perVoice;
    // The per-voice values are captured by copy, so the caller's vector need not outlive the
    // harness.
    setInputFunction(port, static_cast<int>(values.size()), [values](int v, long) { return values[static_cast<size_t>(v)]; });
}

void ModuleHarness::setInputFunction(const std::string& port, int voices, std::function<float(int, long)> f)
{
    const int i = inputIndex(port);
    // The voice count is clamped to [1, maxVoices]: 0 becomes 1.
    feeds[static_cast<size_t>(i)] = Feed { std::clamp(voices, 1, lw::maxVoices), std::move(f) };
    // Patching only points the module's input at the harness buffer; the buffer is filled at
    // render time.
    mod->inputs[static_cast<size_t>(i)] = inputBuffers[static_cast<size_t>(i)].get();
}

void ModuleHarness::setInputFunction(const std::string& port, std::function<float(long)> f)
{
    setInputFunction(port, 1, [f = std::move(f)](int, long t) { return f(t); });
}

void ModuleHarness::unpatch(const std::string& port)
{
    const int i = inputIndex(port);
    // An empty Feed has no function, so render skips it, and the module sees a null input.
    feeds[static_cast<size_t>(i)] = Feed {};
    mod->inputs[static_cast<size_t>(i)] = nullptr;
}

void ModuleHarness::setKeyboardVoices(int voices)
{
    contextVoices = std::clamp(voices, 1, lw::maxVoices);
    for (lw::Signal* s : { &pitch, &gate, &velocity, &pressure, &gateLevel })
        s->voices = contextVoices;
}

void ModuleHarness::setKeyboard(int voice, float pitchVolts, bool gateOn, float vel)
{
    // Gate on reads as 10 V, and velocity from 0 to 1 becomes 0 to 10 V.
    setKeyboardVolts(voice, pitchVolts, gateOn ? 10.0f : 0.0f, vel * 10.0f);
    // gateLevel holds the gate as 1 or 0, beside the volt form in gate.
    std::fill(std::begin(gateLevel.data[voice]), std::end(gateLevel.data[voice]), gateOn ? 1.0f : 0.0f);
}

void ModuleHarness::setKeyboardVolts(int voice, float pitchVolts, float gateVolts, float velocityVolts, float pressureVolts)
{
    std::fill(std::begin(pitch.data[voice]), std::end(pitch.data[voice]), pitchVolts);
    std::fill(std::begin(gate.data[voice]), std::end(gate.data[voice]), gateVolts);
    std::fill(std::begin(velocity.data[voice]), std::end(velocity.data[voice]), velocityVolts);
    std::fill(std::begin(pressure.data[voice]), std::end(pressure.data[voice]), pressureVolts);
}

void ModuleHarness::setTransport(double newBpm, bool isPlaying, double ppqAtStart, bool positionValid)
{
    bpm = newBpm;
    playing = isPlaying;
    ppqValid = positionValid;
    anchorPpq = ppqAtStart;
    // The anchor is the current clock, so the position counts from here: render adds the samples
    // elapsed since anchorSample while playing.
    anchorSample = clock;
}

void ModuleHarness::setHeldNotes(const std::vector<int>& notes)
{
    // At most 32 held notes are kept; the rest are dropped.
    heldCount = static_cast<int>(std::min<size_t>(notes.size(), 32));
    std::copy(notes.begin(), notes.begin() + heldCount, heldNotes);
}

Samples ModuleHarness::render(long numSamples, const std::string& port, int voice)
{
    const size_t outputs = mod->outputs.size();
    // The capture is reset at every render, so output() reads only the latest render.
    captured.assign(outputs, std::vector<Samples>(lw::maxVoices));
    for (auto& perPort : captured)
        for (auto& v : perPort)
            v.reserve(static_cast<size_t>(numSamples));

    // As in the engine: setKeyboard fills whole rows with one value.
    lw::ProcessContext context = lw::blockContext(rate, contextVoices, { &pitch, &gate, &velocity, &pressure, &gateLevel },
                                                  lw::Transport { bpm, playing, ppqValid, 0.0 }, heldNotes, macros.data());

    long done = 0;
    while (done < numSamples)
    {
        // Each pass processes at most subBlockSize samples; the last pass takes whatever remains.
        const int n = static_cast<int>(std::min<long>(lw::subBlockSize, numSamples - done));
        for (size_t i = 0; i < feeds.size(); ++i)
        {
            if (! feeds[i].f)
                continue;
            lw::Signal& b = *inputBuffers[i];
            b.voices = feeds[i].voices;
            for (int v = 0; v < b.voices; ++v)
                for (int s = 0; s < n; ++s)
                    b.data[v][s] = feeds[i].f(v, clock + s);
        }
        context.numSamples = n;
        context.heldNoteCount = heldCount;
        context.pitchBend = pitchBend;
        context.modWheel = modWheel;
        // A stopped host keeps its position.
        context.ppq = anchorPpq + (playing ? static_cast<double>(clock - anchorSample) * context.ppqPerSample : 0.0);
        mod->process(context);
        appendOutputs(captured, *mod, n);
        // The clock persists across renders.
        clock += n;
        done += n;
    }
    // A module with no outputs gives an empty result, and outputIndex is never asked.
    if (outputs == 0)
        return {};
    // The port is looked up only after rendering, so an unknown port throws after the samples have
    // been processed and the clock advanced.
    return captured[static_cast<size_t>(outputIndex(port))][static_cast<size_t>(voice)];
}

Samples ModuleHarness::output(const std::string& port, int voice) const
{
    return captured[static_cast<size_t>(outputIndex(port))][static_cast<size_t>(voice)];
}

int ModuleHarness::outputVoices(const std::string& port) const
{
    // The count is the module's output after its last process call, not a captured value.
    return mod->outputs[static_cast<size_t>(outputIndex(port))].voices;
}

namespace
{
size_t endOf(const Samples& s, size_t to)
{
    // A 0 for to means the end; any value past the end is cut to the end.
    return to == 0 || to > s.size() ? s.size() : to;
}
} // namespace

double rms(const Samples& s, size_t from, size_t to)
{
    to = endOf(s, to);
    // An empty or reversed range gives 0 rather than dividing by zero.
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

double peak(const Samples& s, size_t from, size_t to)
{
    to = endOf(s, to);
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, static_cast<double>(std::abs(s[i])));
    return p;
}

double mean(const Samples& s, size_t from, size_t to)
{
    to = endOf(s, to);
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += s[i];
    return sum / static_cast<double>(to - from);
}

double frequencyByZeroCrossings(const Samples& s, double sampleRate, size_t from)
{
    // The mean is subtracted first so a signal with a DC offset still crosses the centre line.
    const double centre = mean(s, from);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < s.size(); ++i)
    {
        const double a = s[i - 1] - centre, b = s[i] - centre;
        if (a < 0.0 && b >= 0.0)
        {
            // Linear interpolation between the two samples: a = −0.2, b = 0.6 puts the crossing a
            // quarter of the way from i−1 to i.
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    // The first crossing only starts the span; each later rising crossing ends one full period.
    // For example, 10 periods over 480 samples at 48 kHz gives 1000 Hz.
    if (crossings == 0)
        return 0.0;
    return sampleRate * crossings / (last - first);
}

double amplitudeAt(const Samples& s, double sampleRate, double frequency, size_t from)
{
    if (from >= s.size())
        return 0.0;
    // A single-bin DFT over the rest of the signal, from `from` on.
    const double w = 2.0 * lw::piOf<double> * frequency / sampleRate;
    double re = 0.0, im = 0.0;
    const size_t n = s.size() - from;
    for (size_t i = 0; i < n; ++i)
    {
        // Hann window keeps leakage from neighbouring components small.
        const double window = 0.5 - 0.5 * std::cos(2.0 * lw::piOf<double> * static_cast<double>(i) / static_cast<double>(n));
        re += s[from + i] * window * std::cos(w * static_cast<double>(i));
        im -= s[from + i] * window * std::sin(w * static_cast<double>(i));
    }
    // The Hann window sums to n/2, and the factor 2 restores the half of a real sine's energy that
    // sits at the negative frequency, so a unit sine on the measured frequency reads as about 1.
    return 2.0 * std::sqrt(re * re + im * im) / (static_cast<double>(n) * 0.5);
}

double dominantFrequency(const Samples& s, double sampleRate, double lo, double hi, size_t from)
{
    const size_t n = from < s.size() ? s.size() - from : 0;
    // With 48000 samples at 48 kHz, the bins are 1 Hz apart.
    const double binWidth = sampleRate / static_cast<double>(n);
    const long first = std::max(1L, static_cast<long>(lo / binWidth));
    // The range stops two bins below Nyquist so the probe one bin past last still lies below it.
    const long last = std::min(static_cast<long>(n / 2) - 2, static_cast<long>(hi / binWidth) + 1);
    // With n of 0 the bin width is infinite and last comes out negative, so this guard returns 0
    // before any bin is probed.
    if (from >= s.size() || last < first)
        return 0.0;
    std::vector<double> mags;
    // One extra bin each side gives the best bin neighbours for the interpolation.
    for (long k = first - 1; k <= last + 1; ++k)
        mags.push_back(amplitudeAt(s, sampleRate, static_cast<double>(k) * binWidth, from));
    size_t best = 1;
    for (size_t i = 1; i + 1 < mags.size(); ++i)
        if (mags[i] > mags[best])
            best = i;
    const double a = mags[best - 1], b = mags[best], c = mags[best + 1];
    const double denominator = a - 2.0 * b + c;
    // A parabola through the peak and its two neighbours: equal neighbours give an offset of 0; a
    // larger right neighbour moves the estimate toward it.
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    // best indexes mags, whose entry 0 is bin first − 1.
    return (static_cast<double>(first - 1 + static_cast<long>(best)) + offset) * binWidth;
}

long firstCrossing(const Samples& s, float threshold, bool rising, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
        if (rising ? s[i] >= threshold : s[i] <= threshold)
            return static_cast<long>(i);
    return -1;
}

bool allFinite(const Samples& s)
{
    return std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); });
}

bool anySubnormal(const Samples& s)
{
    return std::any_of(s.begin(), s.end(), [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; });
}

double toDb(double ratio)
{
    // A ratio of 0.5 gives about −6.02 dB; 0 gives minus infinity.
    return 20.0 * std::log10(ratio);
}

namespace
{
EngineRender renderInBlocks(lw::Engine& engine, long numSamples, const std::vector<lw::MidiEvent>& events,
                            const std::vector<int>& blockSizes, const lw::Transport& transport, const lw::Module* probe)
{
    EngineRender out;
    if (probe != nullptr)
        out.probe.assign(probe->outputs.size(), std::vector<Samples>(lw::maxVoices));
    // Both channels start zeroed, and each block's engine call writes at its offset into them.
    out.left.assign(static_cast<size_t>(numSamples), 0.0f);
    out.right.assign(static_cast<size_t>(numSamples), 0.0f);
    std::vector<lw::MidiEvent> blockEvents;
    size_t nextEvent = 0;
    lw::Transport t = transport;
    size_t block = 0;
    for (long start = 0, n = 0; start < numSamples; start += n, ++block)
    {
        // Block sizes cycle: {64, 100} alternates 64, 100, 64, …, and the last block is cut to
        // what remains.
        n = std::min<long>(blockSizes[block % blockSizes.size()], numSamples - start);
        blockEvents.clear();
        // Events are taken in order, so they must be sorted by sampleOffset; an event earlier than
        // the block start is clamped to its first sample.
        while (nextEvent < events.size() && events[nextEvent].sampleOffset < start + n)
        {
            lw::MidiEvent e = events[nextEvent++];
            e.sampleOffset = static_cast<int32_t>(std::max<long>(0, e.sampleOffset - start));
            blockEvents.push_back(e);
        }
        // The position is computed from the block start; a tempo of 1 bpm or less reads as 120. At
        // 120 bpm and 48 kHz, a block starting at sample 48000 is 2 quarters in.
        t.ppq = transport.ppq
                + static_cast<double>(start) * (transport.bpm > 1.0 ? transport.bpm : 120.0) / 60.0 / engine.currentSampleRate();
        engine.process(out.left.data() + start, out.right.data() + start, static_cast<int>(n), blockEvents.data(),
                       static_cast<int>(blockEvents.size()), t);
        // Outputs are read after each engine call; renderEngine caps the block size while probing
        // so nothing is missed between reads.
        if (probe != nullptr)
            appendOutputs(out.probe, *probe, static_cast<int>(n));
    }
    return out;
}
} // namespace

EngineRender renderEngine(lw::Engine& engine, long numSamples, const std::vector<lw::MidiEvent>& events, int blockSize,
                          const lw::Transport& transport, const lw::Module* probe)
{
    // A probe sees only the last sub-block of each host block.
    if (probe != nullptr)
        blockSize = std::min(blockSize, lw::subBlockSize);
    return renderInBlocks(engine, numSamples, events, { blockSize }, transport, probe);
}

EngineRender renderEngine(lw::Engine& engine, long numSamples, const std::vector<lw::MidiEvent>& events, const std::vector<int>& blockSizes)
{
    // This form uses a default transport and no probe.
    return renderInBlocks(engine, numSamples, events, blockSizes, {}, nullptr);
}
} // namespace lwtest
