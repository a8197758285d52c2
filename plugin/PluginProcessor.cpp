/*
 * Runs the synthesis engine as a plug-in: each block merges the on-screen keyboard into the host
 * MIDI, converts it to engine events, reads the host transport and copies clamped host parameter
 * values into the engine's atomics before rendering. Saving writes the parameter tree with a fresh
 * PATCH child and the editor size; restoring parses through the strict XML reader, checks that the
 * patch fits the engine before changing anything, cleans parameter values, replaces the parameter
 * state and only then loads the patch. Modules replaced by a load are freed at once or, while an
 * editor is open, parked under pendingMutex until disposePendingModules.
 */
#include "plugin/PluginProcessor.h"

#include "ui/LitzenwirrEditor.h"
#include "ui/ValueFormat.h"

#include "plugin/EditorLimits.h"
#include "plugin/FiniteParameter.h"
#include "plugin/MacroParameterId.h"
#include "plugin/PatchTree.h"
#include "plugin/SafeXml.h"
#include "plugin/Templates.h"
#include "engine/dsp/Finite.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// Root tag of the host state: the parameter tree's type, checked ignoring case on restore.
const juce::Identifier stateType("LITZENWIRR");
const juce::Identifier& patchType = lw::treeIds::patch;
const juce::Identifier& paramType = lw::treeIds::param;
const juce::Identifier& idId = lw::treeIds::id;
const juce::Identifier& valueId = lw::treeIds::value;
const juce::Identifier editorWidthId("editorWidth");
const juce::Identifier editorHeightId("editorHeight");
const juce::Identifier editorZoomId("editorZoom");

// Carried by every parameter's ParameterID.
constexpr int parameterVersion = 1;
// Events past the engine's MIDI capacity in one block are dropped; midiEvents is reserved to this
// size in the constructor.
constexpr size_t maxBlockEvents = lw::Engine::midiCapacity;
// Scratch floor: a host announcing 512-sample blocks still gets 4096 samples of mono scratch.
constexpr int minScratchSamples = 4096;
constexpr double defaultBpm = 120.0;
// The voices choice lists 1 to maxVoices; its index is one less.
constexpr int lastVoiceIndex = lw::maxVoices - 1;
} // namespace

void lw::convertMidi(const juce::MidiBuffer& midi, int numSamples, std::vector<MidiEvent>& events, size_t capacity)
{
    events.clear();
    // Example: a 256-sample block gives last 255, so an event at 300 plays at 255 and one at -3 at
    // 0; an empty block maps every event to 0.
    const int last = std::max(0, numSamples - 1);
    for (const auto metadata : midi)
    {
        const int size = metadata.numBytes;
        // Empty messages are skipped before the capacity test, so they never take a slot.
        if (size <= 0)
            continue;
        if (events.size() >= capacity)
            break;
        const juce::uint8* bytes = metadata.data;
        MidiEvent e;
        e.sampleOffset = metadata.samplePosition < 0 ? 0 : std::min(metadata.samplePosition, last);
        e.status = bytes[0];
        e.data1 = size >= 2 ? bytes[1] : 0;
        e.data2 = size >= 3 ? bytes[2] : 0;
        events.push_back(e);
    }
}

lw::Transport lw::transportFrom(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    Transport t;
    t.bpm = defaultBpm;
    // Without a position the transport keeps 120 BPM and its default fields.
    if (! position.hasValue())
        return t;
    // A tempo of 0.5 or 1200 BPM, or NaN, leaves 120 in place.
    if (const auto bpm = position->getBpm())
        if (std::isfinite(*bpm) && *bpm >= 1.0 && *bpm <= 999.0)
            t.bpm = *bpm;
    t.playing = position->getIsPlaying();
    if (const auto ppq = position->getPpqPosition())
        if (std::isfinite(*ppq))
        {
            t.ppqValid = true;
            t.ppq = *ppq;
        }
    return t;
}

// A stored size below the resize limits is applied as it is; above them it is
// cut back, since the editor's drawing buffers grow with its size.
int32_t lw::sanitiseEditorWidth(int32_t width)
{
    // Zero or below means unset; for example -5 reads as 0.
    return width <= 0 ? 0 : std::min(width, editorLimits::maxWidth);
}

