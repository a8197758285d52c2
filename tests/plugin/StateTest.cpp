/*
 * Tests how LitzenwirrProcessor saves and restores its state: parameters, editor size and zoom,
 * and the patch, all in one framed XML block. The helpers wrap getStateInformation and
 * setStateInformation. Saved blocks are compared byte for byte, to show that a refused restore
 * changed nothing and that a round trip is stable. Later tests cover applyPatch: refusing a patch
 * over the delay-memory budget, and parking replaced modules in pendingModules while an editor is
 * open. They also cover lock order between the editor lock and pendingMutex, and loading while
 * another thread calls processBlock.
 */
#include "tests/kit/PluginTestKit.h"
#include "plugin/PatchTree.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SafeXml.h"
#include "plugin/Templates.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
juce::MemoryBlock saved(LitzenwirrProcessor& p)
{
    juce::MemoryBlock block;
    // Returns the block exactly as a host would store it, so blocks can be compared with ==.
    p.getStateInformation(block);
    return block;
}

std::unique_ptr<juce::XmlElement> savedXml(LitzenwirrProcessor& p)
{
    const auto block = saved(p);
    // Reads with JUCE's own reader rather than lw::xml, so these checks show what JUCE makes of
    // the output.
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

void restore(LitzenwirrProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

void restoreText(LitzenwirrProcessor& p, const std::string& text)
{
    restore(p, lwtest::stateBlock(text));
}

float raw(LitzenwirrProcessor& p, const char* id)
{
    // getRawParameterValue gives the value in the parameter's own range, not the 0..1 value the
    // host sees.
    return p.apvts.getRawParameterValue(id)->load();
}

// A patch that exercises every field whatever types are registered.
PatchData richPatch()
{
    PatchData p = buildTemplate(2);
    // Appends an output entry with id 0 whose x of 600 the round-trip test later finds on
    // modules[0].
    p.modules.push_back({ 0, "output", 600, 3, {} });
    return p;
}

// A patch at the module cap whose echoes ask for more delay memory than the
// engine allows: 1 GB at 48 kHz.
std::string echoRackText()
{
    std::string text = "<PATCH version=\"1\">";
    // Ids start at 1, so no delay clashes with the output module's id 0.
    for (int id = 1; id <= 512; ++id)
        text += "<MODULE id=\"" + std::to_string(id) + "\" type=\"delay\"/>";
    return text + "</PATCH>";
}

PatchData echoRack()
{
    return *patchFromFileText(echoRackText().data(), echoRackText().size());
}

struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    // Counts change broadcasts, so a test can see whether a patch load notified listeners.
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
};
} // namespace

TEST(State, RoundTripBetweenTwoInstances)
{
    LitzenwirrProcessor a;
    // setValueNotifyingHost takes a 0..1 value, so each plain value goes through convertTo0to1
    // first.
    a.apvts.getParameter("volume")->setValueNotifyingHost(a.apvts.getParameter("volume")->convertTo0to1(-7.5f));
    a.apvts.getParameter("voices")->setValueNotifyingHost(a.apvts.getParameter("voices")->convertTo0to1(2.0f));
    for (int i = 1; i <= 8; ++i)
    {
        auto* macro = a.apvts.getParameter("makro" + juce::String(i));
        // Macro i gets i/10, so makro1 to makro8 hold 0.1 to 0.8, and a mix-up between ids would
        // show.
        macro->setValueNotifyingHost(macro->convertTo0to1(static_cast<float>(i) / 10.0f));
    }
    a.editorWidth = 1600;
    a.editorHeight = 1000;
    a.editorZoom = 0.65f;
    a.applyPatch(richPatch());

    const auto blob = saved(a);
    LitzenwirrProcessor b;
    restore(b, blob);

    EXPECT_FLOAT_EQ(raw(b, "volume"), -7.5f);
    EXPECT_EQ(raw(b, "voices"), 2.0f);
    for (int i = 1; i <= 8; ++i)
        EXPECT_FLOAT_EQ(raw(b, ("makro" + std::to_string(i)).c_str()), static_cast<float>(i) / 10.0f);
    EXPECT_EQ(b.editorWidth.load(), 1600);
    EXPECT_EQ(b.editorHeight.load(), 1000);
    EXPECT_EQ(b.editorZoom.load(), 0.65f);
    lwtest::expectSamePatch(b.engine.snapshot(), a.engine.snapshot());
    EXPECT_EQ(b.engine.snapshot().modules[0].x, 600);
    // Saving the restored instance must give identical bytes, so one round trip loses or reorders
    // nothing.
    EXPECT_EQ(saved(b), blob);
}

