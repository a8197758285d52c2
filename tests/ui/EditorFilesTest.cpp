// Opening and saving patch files through the header's dialogs.
#include "tests/ui/EditorFixture.h"
#include "tests/kit/PluginTestKit.h"

#include "plugin/PatchTree.h"
#include "plugin/Templates.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using lwtest::EditorTest;
using Ids = LitzenwirrEditor::Ids;

// Builds a juce::String from UTF-8 text, for the expected texts with non-ASCII characters.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// A FIFO that feeds `text` to whoever opens it for reading, so a reader that
// wrongly opens it gets that text rather than blocking the test for ever.
class FeedingFifo
{
public:
    // The FIFO gets owner read and write rights only; created records whether mkfifo succeeded,
    // and the feeder thread starts at once and runs until destruction.
    FeedingFifo(const juce::File& file, std::string fedText) : path(file.getFullPathName().toStdString()), text(std::move(fedText))
    {
        created = mkfifo(path.c_str(), 0600) == 0;
        feeder = std::thread([this] { feed(); });
    }
    ~FeedingFifo()
    {
        // stop is checked once per pass, so the join waits for the current pass to end.
        stop = true;
        feeder.join();
    }
    bool created = false;

private:
    // Polls every 5 ms; whenever a reader has the FIFO open, writes the whole text and closes, so
    // that reader sees the text followed by end of file.
    void feed()
    {
        while (! stop)
        {
            // Opening for writing without blocking succeeds only once a reader waits.
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                // Clears O_NONBLOCK so the writes wait for the reader instead of failing when the
                // pipe is full.
                fcntl(fd, F_SETFL, 0);
                for (size_t done = 0; done < text.size();)
                {
                    const auto n = write(fd, text.data() + done, text.size() - done);
                    // On an error or a zero write this reader is given up; the next pass tries
                    // again.
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string path;
    std::string text;
    std::atomic<bool> stop { false };
    std::thread feeder;
};

// A fresh folder for one test, removed afterwards.
struct ScratchFolder
{
    // createTempFile gives an unused path, which the constructor turns into a directory.
    juce::File dir = juce::File::createTempFile("lw-editor-files");
    std::vector<std::unique_ptr<FeedingFifo>> fifos;
    ScratchFolder() { dir.createDirectory(); }
    ~ScratchFolder()
    {
        // The FIFOs are cleared first so their feeder threads stop before the folder holding them
        // is deleted.
        fifos.clear();
        dir.deleteRecursively();
    }
    juce::File write(const juce::String& name, const void* data, size_t size) const
    {
        auto f = dir.getChildFile(name);
        f.replaceWithData(data, size);
        return f;
    }
    juce::File write(const juce::String& name, const std::string& text) const { return write(name, text.data(), text.size()); }
    juce::File fifo(const juce::String& name, const std::string& text)
    {
        auto f = dir.getChildFile(name);
        fifos.push_back(std::make_unique<FeedingFifo>(f, text));
        // A failed mkfifo is recorded as a failure, but the path is still returned so the case
        // runs on.
        EXPECT_TRUE(fifos.back()->created) << name;
        return f;
    }
};

// Documents point into a scratch home while a test runs, so dialogs never touch the real one.
struct ScratchHome
{
    ScratchFolder folder;
    juce::String oldHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    // The scratch folder becomes HOME for the object's lifetime; setenv with 1 overwrites the
    // current value, and the destructor puts the old one back.
    ScratchHome() { setenv("HOME", folder.dir.getFullPathName().toRawUTF8(), 1); }
    ~ScratchHome() { setenv("HOME", oldHome.toRawUTF8(), 1); }
};

// A warning with a single "OK" button.
void expectWarning(const juce::MessageBoxOptions& box, const juce::String& title, const juce::String& message)
{
    EXPECT_EQ(box.getTitle(), title);
    EXPECT_EQ(box.getMessage(), message);
    // An ASSERT here ends only this helper, so the caller goes on after a wrong button count.
    ASSERT_EQ(box.getNumButtons(), 1);
    EXPECT_EQ(box.getButtonText(0), "OK");
    EXPECT_EQ(box.getIconType(), juce::MessageBoxIconType::WarningIcon);
}

// Renders a patch as the text of a patch file.
std::string patchText(const PatchData& patch)
{
    return patchToFileText(patch).toStdString();
}

// What choosing a case's file must lead to: a load after the replace question, a refusal with the
// "Kein Patch" warning, or no alert and no change at all.
enum class Outcome
{
    loaded,
    refused,
    nothing
};

struct OpenCase
{
    const char* name;
    // Builds the case's file inside the given scratch folder and returns the path handed to the
    // open dialog.
    std::function<juce::File(ScratchFolder&)> make;
    Outcome outcome;
};

const PatchData& harp()
{
    // Built once and shared by every case.
    static const PatchData patch = buildTemplate(3);
    return patch;
}

// Ids from 1, each a delay at position 0, 0 with an empty fourth field.
PatchData echoRack(int echoes)
{
    PatchData patch;
    for (int id = 1; id <= echoes; ++id)
        patch.modules.push_back(ModuleState { id, "delay", 0, 0, {} });
    return patch;
}

std::vector<OpenCase> openCases()
{
    return {
        { "a valid file", [](const ScratchFolder& s) { return s.write("Harfe.litzenwirr", patchText(harp())); }, Outcome::loaded },
        { "root in lower case",
          [](const ScratchFolder& s)
          {
              // Only the root tag's case differs, and such a file must still load.
              auto text = juce::String(patchText(harp())).replace("<PATCH", "<patch").replace("</PATCH>", "</patch>");
              return s.write("klein.litzenwirr", text.toStdString());
          },
          Outcome::loaded },
        { "not XML", [](const ScratchFolder& s) { return s.write("text.litzenwirr", std::string("Hallo, kein Patch")); },
          Outcome::refused },
        { "a foreign root",
          [](const ScratchFolder& s) { return s.write("song.litzenwirr", std::string("<?xml version=\"1.0\"?><SONG/>")); },
          Outcome::refused },
        { "DOCTYPE SYSTEM to a local file",
          [](const ScratchFolder& s)
          {
              // The inner file is itself a valid patch, so a reader following the external DOCTYPE
              // would reach real patch content; the outer file must still be refused.
              const auto inner = s.write("inner.litzenwirr", patchText(harp()));
              return s.write("doctype.litzenwirr",
                             "<?xml version=\"1.0\"?><!DOCTYPE PATCH SYSTEM \"" + inner.getFullPathName().toStdString() + "\"><PATCH/>");
          },
          Outcome::refused },
        { "invalid UTF-8",
          [](const ScratchFolder& s)
          { return s.write("utf8.litzenwirr", std::string("<?xml version=\"1.0\"?><PATCH><MODULE type=\"vco\xff\xfe\xc0\"/></PATCH>")); },
          Outcome::refused },
        { "30000 nested levels", [](const ScratchFolder& s) { return s.write("deep.litzenwirr", lwtest::deeplyNested(30000)); },
          Outcome::refused },
        { "over 4 MiB",
          [](const ScratchFolder& s)
          {
              auto text = patchText(harp());
              // Inserts maxPatchFileBytes spaces before the closing tag, so the text stays
              // well-formed but exceeds that size by the rest of the patch.
              text.insert(text.rfind("</PATCH>"), std::string(maxPatchFileBytes, ' '));
              return s.write("gross.litzenwirr", text);
          },
          Outcome::refused },
        { "512 echoes, more delay memory than a rack may hold",
          [](const ScratchFolder& s) { return s.write("echos.litzenwirr", patchText(echoRack(512))); }, Outcome::refused },
        { "a folder",
          [](const ScratchFolder& s)
          {
              // A folder named with the patch extension leads to nothing.
              auto d = s.dir.getChildFile("Ordner.litzenwirr");
              d.createDirectory();
              return d;
          },
          Outcome::nothing },
        // Not a regular file: refused before reading, which would block.
        { "a FIFO", [](ScratchFolder& s) { return s.fifo("Rohr.litzenwirr", patchText(harp())); }, Outcome::refused },
        { "a link to a valid file",
          [](const ScratchFolder& s)
          {
              const auto link = s.dir.getChildFile("Verweis.litzenwirr");
              // The link's target is a valid patch, so opening through the link loads it.
              s.write("Ziel.litzenwirr", patchText(harp())).createSymbolicLink(link, true);
              return link;
          },
          Outcome::loaded },
        { "a missing path", [](const ScratchFolder& s) { return s.dir.getChildFile("fehlt.litzenwirr"); }, Outcome::nothing },
        { "a cancelled dialog", [](const ScratchFolder&) { return juce::File(); }, Outcome::nothing },
    };
}

// Each case gets a fresh folder and a rack reset to buildTemplate(1) before the editor opens, so a
// load always has to ask to replace first.
TEST_F(EditorTest, OpeningAFileLoadsOnlyAPatch)
{
    ScratchHome home;
    for (const auto& c : openCases())
    {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const auto file = c.make(scratch);
        processor.applyPatch(buildTemplate(1));
        dialogs.clear();
        openEditor();
        const auto before = engineTypes();

        part<juce::TextButton>(Ids::open).triggerClick();
        settle();
        ASSERT_EQ(dialogs.files.size(), 1u);
        const auto& dialog = dialogs.files.back().dialog;
        EXPECT_EQ(dialog.title, utf8("Patch öffnen"));
        EXPECT_EQ(dialog.pattern, "*.litzenwirr");
        // The dialog starts in a "Litzenwirr" folder inside the user's documents directory.
        EXPECT_EQ(dialog.initialLocation, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Litzenwirr"));
        EXPECT_EQ(dialog.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
        // The cancelled case passes an empty juce::File here.
        dialogs.files.back().done(file);

        switch (c.outcome)
        {
            case Outcome::loaded:
                ASSERT_EQ(dialogs.alerts.size(), 1u);
                EXPECT_EQ(dialogs.alerts.back().options.getTitle(), "Patch ersetzen?");
                dialogs.answerAlert(1);
                settle();
                EXPECT_EQ(engineTypes(), typesOf(harp()));
                EXPECT_EQ(rack().modules.size(), typesOf(harp()).size());
                break;
            case Outcome::refused:
            {
                ASSERT_EQ(dialogs.alerts.size(), 1u);
                expectWarning(dialogs.alerts.back().options, "Kein Patch", "Die Datei ist kein Litzenwirr-Patch.");
                // Answers the warning's only button.
                dialogs.answerAlert(0);
                settle();
                EXPECT_EQ(engineTypes(), before);
                break;
            }
            case Outcome::nothing:
                // settle still runs, so anything posted through the message loop would show up in
                // the checks.
                settle();
                EXPECT_TRUE(dialogs.alerts.empty());
                EXPECT_EQ(engineTypes(), before);
                break;
        }
    }
}

// 100 delays fit at the first rate but no longer after prepareToPlay at 96 kHz doubles the delay
// memory, so the limit is checked again when the answer comes, and the refusal arrives as a second
// alert.
TEST_F(EditorTest, APatchThatNoLongerFitsWhenTheAnswerComesIsRefused)
{
    ScratchFolder scratch;
    const auto file = scratch.write("Echos.litzenwirr", patchText(echoRack(100))); // 200 MB at 48 kHz, 400 MB at 96 kHz
    openEditor();
    const auto start = engineTypes();
    part<juce::TextButton>(Ids::open).triggerClick();
    settle();
    dialogs.files.back().done(file);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts.back().options.getTitle(), "Patch ersetzen?");

    // The rate rises between the question and its answer.
    processor.prepareToPlay(96000.0, 512);
    dialogs.answerAlert(1);
    settle();
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    expectWarning(dialogs.alerts.back().options, "Kein Patch", "Die Datei ist kein Litzenwirr-Patch.");
    EXPECT_EQ(engineTypes(), start);
}

// The answer works on the patch read when the file was chosen: rewriting the file afterwards
// neither stops nor changes what a yes loads.
TEST_F(EditorTest, OpenedPatchWaitsForTheAnswerAndIsNotReadAgain)
{
    ScratchFolder scratch;
    const auto file = scratch.write("Harfe.litzenwirr", patchText(harp()));
    openEditor();
    const auto start = engineTypes();
    part<juce::TextButton>(Ids::open).triggerClick();
    settle();
    dialogs.files.back().done(file);
    file.replaceWithText("nicht mehr lesbar"); // the answer uses what was read before
    dialogs.answerAlert(0);
    settle();
    EXPECT_EQ(engineTypes(), start);

    // The same dialog callback is called again with the file written anew, then spoiled again
    // before the answer.
    dialogs.files.back().done(scratch.write("Harfe.litzenwirr", patchText(harp())));
    file.replaceWithText("nicht mehr lesbar");
    dialogs.answerAlert(1);
    settle();
    EXPECT_EQ(engineTypes(), typesOf(harp()));

    // A dialog answered after the editor closed does nothing.
    part<juce::TextButton>(Ids::open).triggerClick();
    settle();
    // Copied so it can be called after the editor is gone.
    const auto done = dialogs.files.back().done;
    closeEditor();
    const auto alerts = dialogs.alerts.size();
    done(scratch.write("Gruppe.litzenwirr", patchText(buildTemplate(5))));
    EXPECT_EQ(dialogs.alerts.size(), alerts);
    EXPECT_EQ(engineTypes(), typesOf(harp()));
}

// Reads a file's whole text, to check that old files keep their contents.
std::string contents(const juce::File& f)
{
    return f.loadFileAsString().toStdString();
}

// The cases run in order through one save dialog callback: a name gets ".litzenwirr" added unless
// it already ends with it in any case, and an existing file brings a replace question.
TEST_F(EditorTest, SavingWritesThePatchUnderTheNameTheUserMeant)
{
    ScratchHome home;
    processor.applyPatch(buildTemplate(4));
    openEditor();
    part<juce::TextButton>(Ids::save).triggerClick();
    settle();
    ASSERT_EQ(dialogs.files.size(), 1u);
    const auto& dialog = dialogs.files.back().dialog;
    const auto folder = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Litzenwirr");
    EXPECT_EQ(dialog.title, "Patch sichern");
    EXPECT_EQ(dialog.initialLocation, folder.getChildFile("Mein Patch.litzenwirr"));
    // The save button makes the documents folder before the dialog is shown.
    EXPECT_TRUE(folder.isDirectory()); // made on the first save
    EXPECT_EQ(dialog.pattern, "*.litzenwirr");
    EXPECT_EQ(dialog.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting);

    ScratchFolder s;
    // A plain file named "Ordner" used as a parent folder makes writing fail.
    const auto blocker = s.write("Ordner", std::string("eine Datei, kein Ordner"));
    // Must survive unchanged: saving "Bass 1.5" must not be taken as "Bass 1" with the extension
    // ".5".
    s.write("Bass 1.litzenwirr", std::string("alt 1"));
    s.write("Bass.litzenwirr", std::string("alt"));
    struct SaveCase
    {
        const char* name;
        juce::File chosen;
        juce::File written;   // where the patch lands; juce::File() when nowhere
        const char* question; // the alert shown before writing, if any
        int answer;
    };
    const SaveCase cases[] = {
        { "Mein Patch", s.dir.getChildFile("Mein Patch"), s.dir.getChildFile("Mein Patch.litzenwirr"), nullptr, 0 },
        { "Bass 1.5", s.dir.getChildFile("Bass 1.5"), s.dir.getChildFile("Bass 1.5.litzenwirr"), nullptr, 0 },
        { "any case", s.dir.getChildFile("Laut.LITZENWIRR"), s.dir.getChildFile("Laut.LITZENWIRR"), nullptr, 0 },
        { "Bass, kept", s.dir.getChildFile("Bass"), juce::File(), "Datei ersetzen?", 0 },
        { "Bass, replaced", s.dir.getChildFile("Bass"), s.dir.getChildFile("Bass.litzenwirr"), "Datei ersetzen?", 1 },
        { "folder is a file", blocker.getChildFile("Bass.litzenwirr"), juce::File(), "Nicht gespeichert", 0 },
        { "cancelled", juce::File(), juce::File(), nullptr, 0 },
    };
    // Taken once; every file written below must reopen equal to it.
    const auto expected = processor.engine.snapshot();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared so each case sees only its own alert.
        dialogs.alerts.clear();
        dialogs.files.back().done(c.chosen);
        if (c.question != nullptr)
        {
            ASSERT_EQ(dialogs.alerts.size(), 1u);
            EXPECT_EQ(dialogs.alerts.back().options.getTitle(), c.question);
            // Answer 0 keeps the old file, 1 replaces it.
            dialogs.answerAlert(c.answer);
        }
        else
        {
            EXPECT_TRUE(dialogs.alerts.empty());
        }
        // Cases that write nowhere are checked only through the contents checks after the loop.
        if (c.written != juce::File())
        {
            const auto reopened = loadPatchFile(c.written);
            ASSERT_TRUE(reopened.has_value());
            lwtest::expectSamePatch(*reopened, expected);
        }
    }
    EXPECT_EQ(contents(s.dir.getChildFile("Bass 1.litzenwirr")), "alt 1");
    EXPECT_EQ(contents(blocker), "eine Datei, kein Ordner");
    // "Laut.LITZENWIRR" was written as named, with no second extension added.
    EXPECT_FALSE(s.dir.getChildFile("Laut.LITZENWIRR.litzenwirr").exists());
    // Choosing "Bass" never makes a file without the extension.
    EXPECT_FALSE(s.dir.getChildFile("Bass").exists());
}

// Writing under a path whose parent is a file must fail with a warning and leave that file as it
// was; after that, a replace question answered after the editor closed must write nothing.
TEST_F(EditorTest, FailedSaveSaysSoAndKeepsTheOldFile)
{
    ScratchHome home;
    ScratchFolder s;
    const auto blocker = s.write("Ordner", std::string("alt"));
    openEditor();
    part<juce::TextButton>(Ids::save).triggerClick();
    settle();
    dialogs.files.back().done(blocker.getChildFile("Patch"));
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    expectWarning(dialogs.alerts.back().options, "Nicht gespeichert", "Die Datei konnte nicht geschrieben werden.");
    EXPECT_EQ(contents(blocker), "alt");

    // The replace question answered after the editor closed writes nothing.
    s.write("Bass.litzenwirr", std::string("alt"));
    // Bass.litzenwirr exists, so choosing "Bass" brings the replace question as the second alert.
    dialogs.files.back().done(s.dir.getChildFile("Bass"));
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    closeEditor();
    dialogs.answerAlert(1);
    EXPECT_EQ(contents(s.dir.getChildFile("Bass.litzenwirr")), "alt");
}
} // namespace
