// Measures the rack view under load: 100 modules (scopes among them) and 200
// cables at 1408 x 654 and zoom 0.8, with notes held and audio rendered on a
// thread of its own.
//
//   ui_bench [seconds-in-window]
//
// Prints the time to paint the whole rack into an image (median, 95th
// percentile), an idle timer tick, what an idle tick and one moving lamp
// repaint, the editor's times to open on that patch and to show a template or
// an opened file (median and worst), and, when DISPLAY is set (run it under
// Xvfb), the message thread's CPU share with the rack in a real window
// (default 20 s).

#include "plugin/PatchTree.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Templates.h"
#include "tests/ui/RepaintRecorder.h"
#include "ui/EditorDialogs.h"
#include "ui/LitzenwirrEditor.h"
#include "ui/QuarnLookAndFeel.h"
#include "ui/rack/PanelLayer.h"
#include "ui/rack/PatchArea.h"
#include "ui/rack/RackGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Only the one Xlib function used here is declared, with opaque pointer types standing in for the
// display and event arguments.
extern "C"
{
    // Declared here rather than through Xlib.h, whose macros clash with JUCE names.
    typedef int (*XErrorHandlerFn)(void*, void*);
    // Called from main only when DISPLAY is set; the previous handler it returns is dropped.
    XErrorHandlerFn XSetErrorHandler(XErrorHandlerFn);
}