TEST(State, FreshInstanceSavesUnsetEditorValuesAndItsPatchLast)
{
    LitzenwirrProcessor p;
    const auto xml = savedXml(p);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "LITZENWIRR");
    EXPECT_EQ(xml->getStringAttribute("editorWidth"), "0");
    EXPECT_EQ(xml->getStringAttribute("editorHeight"), "0");
    // The default of -1 fails the check if the attribute is missing; an unset zoom is stored as 0.
    EXPECT_EQ(xml->getDoubleAttribute("editorZoom", -1.0), 0.0);
    // The patch must be the last child, after every PARAM.
    EXPECT_EQ(xml->getChildElement(xml->getNumChildElements() - 1)->getTagName(), "PATCH");
    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
        params += child->hasAttribute("id") && child->hasAttribute("value") ? 1 : 0;
    // Ten complete PARAM entries, matching volume, voices and the eight makros set in the
    // round-trip test.
    EXPECT_EQ(params, 10);
    // Our own reader takes what we write.
    const auto block = saved(p);
    EXPECT_NE(lw::xml::parseBinaryBlock(block.getData(), static_cast<int>(block.getSize())), nullptr);
}

TEST(State, LowerCaseRootIsAcceptedAndMissingZoomMeansAutomatic)
{
    LitzenwirrProcessor p;
    p.editorZoom = 1.2f;
    // The root tag is lower case and editorZoom is absent, so the earlier 1.2 must fall to 0; an
    // empty PATCH still leaves one module in the engine.
    restoreText(p, R"(<litzenwirr editorWidth="1200" editorHeight="800"><PARAM id="volume" value="-3"/><PATCH/></litzenwirr>)");
    EXPECT_EQ(p.editorWidth.load(), 1200);
    EXPECT_EQ(p.editorHeight.load(), 800);
    EXPECT_EQ(p.editorZoom.load(), 0.0f);
    EXPECT_EQ(raw(p, "volume"), -3.0f);
    EXPECT_EQ(p.engine.getModules().size(), 1u);
}

TEST(State, ForeignOrBrokenStatesChangeNothing)
{
    LitzenwirrProcessor p;
    p.editorWidth = 1500;
    p.apvts.getParameter("volume")->setValueNotifyingHost(0.25f);
    // The block saved before any attempt is the reference that every refused restore is compared
    // against.
    const auto before = saved(p);

    // A foreign root, broken markup, invalid UTF-8 in an attribute and in text, a DOCTYPE, a
    // processing instruction, an over-budget patch, too deep nesting, an unclosed root, empty
    // text, an unframed block and an empty block; several set editorWidth 1300, so a partial apply
    // would show.
    std::vector<juce::MemoryBlock> blocks {
        lwtest::stateBlock(R"(<OTHERPLUGIN editorWidth="2000"><PARAM id="volume" value="-20"/><PATCH/></OTHERPLUGIN>)"),
        lwtest::stateBlock("<A><P$<?n?>x"),
        lwtest::stateBlock("<LITZENWIRR editorWidth=\"1300\"><PATCH type=\"\xC3\"/></LITZENWIRR>"),
        lwtest::stateBlock("<LITZENWIRR editorWidth=\"1300\"><PATCH>\xF0\x9F</PATCH></LITZENWIRR>"),
        lwtest::stateBlock(R"(<!DOCTYPE LITZENWIRR SYSTEM "/etc/passwd"><LITZENWIRR editorWidth="1300"/>)"),
        lwtest::stateBlock(R"(<?xml version="1.0"?><?x y?><LITZENWIRR editorWidth="1300"/>)"),
        lwtest::stateBlock(R"(<LITZENWIRR editorWidth="1300"><PARAM id="volume" value="-20"/>)" + echoRackText() + "</LITZENWIRR>"),
        lwtest::stateBlock("<LITZENWIRR>" + lwtest::deeplyNested(30000) + "</LITZENWIRR>"),
        lwtest::stateBlock("<LITZENWIRR editorWidth=\"1300\">"),
        lwtest::stateBlock(""),
        juce::MemoryBlock("plain text, not a framed state", 30),
        juce::MemoryBlock(),
    };
    // The fixed seed makes the 50 random blocks, each under 300 bytes, the same on every run.
    juce::Random random(42);
    for (int i = 0; i < 50; ++i)
    {
        juce::MemoryBlock noise(static_cast<size_t>(random.nextInt(300)));
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        blocks.push_back(noise);
    }
    for (const auto& block : blocks)
    {
        restore(p, block);
        // ASSERT stops at the first block that changed anything and prints its first 40
        // characters.
        ASSERT_EQ(saved(p), before) << block.toString().substring(0, 40);
    }
    // A null pointer with a nonzero size must also be ignored.
    p.setStateInformation(nullptr, 100);
    EXPECT_EQ(saved(p), before);
}