int32_t lw::sanitiseEditorHeight(int32_t height)
{
    return height <= 0 ? 0 : std::min(height, editorLimits::maxHeight);
}

// A stored zoom is taken as it is within what the rack can lay out: far
// outside, positions divided by it overflow.
float lw::sanitiseEditorZoom(double zoom)
{
    // Non-finite, zero or negative zoom reads as 0, meaning unset.
    if (! std::isfinite(zoom) || zoom <= 0.0)
        return 0.0f;
    return std::clamp(static_cast<float>(zoom), editorLimits::minStoredZoom, editorLimits::maxStoredZoom);
}

LitzenwirrProcessor::LitzenwirrProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, stateType, createLayout())
{
    // Pointers to the parameter state's stored values, read by processBlock each block; the ids
    // must match those in createLayout, or JUCE returns null.
    volumeParam = apvts.getRawParameterValue("volume");
    voicesParam = apvts.getRawParameterValue("voices");
    for (int i = 0; i < lw::macroCount; ++i)
        macroParams[i] = apvts.getRawParameterValue(lw::macroParameterId(i + 1));
    midiEvents.reserve(maxBlockEvents);
    // The start patch; the replaced output module goes at once.
    engine.loadPatch(buildTemplate(1));
}

LitzenwirrProcessor::~LitzenwirrProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout LitzenwirrProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto formatDecibels = [](float value, int) { return juce::String(static_cast<double>(value), 1) + " dB"; };
    auto formatPercent = [](float value, int) { return juce::String(juce::roundToInt(value * 100.0f)) + " %"; };

    // Typed text is read in the parameter's own unit ("-6.0 dB", "60 %"), a bare
    // number in the unit its current value shows; text that cannot be read
    // answers the current value, so it changes nothing. Both are why the reader
    // needs the parameter it belongs to.
    auto addFloat = [&layout](const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range, float defaultValue,
                              int unit, std::function<juce::String(float, int)> format)
    {
        // The text reader is made before the parameter it reads for, so it holds this shared slot,
        // filled once the parameter exists; until then it answers from the default value.
        auto owner = std::make_shared<juce::AudioParameterFloat*>(nullptr);
        const lw::ParamSpec textSpec(id.toStdString(), name.toStdString(), range.start, range.end, defaultValue, unit);
        auto read = [owner, textSpec](const juce::String& text)
        {
            const float current = *owner != nullptr ? (*owner)->get() : textSpec.defaultValue;
            return valueFromText(textSpec, text, current).value_or(current);
        };
        // Wrapped so that a non-finite value set by the host stores the parameter's default.
        auto param = std::make_unique<lw::FiniteParameter<juce::AudioParameterFloat>>(
            juce::ParameterID { id, parameterVersion }, name, range, defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction(std::move(format)).withValueFromStringFunction(read));
        *owner = param.get();
        layout.add(std::move(param));
    };

    // Volume runs from -36 to +6 dB in 0.1 dB steps, default 0 dB; processBlock clamps to the same
    // range.
    addFloat("volume", juce::String::fromUTF8("Lautstärke"), juce::NormalisableRange<float>(-36.0f, 6.0f, 0.1f), 0.0f, lw::Unit::decibels,
             formatDecibels);

    juce::StringArray voiceChoices;
    for (int i = 1; i <= lw::maxVoices; ++i)
        voiceChoices.add(juce::String(i));
    // Choice index i means i + 1 voices; the default is the last index, that is every voice.
    layout.add(std::make_unique<lw::FiniteParameter<juce::AudioParameterChoice>>(juce::ParameterID { "voices", parameterVersion },
                                                                                 "Stimmen", voiceChoices, lastVoiceIndex));

    // Macros 1 to macroCount, 0 to 1 in steps of 0.001, default 0.5, shown as percent.
    for (int i = 1; i <= lw::macroCount; ++i)
        addFloat(lw::macroParameterId(i), "Makro " + juce::String(i), juce::NormalisableRange<float>(0.0f, 1.0f, 0.001f), 0.5f,
                 lw::Unit::percent, formatPercent);
    return layout;
}

