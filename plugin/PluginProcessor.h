#pragma once

#include "engine/Engine.h"
#include "engine/PatchData.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The one audio processor: holds the engine, the ten host parameters, the
// on-screen keyboard's note state and the modules parked after a patch load.
class LitzenwirrProcessor : public juce::AudioProcessor, public juce::ChangeBroadcaster
{
public:
    LitzenwirrProcessor();
    ~LitzenwirrProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Loads a patch; replaced modules are freed at once, or parked while an
    // editor may still show them. Sends a change message. False, changing
    // nothing, for a patch over the engine's memory budget.
    bool applyPatch(const PatchData& patch);
    void disposePendingModules();

    lw::Engine engine;
    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    // Written by the editor, read by state saving on whatever thread the host uses.
    std::atomic<int32_t> editorWidth { 0 };
    std::atomic<int32_t> editorHeight { 0 };
    std::atomic<float> editorZoom { 0.0f };
    std::mutex pendingMutex;
    std::vector<std::unique_ptr<lw::Module>> pendingModules;

private:
    std::vector<lw::MidiEvent> midiEvents;
    std::vector<float> monoScratch;
    std::atomic<float>* volumeParam = nullptr;
    std::atomic<float>* voicesParam = nullptr;
    std::atomic<float>* macroParams[lw::macroCount] = {};

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    void sanitiseHostParameters(juce::ValueTree& state) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LitzenwirrProcessor)
};

namespace lw
{
// The block's MIDI in engine form: offsets kept inside the block, at most
// `capacity` events, short messages padded with zeros. Never allocates
// beyond the list's reserved capacity.
void convertMidi(const juce::MidiBuffer& midi, int numSamples, std::vector<MidiEvent>& events, size_t capacity);

// The host position in engine form; tempo only when finite and 1 to 999 BPM,
// the musical position only when finite.
Transport transportFrom(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

// The restored editor size and zoom, kept within what the editor can draw (0 = unset).
int32_t sanitiseEditorWidth(int32_t width);
int32_t sanitiseEditorHeight(int32_t height);
float sanitiseEditorZoom(double zoom);
} // namespace lw
