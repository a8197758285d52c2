/*
 * Tests the plugin processor as a host drives it. The checks cover the ten parameters and their
 * texts, fixed host answers, bus layouts and the editor lifecycle. They also cover the block path,
 * where host MIDI, on-screen keyboard notes, transport and raw parameter values become engine
 * input. play sends a four-note chord with note-ons at sample 0 and note-offs at the midpoint,
 * renderSilence sends no MIDI, and cycleLengths measures periods between upward zero crossings.
 * Checks that count modules or expect sound run only when every type of template one is
 * registered.
 */
#include "tests/kit/AllocationCounter.h"
#include "tests/kit/PluginTestKit.h"
#include "plugin/MacroParameterId.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Templates.h"

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
// Plays a chord through processBlock in host blocks and returns what came out.
juce::AudioBuffer<float> play(LitzenwirrProcessor& p, int channels, int totalSamples, int blockSize)
{
    // out holds the whole run, and block is one host block reused and resized each step.
    juce::AudioBuffer<float> out(channels, totalSamples);
    juce::AudioBuffer<float> block(channels, blockSize);
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        // The last block may be shorter. For example, 48000 samples in blocks of 512 end with a
        // block of 384.
        const int n = std::min(blockSize, totalSamples - start);
        // The arguments are keepExistingContent false, clearExtraSpace false and avoidReallocating
        // true. Shrinking for the last block reuses the storage instead of reallocating.
        block.setSize(channels, n, false, false, true);
        juce::MidiBuffer midi;
        if (start == 0)
            for (int note : { 48, 55, 60, 64 })
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        // The note-offs go into whichever block holds the midpoint, at its offset within that
        // block. For 48000 samples in 512-sample blocks, the midpoint 24000 lies in the block
        // starting at 23552, at offset 448.
        if (start <= totalSamples / 2 && totalSamples / 2 < start + n)
            for (int note : { 48, 55, 60, 64 })
                midi.addEvent(juce::MidiMessage::noteOff(1, note), totalSamples / 2 - start);
        // Only the first n samples of each channel are copied, since the block was resized to n.
        p.processBlock(block, midi);
        for (int c = 0; c < channels; ++c)
            out.copyFrom(c, start, block, c, 0, n);
    }
    return out;
}

// Returns false if any module type of template one is missing from the registry.
bool templateOneRegistered()
{
    for (const ModuleState& m : buildTemplate(1).modules)
        if (! lwtest::registered(m.type))
            return false;
    return true;
}

// Returns whatever the test stored. An empty Optional plays a host that reports no position.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// Blocks of `blockSize` samples with no MIDI; returns the left channel.
std::vector<float> renderSilence(LitzenwirrProcessor& p, int totalSamples, int blockSize)
{
    // block is never cleared between calls, and blockSize samples are appended per call. When
    // totalSamples is not a multiple of blockSize, the result is longer than totalSamples.
    std::vector<float> out;
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        p.processBlock(block, midi);
        out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
    }
    return out;
}

// Samples between successive upward zero crossings.
std::vector<int> cycleLengths(const std::vector<float>& x)
{
    std::vector<int> lengths;
    // last stays -1 until the first crossing, which only marks a start. So n crossings give n-1
    // lengths.
    int last = -1;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (last >= 0)
                lengths.push_back(static_cast<int>(i) - last);
            last = static_cast<int>(i);
        }
    return lengths;
}
} // namespace

