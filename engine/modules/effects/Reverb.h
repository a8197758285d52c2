#pragma once

#include "engine/DelayLine.h"
#include "engine/Module.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lw
{
// Stereo hall: eight damped feedback combs per side into four series
// allpasses per side, fed by a mono sum through a short predelay.
class Reverb : public Module
{
public:
    struct Comb
    {
        std::vector<float> buffer;
        int32_t pos = 0;
        float filterStore = 0.0f;

        void resize(int length);
        float step(float x, float room, float damp)
        {
            const float y = buffer[static_cast<size_t>(pos)];
            filterStore = y * (1.0f - damp) + filterStore * damp;
            buffer[static_cast<size_t>(pos)] = filterStore * room + x;
            if (++pos == static_cast<int32_t>(buffer.size()))
                pos = 0;
            return y;
        }
    };

    struct Allpass
    {
        std::vector<float> buffer;
        int32_t pos = 0;

        void resize(int length);
        float step(float x)
        {
            const float b = buffer[static_cast<size_t>(pos)];
            buffer[static_cast<size_t>(pos)] = 0.5f * b + x;
            if (++pos == static_cast<int32_t>(buffer.size()))
                pos = 0;
            return b - x;
        }
    };

    static constexpr int combsPerSide = 8;
    static constexpr int allpassesPerSide = 4;

    Comb combs[2 * combsPerSide];
    Allpass allpasses[2 * allpassesPerSide];
    DelayLine predelay;

    void prepare(float newSampleRate) override;
    void process(const ProcessContext& context) override;

    // Stage lengths at 44.1 kHz, left side; the right side is 23 samples longer.
    static const int combTuning[combsPerSide];
    static const int allpassTuning[allpassesPerSide];
    static constexpr int stereoSpread = 23;

private:
    void clearMemory();
};

std::unique_ptr<Module> makeReverb();
ModuleSpec reverbSpec();
} // namespace lw
