#include "engine/Engine.h"
#include "engine/BlockContext.h"
#include "engine/dsp/FastMath.h"
#include "engine/ModuleRules.h"
#include "engine/dsp/Peak.h"
#include "engine/dsp/ZeroRow.h"
#include "engine/block/Rows.h"

#include <algorithm>
#include <cmath>

namespace lw
{
namespace
{
// The voices' sum through the soft clipper, for the sub-block's rows at once
// so the loops vectorise; a non-finite sum gives silence. Samples past the
// sub-block are computed from stale rows and thrown away.
LW_INLINE void clipRow(const float* __restrict sum, const float* __restrict gains, int length, float* __restrict out)
{
    for (int s = 0; s < length; ++s)
    {
        const float y = fast::tanhAccurate(sum[s] * 0.08f * gains[s]);
        out[s] = std::isfinite(y) ? y : 0.0f;
    }
}

// Silence (zeros of either sign, the idle patch's usual output) clips to +0
// without the curve.
LW_INLINE void clipOrClearRow(const float* sum, const float* gains, int numSamples, int length, float* out)
{
    if (isZeroRow(sum, numSamples))
        clearRow(out, length);
    else
        clipRow(sum, gains, length, out);
}

// A single voice is clipped from its own row: its sum (0 + x) differs from it
// only in the sign of a zero, which the clipper maps to +0 either way.
LW_INLINE void saturateRow(const Signal* in, const float* gains, int numSamples, float* out)
{
    const int length = rowLength(numSamples);
    if (in != nullptr && in->voices == 1)
    {
        clipOrClearRow(in->data[0], gains, numSamples, length, out);
        return;
    }
    alignas(32) float sum[subBlockSize];
    sumVoicesRow(in, sum, length);
    clipOrClearRow(sum, gains, numSamples, length, out);
}

// Both sides in one call, with their peaks added into `peaks`; a right side
// fed like the left is a copy of it.
LW_VECTOR_CLONES void saturate(const Signal* inL, const Signal* inR, const float* gains, int numSamples, float* outL, float* outR,
                               float* peaks)
{
    saturateRow(inL, gains, numSamples, outL);
    if (inR == inL)
        copyRow(outL, outR, rowLength(numSamples));
    else
        saturateRow(inR, gains, numSamples, outR);
    peaks[0] = std::max(peaks[0], rowPeak(outL, numSamples));
    peaks[1] = std::max(peaks[1], rowPeak(outR, numSamples));
}

// A meter's peak raised to `peak` unless it already stands higher, in one
// step: the editor takes the peak by exchanging it for zero, and a plain load
// and store around that exchange would publish the taken peak a second time.
// Relaxed: the meters need the value, not an ordering.
void raisePeak(std::atomic<float>& meter, float peak)
{
    float shown = meter.load(std::memory_order_relaxed);
    while (shown < peak && ! meter.compare_exchange_weak(shown, peak, std::memory_order_relaxed))
    {
    }
}
} // namespace

void Engine::prepare(double newSampleRate)
{
    std::lock_guard<std::mutex> structureLock(structureMutex);
    std::lock_guard<std::mutex> processLock(processMutex);
    sampleRate = static_cast<float>(newSampleRate);
    computeGateDecay();
    prepareModules();
    resetVoices();
    std::fill(std::begin(gateSmooth), std::end(gateSmooth), 0.0f);
}

void Engine::deferEvents(const MidiEvent* events, int numEvents, int numSamples)
{
    for (int i = 0; i < numEvents && deferredEvents.size() < deferredEvents.capacity(); ++i)
        if (events[i].sampleOffset < numSamples)
            deferredEvents.push_back(events[i]);
}

void Engine::process(float* left, float* right, int numSamples, const MidiEvent* events, int numEvents, const Transport& transport)
{
    std::unique_lock<std::mutex> processLock(processMutex, std::try_to_lock);
    if (! processLock.owns_lock())
    {
        std::fill(left, left + std::max(0, numSamples), 0.0f);
        std::fill(right, right + std::max(0, numSamples), 0.0f);
        deferEvents(events, numEvents, numSamples);
        return;
    }

    const int requested = std::clamp(static_cast<int>(requestedVoices.load()), 1, maxVoices);
    if (requested != activeVoices)
    {
        activeVoices = requested;
        resetVoices();
    }

    // Events held back from silent blocks take effect at this block's start.
    for (const MidiEvent& e : deferredEvents)
        handleMidi(e);
    deferredEvents.clear();

    float blockMacros[macroCount];
    for (int i = 0; i < macroCount; ++i)
        blockMacros[i] = macros[i].load();

    Transport settled = transport;
    settled.bpm = std::isfinite(transport.bpm) && transport.bpm > 1.0 ? transport.bpm : 120.0;
    ProcessContext context = blockContext(sampleRate, activeVoices, { &keyPitch, &keyGate, &keyVelocity, &keyPressure, &keyGateLevel },
                                          settled, heldNotes, blockMacros);

    // The meters' peaks, published once per host block.
    float peaks[2] = { 0.0f, 0.0f };
    int nextEvent = 0;
    for (int offset = 0; offset < numSamples; offset += subBlockSize)
    {
        const int n = std::min(subBlockSize, numSamples - offset);
        while (nextEvent < numEvents && events[nextEvent].sampleOffset < offset + n)
            handleMidi(events[nextEvent++]);

        updateKeyboardSignals(n);

        context.numSamples = n;
        context.pitchBend = pitchBend / 12.0f;
        context.modWheel = modWheel;
        context.heldNoteCount = heldCount;
        context.ppq = static_cast<double>(offset) * context.ppqPerSample + transport.ppq;

        if (n < subBlockSize)
            keepLoopReadRows();
        for (Module* m : order)
            m->process(context);

        mixOutput(left + offset, right + offset, n, peaks);
        // Last, as the output may hear a row a loop reads too.
        lastSubBlockLength = n;
        if (n < subBlockSize)
            turnLoopReadRows(n);
    }
    raisePeak(peakLeft, peaks[0]);
    raisePeak(peakRight, peaks[1]);
}

void Engine::keepLoopReadRows()
{
    for (size_t i = 0; i < loopReadOutputs.size(); ++i)
        loopReadBefore[i] = *loopReadOutputs[i];
}

// Before a sub-block of n samples the row held the 32 samples up to its start;
// after it, the last 32 - n of those come first, then the n new ones.
void Engine::turnLoopReadRows(int n)
{
    for (size_t i = 0; i < loopReadOutputs.size(); ++i)
    {
        Signal& out = *loopReadOutputs[i];
        const Signal& before = loopReadBefore[i];
        for (int v = 0; v < out.voices; ++v)
        {
            alignas(32) float row[subBlockSize];
            std::copy(before.data[v] + n, before.data[v] + subBlockSize, row);
            std::copy(out.data[v], out.data[v] + n, row + subBlockSize - n);
            copyRow(row, out.data[v], subBlockSize);
        }
    }
}

// A loop closed right after a short sub-block: the row was not turned, and past
// the sub-block it holds samples from before it, so its last sample is held.
void Engine::holdNewLoopReadRows(const std::vector<Signal*>& previous)
{
    const int n = lastSubBlockLength;
    if (n >= subBlockSize)
        return;
    for (Signal* out : loopReadOutputs)
        if (std::find(previous.begin(), previous.end(), out) == previous.end())
            for (int v = 0; v < out->voices; ++v)
                std::fill(out->data[v] + n, out->data[v] + subBlockSize, out->data[v][n - 1]);
}

void Engine::mixOutput(float* left, float* right, int numSamples, float* peaks)
{
    const Signal* inL = output->inputs[0];
    const Signal* inR = output->inputs[1] != nullptr ? output->inputs[1] : inL;

    // The volume knob rarely moves: its gain is computed again only when it does.
    const float db = volumeDb.load(std::memory_order_relaxed);
    if (! (db == volumeGainDb))
    {
        volumeGain = std::pow(10.0f, db * 0.05f);
        volumeGainDb = db;
    }
    const float target = volumeGain;
    alignas(32) float ramp[subBlockSize];
    fillRamp(ramp, gain, (target - gain) / static_cast<float>(numSamples), rowLength(numSamples));
    gain = target;

    alignas(32) float rowL[subBlockSize];
    alignas(32) float rowR[subBlockSize];
    saturate(inL, inR, ramp, numSamples, rowL, rowR, peaks);
    copySamples(rowL, left, numSamples);
    copySamples(rowR, right, numSamples);
}
} // namespace lw