TEST(State, WithoutPatchTheCurrentPatchStays)
{
    LitzenwirrProcessor p;
    const PatchData patchBefore = p.engine.snapshot();
    // No PATCH child: size, zoom and the one PARAM apply, and the engine's patch is left as it
    // was.
    restoreText(p, R"(<LITZENWIRR editorWidth="1111" editorHeight="777" editorZoom="0.5"><PARAM id="makro2" value="0.25"/></LITZENWIRR>)");
    EXPECT_EQ(p.editorWidth.load(), 1111);
    EXPECT_EQ(p.editorHeight.load(), 777);
    EXPECT_EQ(p.editorZoom.load(), 0.5f);
    EXPECT_EQ(raw(p, "makro2"), 0.25f);
    lwtest::expectSamePatch(p.engine.snapshot(), patchBefore);
}

TEST(State, ForeignAttributesAndChildrenAreCarriedAlong)
{
    LitzenwirrProcessor p;
    restoreText(
        p,
        R"(<LITZENWIRR future="yes" editorWidth="5"><NOTE text="keep me"/><PATCH><MODULE id="0" type="output" x="30" row="1"/></PATCH></LITZENWIRR>)");
    const auto xml = savedXml(p);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("future"), "yes");
    ASSERT_NE(xml->getChildByName("NOTE"), nullptr);
    EXPECT_EQ(xml->getChildByName("NOTE")->getStringAttribute("text"), "keep me");
    // Counting PATCH children shows the saved state holds one patch, not the restored one plus the
    // current one.
    int patches = 0;
    for (auto* child : xml->getChildWithTagNameIterator("PATCH"))
        patches += child != nullptr ? 1 : 0;
    EXPECT_EQ(patches, 1);
    EXPECT_EQ(xml->getChildElement(xml->getNumChildElements() - 1)->getTagName(), "PATCH");
    EXPECT_EQ(p.engine.snapshot().modules[0].x, 30);
}

TEST(State, RestoredSizeAndZoomAreKeptAsStoredWithinWhatTheEditorCanDraw)
{
    // Each row holds the stored attribute strings and the values the processor must then hold.
    struct Case
    {
        const char* width;
        const char* height;
        const char* zoom;
        int expectedWidth, expectedHeight;
        float expectedZoom;
    } cases[] = {
        { "1440", "900", "0.8", 1440, 900, 0.8f },
        { "0", "700", "0", 0, 700, 0.0f },
        { "-5", "-1", "-0.5", 0, 0, 0.0f },
        { "800", "600", "2", 800, 600, 2.0f }, // below the resize limits, above the slider's zoom
        { "50", "100", "0.1", 50, 100, 0.1f },
        { "99999999999", "2147483648", "7", 3400, 2200, 4.0f },
        { "5000", "3000", "0.001", 3400, 2200, 0.05f },
        { "abc", "12px", "nan", 0, 12, 0.0f }, // the leading whole number
        { "1500", "1000", "inf", 1500, 1000, 0.0f },
        { "1500", "1000", "1e999", 1500, 1000, 0.0f },
        { "1500", "1000", "0.44E999988079071", 1500, 1000, 0.0f },  // too large: not finite
        { "1500", "1000", "0.44E-999988079071", 1500, 1000, 0.0f }, // too small: zero
        { " 1200 ", "0.44E999988079071", " 1.25x", 1200, 0, 1.25f },
    };
    // Negative values become 0, width and height are capped at 3400 and 2200, and zoom is kept
    // between 0.05 and 4. A zoom of 0 stays 0, meaning automatic, and a leading number before
    // other text is kept. Zoom that is NaN, infinite or overflows falls back to 0. So "2147483648"
    // gives 2200, "7" gives 4, "0.001" gives 0.05 and "12px" gives 12.
    for (const Case& c : cases)
    {
        // A fresh processor for each case keeps one row's values out of the next.
        LitzenwirrProcessor p;
        restoreText(p, std::string("<LITZENWIRR editorWidth=\"") + c.width + "\" editorHeight=\"" + c.height + "\" editorZoom=\"" + c.zoom
                           + "\"/>");
        EXPECT_EQ(p.editorWidth.load(), c.expectedWidth) << c.width;
        EXPECT_EQ(p.editorHeight.load(), c.expectedHeight) << c.height;
        EXPECT_EQ(p.editorZoom.load(), c.expectedZoom) << c.zoom;
    }
}

