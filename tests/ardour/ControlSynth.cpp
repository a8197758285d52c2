// The smallest JUCE instrument: one sine voice at the last held key's pitch.
// Built the same way as the product's plug-in, it tells faults of a host and of
// JUCE's VST3 wrapper apart from the product's own.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

class ControlSynth : public juce::AudioProcessor
{
public:
    // Declares one output bus, stereo and enabled by default; there is no input bus.
    ControlSynth() : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)) {}

    const juce::String getName() const override { return "LitzenwirrControlSynth"; }

    void prepareToPlay(double newSampleRate, int) override
    {
        // Resetting phase and note means a restarted host begins in silence with the sine at phase
        // 0.
        sampleRate = newSampleRate;
        phase = 0.0;
        note = -1;
    }

    void releaseResources() override {}

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        const auto& out = layouts.getMainOutputChannelSet();
        // Either layout works because renderSine writes the same value to every channel in the
        // buffer.
        return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    }

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // The buffer is cleared first, so segments without a held note stay silent. Each event's
        // sample position splits the block: samples before it use the note held until then. With
        // one note-on at sample 100, samples 0 to 99 keep the old note and the new pitch starts at
        // 100.
        buffer.clear();
        int start = 0;
        for (const auto metadata : midi)
        {
            renderSine(buffer, start, metadata.samplePosition);
            start = metadata.samplePosition;
            const auto message = metadata.getMessage();
            if (message.isNoteOn())
                note = message.getNoteNumber();
            else if (message.isNoteOff() && message.getNoteNumber() == note)
                note = -1;
        }
        // Renders the rest of the block after the last event, or the whole block when there are no
        // events.
        renderSine(buffer, start, buffer.getNumSamples());
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    static constexpr double level = 0.25;
    double sampleRate = 48000.0;
    double phase = 0.0;
    int note = -1;

    void renderSine(juce::AudioBuffer<float>& buffer, int from, int to)
    {
        if (note < 0)
            return;
        // Equal temperament with note 69 at 440 Hz: note 81 gives 880 Hz, and at 48000 Hz the step
        // per sample is 2π × 880 / 48000, about 0.1152 radians.
        const double step = juce::MathConstants<double>::twoPi * 440.0 * std::pow(2.0, (note - 69) / 12.0) / sampleRate;
        for (int i = from; i < to; ++i)
        {
            const auto value = static_cast<float>(level * std::sin(phase));
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample(channel, i, value);
            // Wrapping with fmod keeps the phase in [0, 2π) so it cannot grow without bound; the
            // phase carries over between segments and blocks, so a pitch change does not jump the
            // waveform.
            phase = std::fmod(phase + step, juce::MathConstants<double>::twoPi);
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlSynth)
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ControlSynth();
}