TEST(Processor, ParameterSurface)
{
    LitzenwirrProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ(params.size(), 10);
    const char* ids[] = { "volume", "voices", "makro1", "makro2", "makro3", "makro4", "makro5", "makro6", "makro7", "makro8" };
    for (int i = 0; i < 10; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(params[i]);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->getParameterID(), ids[i]);
        EXPECT_EQ(withId->getVersionHint(), 1);
        EXPECT_TRUE(withId->isAutomatable());
        EXPECT_FALSE(withId->isMetaParameter());
        EXPECT_TRUE(withId->getLabel().isEmpty());
    }
    // A 100-character limit returns the full names. fromUTF8 is needed because the volume name has
    // a non-ASCII letter.
    EXPECT_EQ(params[0]->getName(100), juce::String::fromUTF8("Lautstärke"));
    EXPECT_EQ(params[1]->getName(100), "Stimmen");
    EXPECT_EQ(params[2]->getName(100), "Makro 1");
    EXPECT_EQ(params[9]->getName(100), "Makro 8");

    auto* volume = dynamic_cast<juce::AudioParameterFloat*>(params[0]);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->range.start, -36.0f);
    EXPECT_EQ(volume->range.end, 6.0f);
    EXPECT_FLOAT_EQ(volume->range.interval, 0.1f);
    EXPECT_EQ(volume->get(), 0.0f);
    auto* voices = dynamic_cast<juce::AudioParameterChoice*>(params[1]);
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(voices->choices, juce::StringArray({ "1", "2", "3", "4", "5", "6", "7", "8" }));
    EXPECT_EQ(voices->getIndex(), 7);
    EXPECT_EQ(voices->getCurrentValueAsText(), "8");
    for (int i = 2; i < 10; ++i)
    {
        auto* macro = dynamic_cast<juce::AudioParameterFloat*>(params[i]);
        ASSERT_NE(macro, nullptr);
        EXPECT_EQ(macro->get(), 0.5f);
        EXPECT_FLOAT_EQ(macro->range.interval, 0.001f);
    }
}

// The macro module's knobs find their host parameter by this id.
TEST(Processor, MacroParameterIdNamesEachHostMacro)
{
    LitzenwirrProcessor p;
    const auto& params = p.getParameters();
    // Macro n sits at params[n + 1], after volume and voices; makro1 is at index 2.
    for (int number = 1; number <= lw::macroCount; ++number)
        EXPECT_EQ(p.apvts.getParameter(lw::macroParameterId(number)), params[number + 1]) << number;
    EXPECT_EQ(lw::macroParameterId(3), "makro3");
    // One past the last macro number names no parameter.
    EXPECT_EQ(p.apvts.getParameter(lw::macroParameterId(lw::macroCount + 1)), nullptr);
}

// Hosts pass NaN and infinities on (JUCE's VST3 wrapper among them), from the
// message thread or their own: every parameter stores its default instead.
TEST(Processor, NonFiniteHostValuesStoreTheDefault)
{
    // Each parameter is set through three routes with three non-finite values. It is set to 0.3
    // first, so a bad value that is merely ignored would leave 0.3 and fail. The normalised value
    // and the raw apvts atomic must then both hold the default.
    LitzenwirrProcessor p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Set = std::function<void(juce::AudioProcessorParameter&, float)>;
    const std::pair<const char*, Set> ways[] = {
        { "setValue", [](juce::AudioProcessorParameter& param, float v) { param.setValue(v); } },
        { "setValueNotifyingHost", [](juce::AudioProcessorParameter& param, float v) { param.setValueNotifyingHost(v); } },
        { "another thread",
          [](juce::AudioProcessorParameter& param, float v) { std::thread([&param, v] { param.setValueNotifyingHost(v); }).join(); } },
    };
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param);
        ASSERT_NE(ranged, nullptr);
        // The default in real units, because the raw atomic stores unnormalised values.
        const float defaultValue = ranged->convertFrom0to1(ranged->getDefaultValue());
        for (const auto& [way, set] : ways)
            for (const float bad : { nan, inf, -inf })
            {
                set(*param, 0.3f);
                set(*param, bad);
                EXPECT_EQ(param->getValue(), ranged->getDefaultValue()) << ranged->paramID << " " << way << " " << bad;
                EXPECT_EQ(p.apvts.getRawParameterValue(ranged->paramID)->load(), defaultValue) << ranged->paramID << " " << way;
            }
        param->setValueNotifyingHost(0.3f);
        // The round trip through convertFrom0to1 and convertTo0to1 applies the range's snapping,
        // such as volume's 0.1 dB steps, so the expected value is what a finite set stores.
        EXPECT_EQ(param->getValue(), ranged->convertTo0to1(ranged->convertFrom0to1(0.3f))) << "finite values store as before";
    }
    auto* volume = dynamic_cast<juce::AudioParameterFloat*>(p.getParameters()[0]);
    volume->setValueNotifyingHost(nan);
    // get() reads the raw value, so this shows the default is what JUCE's own accessor returns.
    EXPECT_EQ(volume->get(), 0.0f) << "the value JUCE's own accessors read";
    auto* voices = dynamic_cast<juce::AudioParameterChoice*>(p.getParameters()[1]);
    voices->setValueNotifyingHost(nan);
    // Index 7 is the default choice "8".
    EXPECT_EQ(voices->getIndex(), 7);
}