TEST(State, NonFiniteHostValuesTakeTheDefault)
{
    LitzenwirrProcessor p;
    // NaN, infinity and an overflowing exponent give the parameter's default: 0 for volume, 7 for
    // voices and 0.5 for a makro. An underflowing exponent reads as 0 and is kept, and trailing
    // text after a number is dropped.
    restoreText(
        p,
        R"(<LITZENWIRR><PARAM id="volume" value="nan"/><PARAM id="voices" value="inf"/><PARAM id="makro1" value="-1e999"/><PARAM id="makro2" value="0.75"/>)"
        R"(<PARAM id="makro3" value="0.44E999988079071"/><PARAM id="makro4" value="0.44E-999988079071"/><PARAM id="makro5" value=" 0.25 dB"/></LITZENWIRR>)");
    EXPECT_EQ(raw(p, "volume"), 0.0f);
    EXPECT_EQ(raw(p, "voices"), 7.0f);
    EXPECT_EQ(raw(p, "makro1"), 0.5f);
    EXPECT_FLOAT_EQ(raw(p, "makro2"), 0.75f);
    EXPECT_EQ(raw(p, "makro3"), 0.5f) << "an exponent past every double";
    EXPECT_EQ(raw(p, "makro4"), 0.0f) << "an exponent below every double";
    EXPECT_FLOAT_EQ(raw(p, "makro5"), 0.25f) << "the leading number";
    const auto xml = savedXml(p);
    // Every saved value must be finite, so no NaN from the input reaches the next save.
    for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
        EXPECT_TRUE(std::isfinite(param->getDoubleAttribute("value"))) << param->getStringAttribute("id");
}

TEST(State, PartialPatchLoadsWhatTheEngineCanUse)
{
    LitzenwirrProcessor p;
    // Only the output module is usable: the unknown type and the negative id are dropped, and the
    // cable goes with its missing source module 3.
    restoreText(p, R"(<LITZENWIRR><PATCH>
        <MODULE id="0" type="output" x="45" row="2"/>
        <MODULE id="3" type="no-such-type"/>
        <MODULE id="-4" type="vco"/>
        <CABLE from="3" fromPort="out" to="0" toPort="l"/>
        </PATCH></LITZENWIRR>)");
    const PatchData now = p.engine.snapshot();
    ASSERT_EQ(now.modules.size(), 1u);
    EXPECT_EQ(now.modules[0].type, "output");
    EXPECT_EQ(now.modules[0].x, 45);
    EXPECT_EQ(now.modules[0].row, 2);
    EXPECT_TRUE(now.cables.empty());
    // With no editor open, replaced modules are freed at once rather than parked.
    EXPECT_TRUE(p.pendingModules.empty());
}

TEST(State, APatchOverTheMemoryBudgetIsRefusedWithoutAChange)
{
    LitzenwirrProcessor p;
    ChangeCounter counter;
    p.addChangeListener(&counter);
    // An open editor makes a successful load park the old modules, so a partial load would show in
    // pendingModules.
    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
    const PatchData before = p.engine.snapshot();
    const auto modules = p.engine.getModules();

    // applyPatch returns false, and must neither notify, park nor swap any module.
    EXPECT_FALSE(p.applyPatch(echoRack()));
    // Flushes any queued change message, so a notification, had one been sent, is counted now.
    p.dispatchPendingMessages();
    EXPECT_EQ(counter.count, 0);
    EXPECT_TRUE(p.pendingModules.empty());
    EXPECT_EQ(p.engine.getModules(), modules);
    lwtest::expectSamePatch(p.engine.snapshot(), before);

    // The next patch loads as if nothing had happened.
    EXPECT_TRUE(p.applyPatch(buildTemplate(3)));
    p.dispatchPendingMessages();
    EXPECT_EQ(counter.count, 1);
    // Tells the processor the editor is going before it is destroyed, and the listener is removed
    // before the counter leaves scope.
    p.editorBeingDeleted(editor.get());
    editor.reset();
    p.removeChangeListener(&counter);
}