namespace
{
// Every tenth module is a scope, so 10 of the 100 are scopes.
constexpr int moduleCount = 100;
constexpr int cableCount = 200;
// A module of width w goes to the next row once rowX of the current row plus w times gridStep
// would pass this width.
constexpr int rowWidth = 2400;

// Bare Xvfb answers some of JUCE's atom requests with errors; they are harmless here.
int ignoreXError(void*, void*)
{
    // Returning 0 drops the error instead of handing it to Xlib's default handler, which ends the
    // process.
    return 0;
}

// Builds the same patch on every call: the module types follow a fixed order and the cables come
// from a fixed seed. That is why main can rebuild it for the editor measurement.
PatchData benchPatch()
{
    // Scopes are left out here so that they appear only at the fixed positions chosen below.
    std::vector<const lw::ModuleSpec*> types;
    for (const auto& spec : lw::registry())
        if (spec.category != lw::system && spec.id != "scope")
            types.push_back(&spec);

    PatchBuilder b;
    std::vector<int> ids;
    std::vector<const lw::ModuleSpec*> specs;
    int row = 0;
    for (int i = 0; i < moduleCount; ++i)
    {
        // For example, i = 9 and i = 19 are scopes, and i = 10 takes types[10 % types.size()].
        const lw::ModuleSpec* spec = (i % 10 == 9) ? lw::findSpec("scope") : types[static_cast<size_t>(i) % types.size()];
        // Only one row is skipped per module, and the module is then added to the new row.
        if (b.rowX[row] + spec->width * rack::geometry::gridStep > rowWidth)
            ++row;
        ids.push_back(b.addModule(spec->id, row));
        specs.push_back(spec);
    }

    // A fixed seed keeps the 200 cables the same from run to run.
    juce::Random random(1234);
    // Marks inputs that already have a cable, so no input gets two. Outputs may feed any number of
    // cables.
    std::vector<std::vector<bool>> taken(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
        taken[i].assign(specs[i]->inputs.size(), false);
    int made = 0;
    // The attempt cap ends the loop if free inputs run out. The patch then holds fewer than
    // cableCount cables.
    for (int attempt = 0; made < cableCount && attempt < 100000; ++attempt)
    {
        const auto from = static_cast<size_t>(random.nextInt(moduleCount));
        const auto to = static_cast<size_t>(random.nextInt(moduleCount));
        // Self-connections and modules without outputs or inputs are skipped. These attempts still
        // count toward the cap.
        if (from == to || specs[from]->outputs.empty() || specs[to]->inputs.empty())
            continue;
        const auto out = static_cast<size_t>(random.nextInt(static_cast<int>(specs[from]->outputs.size())));
        const auto in = static_cast<size_t>(random.nextInt(static_cast<int>(specs[to]->inputs.size())));
        if (taken[to][in])
            continue;
        taken[to][in] = true;
        b.addCable(ids[from], specs[from]->outputs[out].id, ids[to], specs[to]->inputs[in].id);
        ++made;
    }
    return b.patch;
}

// Renders in real time, block by block, until stopped.
class AudioThread
{
public:
    // The processor must outlive this object. The destructor stops and joins the thread.
    explicit AudioThread(LitzenwirrProcessor& p) : processor(p) {}
    ~AudioThread() { stop(); }

    void start()
    {
        // Set before the thread starts, so run's loop does not see false and end at once.
        running = true;
        // start must not be called again before stop. Assigning to a joinable std::thread calls
        // std::terminate.
        thread = std::thread([this] { run(); });
    }

    void stop()
    {
        // A second call finds the thread not joinable and only clears the flag.
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    static constexpr int blockSize = 512;
    LitzenwirrProcessor& processor;
    std::atomic<bool> running { false };
    std::thread thread;

    void run()
    {
        // The same buffer is rendered into on every block. The MIDI buffer stays empty.
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        // Real time of one block: 1000000 * 512 / 48000 = 10666 µs after integer division.
        const auto period = std::chrono::microseconds(1000000LL * blockSize / 48000);
        // Deadlines are absolute, so the time spent in processBlock does not add up as drift.
        // After a slow block the next deadline is already past and the thread catches up without
        // sleeping.
        auto next = std::chrono::steady_clock::now();
        while (running)
        {
            processor.processBlock(buffer, midi);
            next += period;
            std::this_thread::sleep_until(next);
        }
    }
};

// CPU time of the calling thread only, in seconds. The result of clock_gettime is not checked, so
// a failure reads as 0.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Fn>
double millisecondsFor(Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Nearest rank on a sorted copy, rounded. With 75 values and p = 0.95, the index is 0.95 * 74 +
// 0.5 = 70.8, which truncates to 70. The values must not be empty.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    // For p up to 1 the index stays at most size - 1. The min only matters for larger p.
    return values[std::min(index, values.size() - 1)];
}

// Returns the first module, in panel order, that has an output with a meter, and writes that
// meter's index to lamp. It returns null and leaves lamp as it was if there is none.
lw::Module* moduleWithOutputLamp(rack::PatchArea& area, int& lamp)
{
    for (const auto& panel : area.modules)
        for (size_t i = 0; i < panel->module.spec->outputs.size(); ++i)
            if (panel->module.spec->outputs[i].meter >= 0)
            {
                lamp = panel->module.spec->outputs[i].meter;
                return &panel->module;
            }
    return nullptr;
}

void refreshPanels(rack::PatchArea& area)
{
    for (const auto& panel : area.modules)
        panel->refresh();
}

void printAreas(const char* what, const std::vector<juce::Rectangle<int>>& areas)
{
    std::printf("%s: %zu repainted area(s)", what, areas.size());
    for (const auto& r : areas)
        std::printf(" %dx%d at (%d, %d)", r.getWidth(), r.getHeight(), r.getX(), r.getY());
    std::printf("\n");
}

double worst(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// Wall time of each round, and the measuring thread's own CPU time, which
// other processes on a busy machine do not inflate.
struct RoundTimes
{
    // Milliseconds per round. Each measure call appends to wall and cpu together, so the same
    // index means the same round.
    std::vector<double> wall;
    std::vector<double> cpu;

    template <typename Fn>
    void measure(Fn&& fn)
    {
        const double cpuStart = threadCpuSeconds();
        wall.push_back(millisecondsFor(fn));
        // CPU seconds turned into milliseconds to match wall.
        cpu.push_back(1000.0 * (threadCpuSeconds() - cpuStart));
    }

    double medianMs() const { return percentile(wall, 0.5); }

    void print(const char* what, double targetMs) const
    {
        // The target is only printed; nothing here checks against it.
        std::printf("%s: median %.1f ms, worst %.1f ms in %zu rounds (CPU time: median %.1f ms, worst %.1f ms); target under %.0f ms\n",
                    what, percentile(wall, 0.5), worst(wall), wall.size(), percentile(cpu, 0.5), worst(cpu), targetMs);
    }

    void printPercentiles(const char* what) const
    {
        std::printf("%s: median %.2f ms, 95th percentile %.2f ms (CPU time: median %.2f ms, 95th percentile %.2f ms) in %zu rounds\n", what,
                    percentile(wall, 0.5), percentile(wall, 0.95), percentile(cpu, 0.5), percentile(cpu, 0.95), wall.size());
    }
};

// Repaints of the whole rack into an image, one per timer tick while audio plays.
RoundTimes measureFullRepaint(rack::PatchArea& area)
{
    // 80 ticks. The first 5 snapshots are unmeasured warm-up, so 75 rounds are kept, and main adds
    // the 5 back when it counts repaints.
    RoundTimes times;
    for (int i = 0; i < 80; ++i)
    {
        // The tick comes before the snapshot, so each image shows what that tick changed.
        area.timerCallback();
        if (i < 5)
            area.createComponentSnapshot(area.getLocalBounds());
        else
            times.measure([&area] { area.createComponentSnapshot(area.getLocalBounds()); });
        // 33 ms between rounds lets the audio thread render between frames, as between real timer
        // ticks.
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    return times;
}

bool anyLayerResampled(rack::PatchArea& area)
{
    // True while any panel still shows its layer resampled from another zoom instead of one drawn
    // at the current zoom.
    return std::any_of(area.modules.begin(), area.modules.end(), [](const auto& panel) { return panel->getLayer().isResampled(); });
}

// The frame after a zoom step (panel layers resampled, the cable layer drawn
// anew), then the frames that follow, one per timer tick, until every panel
// in view has its layer drawn anew at the new zoom.
struct ZoomChange
{
    RoundTimes step;
    RoundTimes settling;
    std::vector<double> ticksToSettle;
};

ZoomChange measureZoomChange(rack::PatchArea& area)
{
    ZoomChange times;
    for (int i = 0; i < 30; ++i)
    {
        area.timerCallback();
        // Even rounds go to 0.9 and odd rounds back to 0.8, so each of the 30 rounds is a real
        // zoom change.
        area.setZoom(i % 2 == 0 ? 0.9f : 0.8f);
        times.step.measure([&area] { area.createComponentSnapshot(area.getLocalBounds()); });
        int ticks = 0;
        // Capped at 100 ticks. If nothing is resampled right after the step, ticks stays 0 and
        // that change adds no settling rounds.
        while (anyLayerResampled(area) && ticks < 100)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
            area.timerCallback();
            ++ticks;
            times.settling.measure([&area] { area.createComponentSnapshot(area.getLocalBounds()); });
        }
        times.ticksToSettle.push_back(ticks);
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    // The last round already ends at 0.8. The i == 0 condition still forces one tick and paint,
    // and the loop runs on until every layer is drawn at 0.8, so later measurements start settled.
    area.setZoom(0.8f);
    for (int i = 0; i < 100 && (i == 0 || anyLayerResampled(area)); ++i)
    {
        area.timerCallback();
        area.createComponentSnapshot(area.getLocalBounds());
    }
    return times;
}

double megabytes(size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

size_t panelsInView(rack::PatchArea& area)
{
    // Counts panels whose bounds meet the viewport's view area, which is the set the "in view"
    // memory figure refers to.
    const auto view = area.getViewport().getViewArea();
    return static_cast<size_t>(std::count_if(area.modules.begin(), area.modules.end(),
                                             [&view](const auto& panel) { return panel->getBoundsInParent().intersects(view); }));
}

// Every panel of the rack painted once, as a user who scrolls through it all.
void measureLayerMemory(rack::PatchArea& area)
{
    // Snapshots of 1024 x 512 tiles that together cover the whole content, so every panel gets
    // painted at least once.
    auto& content = area.getContent();
    for (int y = 0; y < content.getHeight(); y += 512)
        for (int x = 0; x < content.getWidth(); x += 1024)
            content.createComponentSnapshot({ x, y, 1024, 512 });
    // totalBytes is one total for all panel layers, so this shows the memory after every panel
    // holds a layer.
    std::printf("panel layers after every panel was painted at zoom %.2f: %.1f MB for %zu panels and the output panel\n",
                static_cast<double>(area.zoom), megabytes(rack::PanelLayer::totalBytes()), area.modules.size());
}

// Run with the audio stopped, so only what the bench changes moves.
void measureRepaintAreas(rack::PatchArea& area)
{
    // Collects the rectangles that the area asks to repaint, from here until the function returns.
    lwtest::RepaintRecorder recorder(area);
    for (int i = 0; i < 300; ++i)
        area.timerCallback(); // lets the output meters fall to rest

    // Drops the areas gathered while the meters fell, so only what follows is printed.
    recorder.areas.clear();
    std::vector<double> times;
    for (int i = 0; i < 500; ++i)
        times.push_back(millisecondsFor([&area] { refreshPanels(area); }));
    std::printf("refresh of %zu unchanged panels: median %.3f ms, 95th percentile %.3f ms\n", area.modules.size(), percentile(times, 0.5),
                percentile(times, 0.95));
    // The areas from all 500 refreshes together. None are expected, since nothing changed.
    printAreas("  500 refreshes of unchanged panels", recorder.areas);

    recorder.areas.clear();
    area.timerCallback();
    printAreas("  one idle timer tick (output meters included)", recorder.areas);

    // -1 until moduleWithOutputLamp finds a meter.
    int lamp = -1;
    if (auto* module = moduleWithOutputLamp(area, lamp))
    {
        recorder.areas.clear();
        // Flips the lamp so its value is sure to change: a meter at 0.2 becomes 1.0, and one at
        // 0.8 becomes 0.0.
        module->setMeter(lamp, module->meter(lamp) > 0.5f ? 0.0f : 1.0f);
        refreshPanels(area);
        printAreas("  one moving lamp", recorder.areas);
    }
}

// Answers the editor at once, as a user who picks `menuChoice` from a menu,
// `chosenFile` in the file dialog and "Ersetzen" in the replace question.
class InstantDialogs : public EditorDialogs
{
public:
    int menuChoice = 0;
    juce::File chosenFile;

    // Each answer is given synchronously, before the show call returns, so a click finishes its
    // whole load inside clickAndPaint.
    void showMenu(const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void(int)> done) override
    {
        if (done)
            done(menuChoice);
    }
    void showAlert(const juce::MessageBoxOptions&, std::function<void(int)> done) override
    {
        if (done)
            done(1);
    }
    std::unique_ptr<juce::FileChooser> chooseFile(const FileDialog&, std::function<void(const juce::File&)> done) override
    {
        done(chosenFile);
        // No chooser is kept alive, because the answer has already been given.
        return nullptr;
    }
};

// Clicks a header button of the editor and paints the editor with the result;
// the load's change message is delivered at once, as the message loop would
// deliver it next.
void clickAndPaint(LitzenwirrProcessor& processor, juce::Component& editor, const char* buttonId)
{
    // The editor must have a child with this ID, and it must be a juce::Button. Casting to a
    // reference throws std::bad_cast otherwise.
    dynamic_cast<juce::Button&>(*editor.findChildWithID(buttonId)).onClick();
    // Without this, the snapshot would still show the rack from before the load.
    processor.dispatchPendingMessages();
    editor.createComponentSnapshot(editor.getLocalBounds());
}

size_t panelsShown(juce::Component& editor)
{
    return dynamic_cast<rack::PatchArea&>(*editor.findChildWithID(LitzenwirrEditor::Ids::rack)).modules.size();
}

size_t modulesIn(const PatchData& patch)
{
    // Leaves out "output" modules, so the count can be compared with the rack's panel list, which
    // is counted apart from the output panel.
    return static_cast<size_t>(std::count_if(patch.modules.begin(), patch.modules.end(), [](const auto& m) { return m.type != "output"; }));
}

// The editor as a user meets it at 1440 x 900, with audio running: opened on
// the 100-module patch (built and painted once), and showing a template or
// the 100-module patch from a file after choosing it in the header.
void measureEditor(const PatchData& bigPatch)
{
    constexpr int rounds = 10;
    // A temporary file holding the big patch, deleted after the last load.
    const auto file = juce::File::createTempFile(".litzenwirr");
    file.replaceWithText(patchToFileText(bigPatch));
    InstantDialogs dialogs;
    dialogs.chosenFile = file;
    // Kept alive until the function returns, after every editor below has been closed.
    LitzenwirrEditor::ScopedDialogs scopedDialogs(dialogs);

    LitzenwirrProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    processor.applyPatch(bigPatch);
    // The size the editor opens at, as set on the processor before any editor is created.
    processor.editorWidth = 1440;
    processor.editorHeight = 900;
    // Four notes are held, as in main, so the patch sounds while the editor is measured.
    for (int note : { 48, 55, 60, 64 })
        processor.keyboardState.noteOn(1, note, 0.8f);
    AudioThread audio(processor);
    audio.start();

    // The processor is told before the editor is deleted, so it does not keep a pointer to the
    // deleted editor.
    auto closeEditor = [&processor](juce::AudioProcessorEditor* editor)
    {
        processor.editorBeingDeleted(editor);
        delete editor;
    };

    RoundTimes opens;
    for (int round = 0; round < rounds; ++round)
    {
        juce::AudioProcessorEditor* editor = nullptr;
        // Each round counts creating the editor and painting it once in full.
        opens.measure(
            [&]
            {
                editor = processor.createEditorIfNeeded();
                editor->createComponentSnapshot(editor->getLocalBounds());
            });
        closeEditor(editor);
    }

    RoundTimes templateLoads;
    RoundTimes fileLoads;
    bool allShown = true;
    // One editor serves every load round, so only the loads themselves are measured.
    auto* editor = processor.createEditorIfNeeded();
    const int templateCount = static_cast<int>(templateNames().size());
    for (int round = 0; round < rounds; ++round)
    {
        // Cycles through templates 1 to templateCount - 1. With 5 templates the rounds pick 1, 2,
        // 3, 4, 1, and so on. At least 2 templates are needed, or the modulo divides by zero.
        const int chosen = 1 + round % (templateCount - 1); // template 0 is the empty rack
        // A JUCE menu reports 0 when nothing was chosen, so template n is answered as item n + 1.
        dialogs.menuChoice = chosen + 1;
        templateLoads.measure([&] { clickAndPaint(processor, *editor, LitzenwirrEditor::Ids::templates); });
        allShown = allShown && panelsShown(*editor) == modulesIn(buildTemplate(chosen));
        // Rounds alternate between a template and the big file, so every load replaces a different
        // patch.
        fileLoads.measure([&] { clickAndPaint(processor, *editor, LitzenwirrEditor::Ids::open); });
        allShown = allShown && panelsShown(*editor) == modulesIn(bigPatch);
    }
    // The editor is closed before the audio stops, and the file is deleted last.
    closeEditor(editor);
    audio.stop();
    file.deleteFile();

    opens.print("editor opens on the 100-module patch (built and painted)", 500.0);
    templateLoads.print("  a template chosen until the editor shows it", 200.0);
    fileLoads.print("  the 100-module file opened until the editor shows it", 200.0);
    if (! allShown)
        std::printf("  FAULT: after a load the rack did not show every module of the patch\n");
}

void measureWindow(rack::PatchArea& area, double seconds)
{
    // A window of the area itself, with no style flags.
    area.addToDesktop(0);
    area.setVisible(true);
    // The first second lets the window appear and settle, and is not counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
    const double cpuStart = threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(seconds * 1000.0));
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // For example, 2 s of CPU time over 20 s of wall time prints 10 %.
    std::printf("message thread in a window for %.0f s: %.1f %% of one core\n", wall, 100.0 * cpu / wall);
    area.removeFromDesktop();
}
} // namespace

int main(int argc, char** argv)
{
    // The argument is read with std::atof; without one, the window run takes 20 s.
    const double windowSeconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none.
    const bool withDisplay = display != nullptr && *display != 0;
    // The handler is set before JUCE opens the display in the next step.
    if (withDisplay)
        XSetErrorHandler(ignoreXError);

    // The look and feel outlives the scope below and is reset as default before main returns and
    // destroys it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuarnLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    {
        LitzenwirrProcessor processor;
        processor.prepareToPlay(48000.0, 512);
        processor.applyPatch(benchPatch());
        // Set before the PatchArea is built. The printed area.zoom shows the zoom the area took.
        processor.editorZoom.store(0.8f);
        for (int note : { 48, 55, 60, 64 })
            processor.keyboardState.noteOn(1, note, 0.8f);

        rack::PatchArea area(processor);
        area.setSize(1408, 654);
        area.stopTimer(); // ticks are driven here, so every tick is measured
        std::printf("rack: %zu modules, %zu cables, %dx%d at zoom %.2f\n", area.modules.size(), area.getCables().size(), area.getWidth(),
                    area.getHeight(), static_cast<double>(area.zoom));

        AudioThread audio(processor);
        audio.start();
        // timesDrawn only grows, so the difference counts the layers drawn during these repaints.
        const int drawnBefore = rack::PanelLayer::timesDrawn();
        const auto fullRepaint = measureFullRepaint(area);
        fullRepaint.printPercentiles("full repaint into an image");
        std::printf("  panel layers drawn anew in those %zu repaints: %d\n", fullRepaint.wall.size() + 5,
                    rack::PanelLayer::timesDrawn() - drawnBefore);
        std::printf("  panel layers: %.1f MB for the %zu panels in view\n", megabytes(rack::PanelLayer::totalBytes()), panelsInView(area));

        const auto zoomChange = measureZoomChange(area);
        zoomChange.step.printPercentiles("  the frame of a zoom change between 0.8 and 0.9, panel layers resampled");
        // For example, a 12 ms step median over a 6 ms full-repaint median prints 2.00.
        std::printf("  a zoom change takes %.2f full repaints (median over median; target at most 2)\n",
                    zoomChange.step.medianMs() / fullRepaint.medianMs());
        zoomChange.settling.printPercentiles("  the frames after it while the panel layers are drawn anew");
        std::printf("  timer ticks until every panel layer is drawn anew: median %.0f, worst %.0f (%d ms each)\n",
                    percentile(zoomChange.ticksToSettle, 0.5), worst(zoomChange.ticksToSettle), rack::geometry::refreshPeriodMs);

        // A static switch that is turned back on right after, so later measurements use the
        // layers.
        rack::PanelLayer::enabled = false;
        measureFullRepaint(area).printPercentiles("  the same full repaint with the panel layers off");
        rack::PanelLayer::enabled = true;

        std::vector<double> backgrounds;
        auto& content = area.getContent();
        const auto view = area.getViewport().getViewArea();
        for (int i = 0; i < 20; ++i)
            backgrounds.push_back(millisecondsFor(
                [&content, view]
                {
                    // An image the size of the view. Shifting the origin puts the view's top-left
                    // at (0, 0), and only the content's own paint runs, without its children.
                    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
                    juce::Graphics g(image);
                    g.setOrigin(-view.getPosition());
                    g.reduceClipRegion(view);
                    content.paint(g);
                }));
        std::printf("  of which the rack's rails and rows: median %.2f ms\n", percentile(backgrounds, 0.5));

        std::vector<double> cablePaints;
        auto& overlay = area.getOverlay();
        for (int i = 0; i < 50; ++i)
            cablePaints.push_back(millisecondsFor([&overlay] { overlay.createComponentSnapshot(overlay.getLocalBounds()); }));
        std::printf("  of which the 200 cables from their cached layer: median %.2f ms\n", percentile(cablePaints, 0.5));
        std::vector<double> strokes;
        for (int i = 0; i < 10; ++i)
        {
            // x alternates between 0 and 1, so each step after the first moves the view by one
            // pixel.
            area.getViewport().setViewPosition(i % 2, 0); // a scroll renews the layer
            strokes.push_back(millisecondsFor([&overlay] { overlay.createComponentSnapshot(overlay.getLocalBounds()); }));
        }
        std::printf("  renewing the cable layer (after a scroll, zoom or edit): median %.2f ms\n", percentile(strokes, 0.5));

        std::vector<double> busyTicks;
        for (int i = 0; i < 100; ++i)
        {
            // Ticks with the audio running, spaced like real timer ticks.
            busyTicks.push_back(millisecondsFor([&area] { area.timerCallback(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        std::printf("timer tick while playing: median %.3f ms, 95th percentile %.3f ms\n", percentile(busyTicks, 0.5),
                    percentile(busyTicks, 0.95));

        audio.stop();
        // A few ticks after the audio stops let the last blocks' changes pass before idle ticks
        // are timed.
        for (int i = 0; i < 5; ++i)
            area.timerCallback();
        std::vector<double> idleTicks;
        for (int i = 0; i < 500; ++i)
            idleTicks.push_back(millisecondsFor([&area] { area.timerCallback(); }));
        std::printf("idle timer tick: median %.3f ms, 95th percentile %.3f ms\n", percentile(idleTicks, 0.5), percentile(idleTicks, 0.95));

        // This runs before measureLayerMemory, which paints every panel and would leave every
        // layer allocated.
        measureRepaintAreas(area);
        measureLayerMemory(area);

        if (withDisplay)
        {
            audio.start();
            // The timer was stopped at construction. It is restarted so the window gets real
            // ticks.
            area.startTimer(33);
            measureWindow(area, windowSeconds);
            audio.stop();
        }
        else
            std::printf("no DISPLAY: the window measurement needs Xvfb (e.g. xvfb-run -a ./ui_bench)\n");
    }
    // The same patch again, since benchPatch is deterministic.
    measureEditor(benchPatch());
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    return 0;
}