TEST(Processor, ValueTexts)
{
    LitzenwirrProcessor p;
    auto* volume = p.apvts.getParameter("volume");
    auto* macro = p.apvts.getParameter("makro3");
    struct Case
    {
        juce::RangedAudioParameter* param;
        float value;
        const char* text;
    } cases[] = {
        { volume, -36.0f, "-36.0 dB" }, { volume, 0.0f, "0.0 dB" }, { volume, 5.5f, "5.5 dB" }, { volume, 6.0f, "6.0 dB" },
        { macro, 0.5f, "50 %" },        { macro, 1.0f, "100 %" },   { macro, 0.12f, "12 %" },   { macro, 0.0f, "0 %" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.param->getText(c.param->convertTo0to1(c.value), 100), c.text);
}

// The processor reports an 8-second tail, a single program whose name is empty for any index, no
// audio input and a two-channel output bus named "Output".
TEST(Processor, FixedAnswersToTheHost)
{
    LitzenwirrProcessor p;
    EXPECT_EQ(p.getName(), "Litzenwirr");
    EXPECT_EQ(p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "");
    EXPECT_EQ(p.getProgramName(5), "");
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getTotalNumInputChannels(), 0);
    EXPECT_EQ(p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
}

// Only layouts with one mono or one stereo output bus are supported; a disabled bus and
// multichannel sets are rejected.
TEST(Processor, AcceptsMonoAndStereoOutputsOnly)
{
    LitzenwirrProcessor p;
    struct Case
    {
        juce::AudioChannelSet set;
        bool accepted;
    } cases[] = {
        { juce::AudioChannelSet::mono(), true },          { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::disabled(), false },     { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
    };
    for (const Case& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(c.set);
        EXPECT_EQ(p.checkBusesLayoutSupported(layout), c.accepted) << c.set.getDescription();
    }
}

// The editor is owned by the caller, as in a plugin wrapper. editorBeingDeleted must be called
// before the editor is destroyed so the processor's active-editor pointer is cleared.
TEST(Processor, EditorIsCreatedAndReleasedLikeAWrapperDoes)
{
    LitzenwirrProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(p.getActiveEditor(), editor.get());
    p.editorBeingDeleted(editor.get());
    editor.reset();
    EXPECT_EQ(p.getActiveEditor(), nullptr);
}

// Offsets are clamped into 0..numSamples-1: -5 becomes 0, and 64 and 1000 become 63. The status
// byte keeps the channel, so channel 2's pressure is 0xD1. Two-byte messages have data2 0. The
// sysex gives its first byte as status and the next two as data.
TEST(Processor, MidiConversion)
{
    std::vector<lw::MidiEvent> events;
    // Reserving 2048 up front lets the capacity check below show that convertMidi never
    // reallocates.
    events.reserve(2048);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), -5);
    midi.addEvent(juce::MidiMessage::channelPressureChange(2, 77), 3);
    midi.addEvent(juce::MidiMessage::programChange(1, 9), 10);
    const juce::uint8 sysex[] = { 0xF0, 0x43, 0x12, 0x00, 0x01, 0xF7 };
    midi.addEvent(sysex, 6, 20);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 64);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 1000);
    lw::convertMidi(midi, 64, events, 2048);
    ASSERT_EQ(events.size(), 6u);
    struct Expected
    {
        int offset, status, d1, d2;
    } expected[] = {
        { 0, 0x90, 60, 100 }, { 3, 0xD1, 77, 0 }, { 10, 0xC0, 9, 0 }, { 20, 0xF0, 0x43, 0x12 }, { 63, 0x80, 60, 0 }, { 63, 0xB0, 64, 127 },
    };
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].sampleOffset, expected[i].offset) << i;
        EXPECT_EQ(events[i].status, expected[i].status) << i;
        EXPECT_EQ(events[i].data1, expected[i].d1) << i;
        EXPECT_EQ(events[i].data2, expected[i].d2) << i;
    }

    // 2050 events: only the first 2048 arrive, and the list never grows.
    juce::MidiBuffer flood;
    for (int i = 0; i < 2050; ++i)
        flood.addEvent(juce::MidiMessage::noteOn(1, i % 128, static_cast<juce::uint8>(1 + i % 127)), i % 512);
    // The size is exactly 2048 rather than 2054, so the list is emptied before refilling, not
    // appended to. The unchanged capacity shows the cap holds without growth.
    const auto capacity = events.capacity();
    lw::convertMidi(flood, 512, events, 2048);
    EXPECT_EQ(events.size(), 2048u);
    EXPECT_EQ(events.capacity(), capacity);
    EXPECT_EQ(events.back().data1, 2047 % 128);
}