TEST(State, ApplyPatchFreesOrParksTheReplacedModules)
{
    LitzenwirrProcessor p;
    ChangeCounter counter;
    p.addChangeListener(&counter);

    // With no editor open, applyPatch frees the replaced modules itself, and one change message
    // follows.
    p.applyPatch(buildTemplate(3));
    p.dispatchPendingMessages();
    EXPECT_TRUE(p.pendingModules.empty());
    EXPECT_EQ(counter.count, 1);

    const size_t before = p.engine.getModules().size();
    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    // With the editor open, every replaced module, the output module included, is parked in
    // pendingModules.
    p.applyPatch(buildTemplate(0));
    ASSERT_EQ(p.pendingModules.size(), before);
    EXPECT_EQ(p.pendingModules[0]->id, 0) << "the old output module is parked too";
    // The open editor's rack frees them once it has dropped their panels.
    p.dispatchPendingMessages();
    EXPECT_EQ(counter.count, 2);
    EXPECT_TRUE(p.pendingModules.empty());
    // A second dispose with nothing parked changes nothing.
    p.disposePendingModules();
    EXPECT_TRUE(p.pendingModules.empty());

    // Parked modules still there at the end are freed with the processor.
    p.applyPatch(buildTemplate(1));
    EXPECT_FALSE(p.pendingModules.empty());
    p.editorBeingDeleted(editor.get());
    editor.reset();
    p.removeChangeListener(&counter);
}

namespace
{
// Opening an editor holds JUCE's editor lock while the rack frees parked
// modules under pendingMutex; this stands in for that rack.
class ProcessorWithDrainingEditor : public LitzenwirrProcessor
{
public:
    // Runs inside createEditor, while the caller holds JUCE's editor lock.
    std::function<void()> whileOpening;
    bool drained = false;