const juce::String LitzenwirrProcessor::getName() const
{
    return "Litzenwirr";
}

void LitzenwirrProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare(sampleRate);
    // Sized here for the usual case, so blocks up to the announced size need no growth in
    // processBlock.
    monoScratch.assign(static_cast<size_t>(std::max(maximumExpectedSamplesPerBlock, minScratchSamples)), 0.0f);
    keyboardState.reset();
}

void LitzenwirrProcessor::releaseResources()
{
}

void LitzenwirrProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    buffer.clear();
    // An empty block plays nothing; merging the on-screen keyboard now would
    // consume its queued notes (a note-off among them) without playing them.
    if (n <= 0)
    {
        midiMessages.clear();
        return;
    }

    // Merges the on-screen keyboard's queued notes into the host MIDI for samples 0 to n.
    keyboardState.processNextMidiBuffer(midiMessages, 0, n, true);
    lw::convertMidi(midiMessages, n, midiEvents, maxBlockEvents);

    lw::Transport transport;
    if (auto* host = getPlayHead())
        transport = lw::transportFrom(host->getPosition());

    // Each value is checked again here: a non-finite one falls back to the layout default and the
    // result is clamped to the layout range before the engine sees it.
    engine.volumeDb.exchange(std::clamp(lw::finiteOr(volumeParam->load(), 0.0f), -36.0f, 6.0f));
    constexpr auto lastVoice = static_cast<float>(lastVoiceIndex);
    // The raw value is the choice index; for example 3 gives 4 voices, and NaN gives
    // lastVoiceIndex, that is maxVoices voices.
    const float voiceIndex = std::clamp(lw::finiteOr(voicesParam->load(), lastVoice), 0.0f, lastVoice);
    engine.requestedVoices.exchange(static_cast<int>(voiceIndex) + 1);
    for (int k = 0; k < lw::macroCount; ++k)
        engine.macros[k].exchange(std::clamp(lw::finiteOr(macroParams[k]->load(), 0.5f), 0.0f, 1.0f));

    const auto* events = midiEvents.data();
    const int eventCount = static_cast<int>(midiEvents.size());
    float* left = buffer.getWritePointer(0);
    // A mono bus has no second channel; the engine then renders its right side into monoScratch.
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;
    if (right != nullptr)
        engine.process(left, right, n, events, eventCount, transport);
    else
    {
        // Grows the scratch when a block exceeds the prepared size.
        if (monoScratch.size() < static_cast<size_t>(n))
            monoScratch.resize(static_cast<size_t>(n), 0.0f);
        engine.process(left, monoScratch.data(), n, events, eventCount, transport);
        // Mono downmix: left 0.4 and right 0.2 give 0.3.
        for (int i = 0; i < n; ++i)
            left[i] = (monoScratch[static_cast<size_t>(i)] + left[i]) * 0.5f;
    }
    // No MIDI passes out, matching producesMidi.
    midiMessages.clear();
}

bool LitzenwirrProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    // Only mono or stereo main outputs; mono goes through the downmix in processBlock.
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

double LitzenwirrProcessor::getTailLengthSeconds() const
{
    return 8.0;
}

bool LitzenwirrProcessor::acceptsMidi() const
{
    return true;
}

bool LitzenwirrProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* LitzenwirrProcessor::createEditor()
{
    return new LitzenwirrEditor(*this);
}

bool LitzenwirrProcessor::hasEditor() const
{
    return true;
}

int LitzenwirrProcessor::getNumPrograms()
{
    return 1;
}

int LitzenwirrProcessor::getCurrentProgram()
{
    return 0;
}

void LitzenwirrProcessor::setCurrentProgram(int)
{
}

const juce::String LitzenwirrProcessor::getProgramName(int)
{
    return {};
}

void LitzenwirrProcessor::changeProgramName(int, const juce::String&)
{
}

