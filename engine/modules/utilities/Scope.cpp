/*
 * Records the first voice of two inputs on the audio thread into a private buffer, then copies
 * each full frame into atomics that the display thread reads through readFrame. render decides
 * when a frame starts, keeps one sample in every step, and calls publish once the buffer is full.
 * publish and readFrame share traceSequence as a sequence lock, and frameCount tells a reader
 * whether any frame exists yet.
 */
#include "engine/modules/utilities/Scope.h"

#include "engine/dsp/FastMath.h"
#include "engine/ModuleRecord.h"
#include "engine/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace lw
{
Scope::Scope()
{
    for (auto& channel : trace)
        for (auto& point : channel)
            point.store(0.0f, std::memory_order_relaxed);
    for (auto& flag : traceActive)
        flag.store(false, std::memory_order_relaxed);
}

void Scope::publish()
{
    // Odd while copying; the fence keeps the copy from being seen before the mark.
    const uint32_t sequence = traceSequence.load(std::memory_order_relaxed);
    traceSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < points; ++i)
            trace[c][i].store(capture[c][i], std::memory_order_relaxed);
    traceActive[0].store(inputs[aInput] != nullptr);
    traceActive[1].store(inputs[bInput] != nullptr);
    frameCount.fetch_add(1);
    // The release store closes the copy. Back on an even value, the sequence has moved on by two
    // for each published frame.
    traceSequence.store(sequence + 2, std::memory_order_release);
}

bool Scope::readFrame(ScopeFrame& frame) const
{
    // Four tries at most. A try is dropped when it finds the writer mid-copy (an odd sequence) or
    // when the sequence changed while it was copying.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const uint32_t before = traceSequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        const int32_t number = frameCount.load();
        if (number == 0)
            return false;
        ScopeFrame copy;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < points; ++i)
                copy.trace[c][i] = trace[c][i].load(std::memory_order_relaxed);
            copy.active[c] = traceActive[c].load(std::memory_order_relaxed);
        }
        // The fence keeps the point loads ahead of the second sequence load, so a torn copy shows
        // up as a changed sequence.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (traceSequence.load(std::memory_order_relaxed) != before)
            continue;
        copy.number = number;
        frame = copy;
        return true;
    }
    return false;
}

void Scope::process(const ProcessContext& context)
{
    render(context);
}

LW_VECTOR_CLONES void Scope::render(const ProcessContext& context)
{
    // This is the number of input samples per point: the time knob spread over 256 points
    // (0.00390625 is 1/256), never below one. At 48 kHz, the default 0.03 s gives 5.625.
    const float step = std::max(1.0f, param(timeParam) * context.sampleRate * 0.00390625f);
    const bool trig = param(triggerParam) > 0.5f;
    // Wait at most this long for a crossing: the fixed wait plus one frame length.
    const int32_t waitLimit = triggerWait - static_cast<int32_t>(step * -256.0f);
    const Signal* inA = patchedInput(*this, aInput);
    const Signal* inB = patchedInput(*this, bInput);

    for (int s = 0; s < context.numSamples; ++s)
    {
        // The first voice only; a frame never depends on the voice count.
        const float a = inA != nullptr && inA->voices > 0 ? inA->data[0][s] : 0.0f;
        const float b = inB != nullptr && inB->voices > 0 ? inB->data[0][s] : 0.0f;

        if (! capturing)
        {
            ++waitCount;
            const bool rising = lastSample < 0.0f && a >= 0.0f;
            lastSample = a;
            // With the trigger off, the first waiting sample starts a frame. With it on, a frame
            // waits for a rising crossing or for waitCount to pass waitLimit.
            if (trig && ! rising && waitCount <= waitLimit)
                continue;
            capturing = true;
            writeIndex = 0;
            waitCount = 0;
            // Zero means the starting sample is also the frame's first point, since the decrement
            // below takes the countdown to -1.
            countdown = 0.0f;
        }
        else
        {
            lastSample = a;
        }

        countdown -= 1.0f;
        if (countdown <= 0.0f)
        {
            // Adding the step instead of resetting the countdown keeps a fractional step's
            // remainder, so points lie step samples apart on average.
            countdown += step;
            // The display cannot draw a NaN point; show a broken signal as 0 V.
            capture[0][writeIndex] = finiteOr(a, 0.0f);
            capture[1][writeIndex] = finiteOr(b, 0.0f);
            if (++writeIndex >= points)
            {
                publish();
                capturing = false;
            }
        }
    }
}

ModuleSpec Scope::record()
{
    return moduleRecord<Scope>("scope", "Oszilloskop",
                               "Zeigt zwei Signale als Kurve. Gelb: Kanal 1, Blau: Kanal 2 (jeweils die erste Stimme).")
        .category(utilities)
        .width(16)
        .columns(3)
        .display(DisplayKind::scope, 170)
        .param(timeParam, ParamSpec("time", "Zeit", 0.005f, 2.0f, 0.03f, Unit::seconds).withCentre(0.05f).withSmallKnob())
        .param(rangeParam, ParamSpec("range", "Bereich", 1.0f, 12.0f, 6.0f, Unit::volts).withSmallKnob())
        .param(triggerParam, ParamSpec::choice("trigger", "Trigger", { "Aus", "An" }, 1))
        .input(aInput, PortSpec("a", "Kanal 1"))
        .input(bInput, PortSpec("b", "Kanal 2"));
}

std::unique_ptr<Module> makeScope()
{
    return makeModule<Scope>();
}
} // namespace lw