    juce::AudioProcessorEditor* createEditor() override
    {
        whileOpening();
        // Tries pendingMutex up to 300 times, 10 ms apart, about 3 s; drained becomes true once
        // the loader is not holding it.
        for (int i = 0; i < 300 && ! drained; ++i)
        {
            if (pendingMutex.try_lock())
            {
                drained = true;
                pendingMutex.unlock();
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return LitzenwirrProcessor::createEditor();
    }
};
} // namespace

TEST(State, ApplyingAPatchWhileAnEditorOpensDoesNotDeadlock)
{
    ProcessorWithDrainingEditor p;
    std::thread loader;
    p.whileOpening = [&]
    {
        // The loader calls applyPatch from another thread while createEditor is still running.
        loader = std::thread([&p] { p.applyPatch(buildTemplate(1)); });
        // Give the load time to reach the point where it looks for the editor.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
    loader.join();
    EXPECT_TRUE(p.drained) << "pendingMutex was held while waiting for the editor lock";
    p.editorBeingDeleted(editor.get());
    editor.reset();
    // Frees whatever the loader parked, since no editor is left to do it.
    p.disposePendingModules();
}

// A usable module among entries that repeat its id, and cables naming ports
// that do not exist: the module and its one good cable load, the rest goes.
TEST(State, UsablePartOfAPatchLoadsBesideRepeatedIdsAndMissingPorts)
{
    LitzenwirrProcessor p;
    // Three entries share id 2, and only the first loads: x 30, row 1 and rate 3 come from it,
    // while sync keeps 0. Only the saw-to-l cable names real ports at both ends.
    restoreText(p, R"(<LITZENWIRR><PATCH>
        <MODULE id="2" type="lfo" x="30" row="1"><PARAM id="rate" value="3"/></MODULE>
        <MODULE id="2" type="lfo" x="500" row="4"><PARAM id="rate" value="7"/><PARAM id="sync" value="5"/></MODULE>
        <MODULE id="2" type="vco" x="90" row="0"/>
        <CABLE from="2" fromPort="nope" to="0" toPort="l" colour="4"/>
        <CABLE from="2" fromPort="sin" to="0" toPort="nope" colour="5"/>
        <CABLE from="2" fromPort="saw" to="0" toPort="l" colour="3"/>
        <CABLE from="2" fromPort="tri" to="2" toPort="nope" colour="6"/>
        </PATCH></LITZENWIRR>)");

    const PatchData now = p.engine.snapshot();
    ASSERT_EQ(now.modules.size(), 2u);
    EXPECT_EQ(now.modules[0].type, "output");
    const ModuleState& lfo = now.modules[1];
    EXPECT_EQ(lfo.id, 2);
    EXPECT_EQ(lfo.type, "lfo");
    EXPECT_EQ(lfo.x, 30);
    EXPECT_EQ(lfo.row, 1);
    const lw::Module* loaded = p.engine.findModule(2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->param(loaded->paramIndex("rate")), 3.0f);
    EXPECT_EQ(loaded->param(loaded->paramIndex("sync")), 0.0f) << "a repeated entry's parameters were applied";
    // The next id follows the highest loaded id, 2.
    EXPECT_EQ(p.engine.nextModuleId(), 3);

    ASSERT_EQ(now.cables.size(), 1u);
    // Both sides have no modules, so only the cable fields are compared: from 2 port saw to 0 port
    // l, colour 3.
    lwtest::expectSamePatch(PatchData { {}, now.cables }, PatchData { {}, { { 2, "saw", 0, "l", 3 } } });

    // What loaded plays: the LFO reaches the output.
    p.prepareToPlay(48000.0, 4800);
    juce::AudioBuffer<float> buffer(2, 4800);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    EXPECT_GT(buffer.getMagnitude(0, 0, 4800), 0.1f);
}

// A host restoring states and loading templates every few milliseconds while
// its audio thread keeps playing notes: the output stays finite, the audio
// thread is never held up for good, and the patch after the last load is the
// one that load brought.
TEST(State, LoadsWhileTheAudioThreadPlays)
{
    const int templateCount = static_cast<int>(templateNames().size());
    // At least three templates give at least two states, so consecutive loads bring different
    // templates; template 0 is not used.
    ASSERT_GT(templateCount, 2);
    // Each template as a state saved by another instance, and the patch the
    // engine holds after loading it.
    std::vector<juce::MemoryBlock> states;
    std::vector<PatchData> loaded;
    // State t-1 and loaded[t-1] both come from template t, saved by a separate instance as a host
    // would hold it.
    for (int t = 1; t < templateCount; ++t)
    {
        LitzenwirrProcessor source;
        source.applyPatch(buildTemplate(t));
        states.push_back(saved(source));
        loaded.push_back(source.engine.snapshot());
    }

    LitzenwirrProcessor p;
    constexpr int blockSize = 256;
    p.prepareToPlay(48000.0, blockSize);
    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> audibleBlocks { 0 };
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            for (int i = 0; ! stop.load(); ++i)
            {
                midi.clear();
                // Every 40 blocks a note starts, stepping through 24 pitches from 48, and it ends
                // 30 blocks later at sample 10.
                if (i % 40 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + (i / 40) % 24, 0.8f), 0);
                if (i % 40 == 30)
                    midi.addEvent(juce::MidiMessage::noteOff(1, 48 + (i / 40) % 24), 10);
                p.processBlock(buffer, midi);
                bool finite = true;
                float peak = 0.0f;
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int k = 0; k < blockSize; ++k)
                    {
                        const float x = buffer.getSample(ch, k);
                        finite = finite && std::isfinite(x);
                        peak = std::max(peak, std::abs(x));
                    }
                if (! finite)
                    allFinite.store(false);
                // A block counts as audible when its peak is above 1e-4.
                if (peak > 1.0e-4f)
                    ++audibleBlocks;
                ++blocks;
                // Like a device callback: the next block comes a little later.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const PatchData* expected = nullptr;
    // Turns between restoring a state and applying a template; each load
    // brings another template than the one before.
    for (int load = 0; std::chrono::steady_clock::now() < until || expected == nullptr; ++load)
    {
        // k cycles through the states; state k and template k+1 bring the same patch, so both
        // branches end in loaded[k].
        const size_t k = static_cast<size_t>(load) % states.size();
        if (load % 2 == 0)
            restore(p, states[k]);
        else
            p.applyPatch(buildTemplate(static_cast<int>(k) + 1));
        expected = &loaded[k];
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    // Let the audio thread play the last patch for a moment before stopping.
    const int blocksAtLastLoad = blocks.load();
    // Waits for 20 more blocks, so the audio thread plays the last patch before it stops.
    while (blocks.load() < blocksAtLastLoad + 20)
        std::this_thread::yield();
    stop.store(true);
    audio.join();

    EXPECT_TRUE(allFinite.load());
    EXPECT_GT(audibleBlocks.load(), 0) << "of " << blocks.load() << " blocks";
    // The engine must hold the last load's patch, not one from an earlier load.
    lwtest::expectSamePatch(p.engine.snapshot(), *expected);
}
