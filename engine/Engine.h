#pragma once

#include "engine/Module.h"
#include "engine/PatchData.h"
#include "engine/Signal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lw
{
struct Cable
{
    int32_t fromModule = 0;
    int32_t fromPort = 0;
    int32_t toModule = 0;
    int32_t toPort = 0;
    int32_t colour = 0;
};

struct Voice
{
    int32_t note = -1;
    bool gate = false;
    bool sustained = false;
    bool retrigger = false;
    float velocity = 0.0f;
    float pressure = 0.0f;
    uint64_t age = 0;
    // The keyboard gate as last written to the modules: a voice restarted while
    // this is high must show a gap even if its key went up in the same sub-block.
    bool gatePublished = false;
    // Started since the last sub-block: its gate shows for at least one sub-block.
    bool gatePending = false;
};

// Owns the module graph and renders it. Graph edits run on the message thread
// under structureMutex then processMutex; the audio thread only try-locks the latter.
class Engine
{
public:
    static constexpr int maxHeldNotes = 32;
    static constexpr int midiCapacity = 2048;
    // Bounds shared by editing and loading, so every rack the user can build
    // reloads whole and no id can overflow.
    static constexpr size_t maxModules = 512;
    static constexpr int maxModuleId = 1000000;
    // Bytes of delay memory a rack may ask for at its current rate. The module
    // cap bounds modules, not memory: 512 echoes would take 1 GB at 48 kHz.
    // This leaves room for any musical rack (128 echoes at 48 kHz, 32 at
    // 192 kHz) and holds whatever a patch file or host state says.
    static constexpr double memoryBudget = 256.0 * 1024.0 * 1024.0;
    // Rack positions a load keeps (x in pixels at zoom 1); the rack's own
    // placement keeps to them too, so a save never depends on an open editor.
    static constexpr int maxRackX = 1000000;
    static constexpr int maxRackRow = 1000;

    std::atomic<int32_t> requestedVoices { maxVoices };
    std::atomic<float> volumeDb { 0.0f };
    std::atomic<float> macros[macroCount];
    std::atomic<float> peakLeft { 0.0f };
    std::atomic<float> peakRight { 0.0f };
    int32_t nextColour = 0;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Graph editing (message thread).
    std::unique_ptr<Module> createModule(const std::string& type, int id) const;
    Module* addModule(const std::string& type, int x, int row);
    void removeModule(int id);
    bool connect(int fromModule, int fromPort, int toModule, int toPort, int colour);
    void disconnect(int toModule, int toPort);
    std::vector<Module*> getModules();
    std::vector<Cable> getCables();
    Module* findModule(int id) const;

    // Delay memory (message thread). A type without delay memory, or one the
    // registry lacks, needs none.
    static double memoryNeed(const std::string& type, float rate);
    // Whether addModule (type) would find room: under the module cap and the
    // memory budget.
    bool hasRoomFor(const std::string& type);
    // Whether the modules loadPatch (patch) would make fit the memory budget at
    // the current rate.
    bool patchFits(const PatchData& patch);

    // Patches (message thread).
    PatchData snapshot();
    // Returns the replaced modules, the old output among them. A patch over the
    // memory budget is refused whole before anything is made: the rack stays
    // as it was and the list comes back empty.
    std::vector<std::unique_ptr<Module>> loadPatch(const PatchData& patch);

    // Audio.
    // Modules past the memory budget at the new rate, the last in list order,
    // hold no memory and stay silent until a prepare at which they fit.
    void prepare(double newSampleRate);
    void process(float* left, float* right, int numSamples, const MidiEvent* events, int numEvents, const Transport& transport);

    // Read-only views for tests and the editor; call outside process.
    std::vector<int> processingOrderIds();
    const Voice& voice(int index) const { return voices[index]; }
    int activeVoiceCount() const { return activeVoices; }
    int heldNoteCount() const { return heldCount; }
    const int32_t* heldNoteList() const { return heldNotes; }
    int nextModuleId() const { return nextId; }
    float currentSampleRate() const { return sampleRate; }
    const Signal& keyboardGate() const { return keyGate; }
    const Signal& keyboardPitch() const { return keyPitch; }
    const Signal& keyboardGateLevel() const { return keyGateLevel; }

private:
    friend struct EngineTestAccess;

    std::mutex structureMutex;
    std::mutex processMutex;
    std::vector<std::unique_ptr<Module>> modules;
    std::vector<Cable> cables;
    std::vector<Module*> order;
    // Outputs read by a module that runs before their source (loops, a module
    // patched into itself). Such a reader hears its source 32 samples late
    // whatever the host's block sizes: after a short sub-block each row is
    // turned to hold the last 32 samples rendered, from a copy taken before.
    std::vector<Signal*> loopReadOutputs;
    std::vector<Signal> loopReadBefore;
    int32_t lastSubBlockLength = subBlockSize;
    Module* output = nullptr;
    int32_t nextId = 1;
    float sampleRate = 48000.0f;

    Voice voices[maxVoices];
    int32_t activeVoices = maxVoices;
    int32_t heldNotes[maxHeldNotes] = {};
    int32_t heldCount = 0;
    bool sustain = false;
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    float channelPressure = 0.0f;
    uint64_t ageCounter = 0;
    Signal keyPitch, keyGate, keyVelocity, keyPressure, keyGateLevel;
    float gateSmooth[maxVoices] = {};
    // (1 - c)^(s + 1) of the smoothed gate's rise and fall, so a sub-block's
    // curve is computed without a serial recurrence.
    float gateRiseDecay[subBlockSize] = {};
    float gateFallDecay[subBlockSize] = {};
    float gain = 1.0f;
    // The gain of the volume knob's last value, kept so it is not computed
    // again while the knob rests.
    float volumeGainDb = 0.0f;
    float volumeGain = 1.0f;
    // The constant values each voice's keyboard rows hold, whole, so a row is
    // written again only when its value changes. NaN: not written yet.
    struct KeyRows
    {
        float pitch, gate, velocity, pressure, level;
    };
    KeyRows keyRows[maxVoices];
    // No event since the rows were last written and no gate still moving over
    // sub-blocks of up to keyboardSteadyLength samples: the next such
    // sub-block's rows would be the same.
    bool keyboardSettled = false;
    int32_t keyboardSteadyLength = subBlockSize;

    // Events of blocks that found processMutex busy, applied at the start of
    // the next rendered block so no note-off is lost. Audio thread only.
    std::vector<MidiEvent> deferredEvents;

    // Keyboard voices, changed only with processMutex held: inside process, and
    // by prepare.
    void handleMidi(const MidiEvent& event);
    void noteOn(int note, float velocity);
    void noteOff(int note);
    void releaseSustainedVoices();
    void resetVoices();
    void updateKeyboardSignals(int numSamples);

    void rebuildOrder();
    // Prepares the modules at sampleRate within the memory budget (with both
    // mutexes held).
    void prepareModules();
    // hasRoomFor, with structureMutex held.
    bool roomFor(const std::string& type) const;
    // The entries of a patch that loadPatch makes into modules.
    static std::vector<const ModuleState*> entriesToMake(const PatchData& patch);
    void keepLoopReadRows();
    void turnLoopReadRows(int numSamples);
    void holdNewLoopReadRows(const std::vector<Signal*>& previous);
    void computeGateDecay();
    // Adds the sub-block's output peaks into `peaks` (left, right).
    void mixOutput(float* left, float* right, int numSamples, float* peaks);
    void deferEvents(const MidiEvent* events, int numEvents, int numSamples);
    void startVoice(Voice& voice, int note, float velocity);
    void removeHeldNote(int note);
    int chooseVoice(int note) const;
    Module* findIn(const std::vector<std::unique_ptr<Module>>& list, int id) const;
    int lowestFreeId() const;
};
} // namespace lw