// Tempos 1 and 999 are kept, while 0.5, 1000, zero, negative and non-finite tempos fall back to
// 120. A finite PPQ, including a negative one, is kept and marked valid. A non-finite PPQ is
// marked invalid and reads 0.
TEST(Processor, TransportFromTheHost)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An empty PositionInfo gives the default tempo, not playing and no valid position.
    EXPECT_EQ(lw::transportFrom({}).bpm, 120.0);
    EXPECT_FALSE(lw::transportFrom({}).playing);
    EXPECT_FALSE(lw::transportFrom({}).ppqValid);

    struct Case
    {
        double bpm;
        double expected;
    } tempos[] = { { 133.0, 133.0 }, { 1.0, 1.0 },     { 999.0, 999.0 }, { 0.5, 120.0 }, { 1000.0, 120.0 },
                   { 0.0, 120.0 },   { -90.0, 120.0 }, { nan, 120.0 },   { inf, 120.0 } };
    for (const Case& c : tempos)
    {
        Info info;
        info.setBpm(c.bpm);
        info.setIsPlaying(true);
        const auto t = lw::transportFrom(info);
        EXPECT_EQ(t.bpm, c.expected) << c.bpm;
        EXPECT_TRUE(t.playing);
    }
    for (double ppq : { 0.0, 17.25, -2.0 })
    {
        Info info;
        info.setPpqPosition(ppq);
        const auto t = lw::transportFrom(info);
        EXPECT_EQ(t.bpm, 120.0);
        EXPECT_TRUE(t.ppqValid);
        EXPECT_EQ(t.ppq, ppq);
    }
    for (double ppq : { nan, inf, -inf })
    {
        Info info;
        info.setPpqPosition(ppq);
        EXPECT_FALSE(lw::transportFrom(info).ppqValid);
        EXPECT_EQ(lw::transportFrom(info).ppq, 0.0);
    }
}

