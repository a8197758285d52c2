#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/DampedComb.h"
#include "engine/dsp/DelayLine.h"
#include "engine/Module.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lw
{
// Stereo hall: eight damped feedback combs per side into four series
// allpasses per side, fed by a mono sum through a short predelay.
// Schroeder-Moorer structure with the Freeverb tunings (Jezar at Dreampoint, 2000).
class Reverb : public Module
{
public:
    enum ParamId : int
    {
        sizeParam,
        dampParam,
        mixParam,
        widthParam,
        predelayParam,
        paramsLen
    };
    enum InputId : int
    {
        leftInput,
        rightInput,
        inputsLen
    };
    enum OutputId : int
    {
        leftOutput,
        rightOutput,
        outputsLen
    };

    static ModuleSpec record();

    // A stage's line: `length` samples, then a sub-block of spare ones that
    // stand in for its first samples while a row across its end is worked on.
    struct Comb
    {
        std::vector<float> buffer;
        int32_t length = 0;
        int32_t pos = 0;

        void resize(int samples);
        void release();

        // Comb steps over a sub-block, each output added into `sum`: read,
        // damp (`filterStore` is the damping filter's state), write back with
        // feedback plus the input.
        void run(const float* x, float* sum, int n, float room, float damp, float& filterStore)
        {
            float* memory = buffer.data();
            int32_t p = pos;
            float store = filterStore;
            for (int s = 0; s < n; ++s)
            {
                const float y = memory[p];
                dampedCombStep(memory[p], x[s], room, 1.0f - damp, damp, store);
                if (++p == length)
                    p = 0;
                sum[s] += y;
            }
            pos = p;
            filterStore = store;
        }
    };

    struct Allpass
    {
        std::vector<float> buffer;
        int32_t length = 0;
        int32_t pos = 0;

        void resize(int samples);
        void release();

        // Allpass steps over a sub-block, in place.
        void run(float* signal, int n)
        {
            float* memory = buffer.data();
            int32_t p = pos;
            for (int s = 0; s < n; ++s)
            {
                allpassStep(signal[s], memory[p]);
                if (++p == length)
                    p = 0;
            }
            pos = p;
        }
    };

    static constexpr int combsPerSide = 8;
    static constexpr int allpassesPerSide = 4;

    Comb combs[2 * combsPerSide];
    // The combs' damping filter states, in comb order: a side's eight side by side.
    alignas(32) float combStores[2 * combsPerSide] = {};
    Allpass allpasses[2 * allpassesPerSide];
    DelayLine predelay;

    // Bytes prepare allocates at a rate: every stage and the predelay.
    static double memoryNeed(float rate);

    void prepare(float newSampleRate) override;
    void prepareWithoutMemory(float newSampleRate) override;
    void process(const ProcessContext& context) override;

    // Stage lengths at 44.1 kHz, left side; the right side is 23 samples longer.
    static const int combTuning[combsPerSide];
    static const int allpassTuning[allpassesPerSide];
    static constexpr int stereoSpread = 23;

private:
    void clearMemory();
    // Both sides' combs summed into `sumL`/`sumR`, and both allpass chains over
    // `left`/`right`, a whole sub-block at a time (see Reverb.cpp).
    // Both return whether they wrote only zeros; told not to `listen` (the
    // sub-block is known to hold sound already) they skip the check and say no.
    bool runCombs(const float* mono, float* sumL, float* sumR, int n, float room, float damp, bool listen);
    bool runAllpasses(float* left, float* right, int n, bool listen);
    // The same, sample by sample: for lines shorter than two sub-blocks.
    void runCombsSerially(const float* mono, float* sumL, float* sumR, int n, float room, float damp);
    void runAllpassesSerially(float* left, float* right, int n);
    bool readPredelay(const float* inL, const float* inR, float* mono, int n, float delay);
    void mixOutputs(const float* inL, const float* inR, const float* aL, const float* aR, int n);
    bool isSilent(const float* inL, const float* inR, int n) const;
    void passSilence(int n);

    // Zeros written in a row to every line, and the longest line: once the
    // first reaches the second the reverb holds nothing.
    int32_t silentWrites = 0;
    int32_t longestLine = 0;
};

// The factory of the "reverb" type.
std::unique_ptr<Module> makeReverb();
} // namespace lw
