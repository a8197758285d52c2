#pragma once

#include "engine/Module.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace lw
{
// One whole published frame as the display draws it.
struct ScopeFrame
{
    static constexpr int points = 256;
    float trace[2][points] = {};
    bool active[2] = {};
    int32_t number = 0;
};

// Records the first voice of two inputs into frames of 256 points. With the
// trigger on, a frame starts at a rising zero crossing of channel 1, or after
// a bounded wait so a flat signal still refreshes the picture.
class Scope : public Module
{
public:
    enum ParamId : int
    {
        timeParam,
        rangeParam,
        triggerParam,
        paramsLen
    };
    enum InputId : int
    {
        aInput,
        bInput,
        inputsLen
    };
    enum OutputId : int
    {
        outputsLen
    };

    static ModuleSpec record();

    static constexpr int points = ScopeFrame::points;
    static constexpr int triggerWait = 4800;

    // Published for the display; read them through readFrame. The points are
    // atomics and every copy into them is bracketed by traceSequence (odd
    // while copying), so a reader can tell a whole frame from a torn one.
    std::atomic<float> trace[2][points];
    std::atomic<bool> traceActive[2];
    std::atomic<int32_t> frameCount { 0 };
    std::atomic<uint32_t> traceSequence { 0 };

    // Private to process.
    float capture[2][points] = {};
    bool capturing = false;
    int32_t writeIndex = 0;
    int32_t waitCount = 0;
    float countdown = 0.0f;
    float lastSample = 0.0f;

    Scope();
    void process(const ProcessContext& context) override;

    // Copies the last published frame; false when none has been published yet
    // or the audio thread kept replacing it during the attempts (try again later).
    // Lock-free, for the display's thread.
    bool readFrame(ScopeFrame& frame) const;

private:
    void render(const ProcessContext& context);
    void publish();
};

// The factory of the "scope" type.
std::unique_ptr<Module> makeScope();
} // namespace lw