// Raw atomics are written directly, bypassing the parameter objects, so the test shows what
// processBlock does with unchecked values before publishing them to the engine. The voices raw
// value is an index: 7 gives 8 voices, 0 gives 1 and 3.9 gives 4. NaN takes each default. Finite
// out-of-range values clamp, while -inf volume takes the default 0 dB, not -36. The host's NaN
// tempo must still leave every sample finite.
TEST(Processor, BlockPublishesParametersAndEmptiesTheMidiBuffer)
{
    LitzenwirrProcessor p;
    FakePlayHead head;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm(std::numeric_limits<double>::quiet_NaN());
    head.position = info;
    p.setPlayHead(&head);
    p.prepareToPlay(48000.0, 256);

    struct Case
    {
        float rawVoices;
        int voices;
        float rawVolume;
        float volume;
        float rawMacro;
        float macro;
    } cases[] = {
        { 7.0f, 8, 0.0f, 0.0f, 0.5f, 0.5f },
        { 0.0f, 1, -36.0f, -36.0f, 0.0f, 0.0f },
        { 3.9f, 4, 5.5f, 5.5f, 1.0f, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 8, std::numeric_limits<float>::quiet_NaN(), 0.0f,
          std::numeric_limits<float>::quiet_NaN(), 0.5f },
        { std::numeric_limits<float>::infinity(), 8, -std::numeric_limits<float>::infinity(), 0.0f, 1.0e9f, 1.0f },
        { -1.0e9f, 1, 1.0e9f, 6.0f, -3.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        p.apvts.getRawParameterValue("voices")->store(c.rawVoices);
        p.apvts.getRawParameterValue("volume")->store(c.rawVolume);
        p.apvts.getRawParameterValue("makro4")->store(c.rawMacro);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 10);
        p.processBlock(buffer, midi);
        // processBlock empties the host MIDI buffer every block.
        EXPECT_TRUE(midi.isEmpty());
        EXPECT_EQ(p.engine.requestedVoices.load(), c.voices) << c.rawVoices;
        EXPECT_EQ(p.engine.volumeDb.load(), c.volume) << c.rawVolume;
        EXPECT_EQ(p.engine.macros[3].load(), c.macro) << c.rawMacro;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
    }
    // The note reached the engine's keyboard.
    EXPECT_GE(p.engine.heldNoteCount(), 1);
    // Detaching before head goes out of scope leaves the processor no pointer to a destroyed play
    // head.
    p.setPlayHead(nullptr);
}

// An on-screen key released just before a zero-sample block must still release the note at the
// next real block, or the note stays held.
TEST(Processor, EmptyBlockKeepsOnScreenKeyboardNotes)
{
    LitzenwirrProcessor p;
    p.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;

    p.keyboardState.noteOn(1, 60, 1.0f);
    p.processBlock(buffer, midi);
    ASSERT_EQ(p.engine.heldNoteCount(), 1);

    // The key goes up just before a host block of no samples.
    p.keyboardState.noteOff(1, 60, 0.0f);
    juce::AudioBuffer<float> empty(2, 0);
    p.processBlock(empty, midi);
    // Keyboard events are not copied into the host's buffer, even when the block has no samples.
    EXPECT_TRUE(midi.isEmpty());
    p.processBlock(buffer, midi);
    EXPECT_EQ(p.engine.heldNoteCount(), 0) << "the note-off was lost";
}

// Both processors get the same chord for one second. Each mono sample must equal the mean of the
// stereo left and right within 1e-6.
TEST(Processor, MonoOutputIsTheAverageOfBothSides)
{
    LitzenwirrProcessor stereo, mono;
    juce::AudioProcessor::BusesLayout monoLayout;
    monoLayout.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(mono.setBusesLayout(monoLayout));
    EXPECT_EQ(mono.getTotalNumOutputChannels(), 1);
    stereo.prepareToPlay(48000.0, 512);
    mono.prepareToPlay(48000.0, 512);

    const int total = 48000;
    const auto both = play(stereo, 2, total, 512);
    const auto single = play(mono, 1, total, 512);
    double energy = 0.0;
    for (int i = 0; i < total; ++i)
    {
        const float expected = (both.getSample(0, i) + both.getSample(1, i)) * 0.5f;
        ASSERT_NEAR(single.getSample(0, i), expected, 1.0e-6f) << "sample " << i;
        energy += static_cast<double>(expected) * expected;
    }
    // The start patch sounds without any editor or restored state.
    if (templateOneRegistered())
    {
        // The energy check shows the comparison was not between two silences.
        EXPECT_GT(energy, 1.0e-3);
    }
}