// Produces the block that setStateInformation reads back: the parameter tree with any earlier
// PATCH child replaced by the engine's current snapshot, plus the editor width, height and zoom,
// wrapped by copyXmlToBinary.
void LitzenwirrProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    const auto oldPatch = state.getChildWithName(patchType);
    if (oldPatch.isValid())
        state.removeChild(oldPatch, nullptr);
    state.appendChild(patchToTree(engine.snapshot()), nullptr);
    state.setProperty(editorWidthId, editorWidth.load(), nullptr);
    state.setProperty(editorHeightId, editorHeight.load(), nullptr);
    state.setProperty(editorZoomId, static_cast<double>(editorZoom.load()), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void LitzenwirrProcessor::sanitiseHostParameters(juce::ValueTree& state) const
{
    for (auto child : state)
    {
        // Only PARAM entries that carry a value are touched.
        if (! child.hasType(paramType) || ! child.hasProperty(valueId))
            continue;
        const double value = lw::doubleAttribute(child, valueId);
        auto* param = apvts.getParameter(child.getProperty(idId).toString());
        // An id with no parameter keeps a finite value and loses a non-finite one.
        if (param == nullptr)
        {
            if (! std::isfinite(value))
                child.removeProperty(valueId, nullptr);
            continue;
        }
        // Stored as a number, so the parameter state never converts the text itself.
        const double defaultValue = param->convertFrom0to1(param->getDefaultValue());
        child.setProperty(valueId, std::isfinite(value) ? value : defaultValue, nullptr);
    }
}

// Nothing changes when the block does not parse, its root is not LITZENWIRR in any case, or the
// patch would be refused: every check runs before the first store.
void LitzenwirrProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Host blobs are untrusted: they are read by the strict reader only.
    const auto xml = lw::xml::parseBinaryBlock(data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase(stateType.toString()))
        return;
    auto tree = juce::ValueTree::fromXml(*xml);
    if (! tree.isValid())
        return;
    const auto patchTree = tree.getChildWithName(patchType);
    // Without a PATCH child, parameters and editor size are restored and the engine keeps its
    // current patch.
    const std::optional<PatchData> patch = patchTree.isValid() ? std::optional<PatchData>(patchFromTree(patchTree)) : std::nullopt;
    // A patch the engine would refuse makes the state as unreadable as a broken one.
    if (patch.has_value() && ! engine.patchFits(*patch))
        return;

    // Missing attributes read 0, which the sanitisers keep as unset.
    editorWidth.store(lw::sanitiseEditorWidth(lw::intAttribute(tree, editorWidthId)));
    editorHeight.store(lw::sanitiseEditorHeight(lw::intAttribute(tree, editorHeightId)));
    editorZoom.store(lw::sanitiseEditorZoom(lw::doubleAttribute(tree, editorZoomId)));

    // The parameter state receives a copy with no PATCH child, its values cleaned first.
    auto parameters = tree.createCopy();
    const auto copiedPatch = parameters.getChildWithName(patchType);
    if (copiedPatch.isValid())
        parameters.removeChild(copiedPatch, nullptr);
    sanitiseHostParameters(parameters);
    apvts.replaceState(parameters);

    // The patch loads only after the parameters are in place.
    if (patch.has_value())
        applyPatch(*patch);
}

// An empty replaced list is taken as a refusal and nothing else happens.
bool LitzenwirrProcessor::applyPatch(const PatchData& patch)
{
    auto replaced = engine.loadPatch(patch);
    if (replaced.empty())
        return false;
    // Ask for the editor before taking pendingMutex: opening an editor holds
    // JUCE's editor lock while the rack takes pendingMutex.
    const bool editorOpen = getActiveEditor() != nullptr;
    if (editorOpen)
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        for (auto& module : replaced)
            pendingModules.push_back(std::move(module));
    }
    // Without an open editor the replaced modules are destroyed here, on the calling thread.
    replaced.clear();
    sendChangeMessage();
    return true;
}

// The parked modules are swapped out under the lock and destroyed after it is released, so their
// destructors never run while pendingMutex is held.
void LitzenwirrProcessor::disposePendingModules()
{
    std::vector<std::unique_ptr<lw::Module>> doomed;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        doomed.swap(pendingModules);
    }
    doomed.clear();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LitzenwirrProcessor();
}