TEST(Processor, StartPatchIsTemplateOne)
{
    LitzenwirrProcessor p;
    lw::Engine reference;
    reference.loadPatch(buildTemplate(1));
    // The default patch must equal template one loaded into a bare engine. When all its types are
    // registered, that means 11 modules, 13 cables and next id 11.
    lwtest::expectSamePatch(p.engine.snapshot(), reference.snapshot());
    if (templateOneRegistered())
    {
        EXPECT_EQ(p.engine.getModules().size(), 11u);
        EXPECT_EQ(p.engine.getCables().size(), 13u);
        EXPECT_EQ(p.engine.nextModuleId(), 11);
    }
}

TEST(Processor, HostileBlocksStayFiniteAndFreeOfSubnormals)
{
    LitzenwirrProcessor p;
    for (double rate : { 44100.0, 96000.0 })
    {
        // The same processor is prepared again for the second rate with 4096-sample blocks. The
        // 5000-sample blocks exceed that prepared size.
        p.prepareToPlay(rate, 4096);
        for (int block : { 1, 70, 4096, 5000 })
        {
            // Three blocks of the chord per size; the note-offs land in the second block, at
            // offset block/2.
            const auto out = play(p, 1, block * 3, block);
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const float v = out.getSample(0, i);
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
            }
        }
    }
}

// Host events in a zero-sample block are discarded: a note-on never sounds and a note-off does not
// release a held note. On-screen keyboard events in the same situation are kept.
TEST(Processor, HostEventsInAnEmptyBlockAreNotPlayed)
{
    LitzenwirrProcessor p;
    p.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::AudioBuffer<float> empty(2, 0);

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    p.processBlock(empty, midi);
    EXPECT_TRUE(midi.isEmpty());
    p.processBlock(buffer, midi);
    // The buffer was emptied by the empty block, so this block delivers nothing new.
    EXPECT_EQ(p.engine.heldNoteCount(), 0) << "a note-on of an empty block was played";

    midi.addEvent(juce::MidiMessage::noteOn(1, 62, 0.8f), 0);
    p.processBlock(buffer, midi);
    ASSERT_EQ(p.engine.heldNoteCount(), 1);
    midi.addEvent(juce::MidiMessage::noteOff(1, 62), 0);
    p.processBlock(empty, midi);
    EXPECT_TRUE(midi.isEmpty());
    p.processBlock(buffer, midi);
    EXPECT_EQ(p.engine.heldNoteCount(), 1) << "a note-off of an empty block was played";
}

// An LFO locked to a quarter note feeds the output alone, so the cycle length
// of the block output shows the tempo and position the engine was given.
TEST(Processor, TransportReachesTheModulesAndDefaultsWithoutAPlayHead)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    constexpr int quarterNote = 5; // "1/4" in the LFO's note-value list
    PatchData lfoOnly;
    lfoOnly.modules.push_back({ 1, "lfo", 0, 0, { { "sync", static_cast<float>(quarterNote) } } });
    // Only the saw reaches the left output, so channel 0's zero crossings are the LFO's.
    lfoOnly.cables.push_back({ 1, "saw", 0, "l", 0 });

    Info stopped90;
    stopped90.setBpm(90.0);
    stopped90.setIsPlaying(false);
    stopped90.setPpqPosition(0.49);
    Info playingAtFixedPosition;
    playingAtFixedPosition.setBpm(120.0);
    playingAtFixedPosition.setIsPlaying(true);
    playingAtFixedPosition.setPpqPosition(0.49);

    struct Case
    {
        const char* name;
        bool withPlayHead;
        juce::Optional<Info> position;
        // A quarter note at 120 BPM and 48 kHz lasts 0.5 s, or 24000 samples; at 90 BPM it is
        // 32000. Held at 0.49 quarter notes, each 480-sample block restarts the phase, so
        // crossings come 480 apart.
        int cycle;
    } cases[] = {
        { "no play head: 120 BPM, free of any position", false, {}, 24000 },
        { "play head without a position", true, {}, 24000 },
        { "stopped host at 90 BPM: tempo only", true, stopped90, 32000 },
        // Sanity check of the probe: a playing host position is followed, and
        // restarting every block at 0.49 quarter notes crosses zero once per block.
        { "playing host held at one position", true, playingAtFixedPosition, 480 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LitzenwirrProcessor p;
        p.applyPatch(lfoOnly);
        ASSERT_EQ(p.engine.getCables().size(), 1u);
        FakePlayHead head;
        head.position = c.position;
        p.setPlayHead(c.withPlayHead ? &head : nullptr);
        // 96000 samples is 200 blocks of 480 exactly. Two seconds give at least two lengths even
        // at 32000.
        p.prepareToPlay(48000.0, 480);

        const auto lengths = cycleLengths(renderSilence(p, 96000, 480));
        ASSERT_GE(lengths.size(), 2u);
        for (int length : lengths)
            EXPECT_NEAR(length, c.cycle, 2);
        p.setPlayHead(nullptr);
    }
}

// Note-on/off pairs fill the list; the two note-ons after them are the
// events 2047 and 2048 (both played) or 2049 and 2050 (both dropped).
TEST(Processor, AFloodOfHostEventsIsCappedWithoutAllocating)
{
    struct Case
    {
        int pairs;
        int expectedHeld;
    } cases[] = { { 1023, 2 }, { 1024, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pairs * 2 + 2) + " events");
        LitzenwirrProcessor p;
        p.prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < c.pairs; ++i)
        {
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), i / 4);
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), i / 4);
        }
        midi.addEvent(juce::MidiMessage::noteOn(1, 70, 0.5f), 300);
        midi.addEvent(juce::MidiMessage::noteOn(1, 71, 0.5f), 300);
        ASSERT_EQ(midi.getNumEvents(), c.pairs * 2 + 2);

        int allocations = 0;
        {
            // The counter's scope covers only processBlock, so allocations made while building the
            // MIDI buffer are not counted.
            lwtest::CountAllocations counter;
            p.processBlock(buffer, midi);
            allocations = counter.count();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(p.engine.heldNoteCount(), c.expectedHeld);
        EXPECT_TRUE(midi.isEmpty());
    }
}

TEST(Processor, PrepareToPlayReleasesOnScreenKeys)
{
    LitzenwirrProcessor p;
    p.prepareToPlay(48000.0, 128);
    juce::AudioBuffer<float> buffer(2, 128);
    juce::MidiBuffer midi;

    p.keyboardState.noteOn(1, 60, 1.0f);
    p.processBlock(buffer, midi);
    ASSERT_EQ(p.engine.heldNoteCount(), 1);
    // Pressed after the last block: still waiting to be merged.
    p.keyboardState.noteOn(1, 64, 1.0f);

    // prepareToPlay clears both a key already passed to the engine and a key pressed since the
    // last block.
    p.prepareToPlay(44100.0, 128);
    EXPECT_FALSE(p.keyboardState.isNoteOn(1, 60));
    EXPECT_FALSE(p.keyboardState.isNoteOn(1, 64));
    p.processBlock(buffer, midi);
    EXPECT_EQ(p.engine.heldNoteCount(), 0);
    // The discarded key must not reappear as an event in the next block.
    EXPECT_TRUE(midi.isEmpty()) << "a discarded key came back into the block";
}

// A host macro reaches a patch through the macro module from the next block on.
TEST(Processor, HostMacroDrivesTheMacroModule)
{
    LitzenwirrProcessor p;
    p.prepareToPlay(48000.0, 64);
    PatchData patch;
    patch.modules.push_back(ModuleState { 1, "macro", 0, 0, {} });
    patch.cables.push_back(CableState { 1, "m3", 0, "l", 0 });
    p.applyPatch(patch);

    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    // The expected value models the output as tanh of the volts times 0.08.
    EXPECT_NEAR(buffer.getSample(0, 63), std::tanh(5.0f * 0.08f), 1e-5); // default 0.5 → 5 V

    // After makro3 is set to 1, every sample of the next block reads 10 V. The new value applies
    // from the block's first sample with no ramp.
    p.apvts.getParameter("makro3")->setValueNotifyingHost(1.0f);
    p.processBlock(buffer, midi);
    for (int s = 0; s < 64; ++s)
        ASSERT_NEAR(buffer.getSample(0, s), std::tanh(10.0f * 0.08f), 1e-5) << s;
}
