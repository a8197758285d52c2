// The editor's commands and dialogs: the category and template menus, opening
// and saving patch files, the question before a patch is replaced, and the
// zoom slider kept in step with the rack.
#include "ui/LitzenwirrEditor.h"

#include "ui/SystemDialogs.h"

#include "plugin/PatchTree.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Templates.h"

#include <filesystem>
#include <system_error>

namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

juce::File patchFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Litzenwirr");
}

// "Bass 1.5" must not lose its ".5": the extension is added, never swapped.
juce::File withPatchExtension(const juce::File& chosen)
{
    if (chosen.getFileName().endsWithIgnoreCase(".litzenwirr"))
        return chosen;
    return chosen.getSiblingFile(chosen.getFileName() + ".litzenwirr");
}

// A FIFO or a device has no size to check and may block or never end when
// read; a link to a regular file is fine.
bool isRegularFile(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(file.getFullPathName().toStdString(), error);
}

juce::MessageBoxOptions messageBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    return juce::MessageBoxOptions().withIconType(icon).withTitle(title).withMessage(message);
}

// An alert takes its look from the component it belongs to; one without it
// would open in JUCE's default look.
juce::MessageBoxOptions inLookOf(juce::Component& editor, const juce::MessageBoxOptions& options)
{
    return options.withAssociatedComponent(&editor);
}

EditorDialogs* dialogsInUse = nullptr;
} // namespace

EditorDialogs& LitzenwirrEditor::defaultDialogs()
{
    return dialogsInUse != nullptr ? *dialogsInUse : SystemDialogs::shared();
}

LitzenwirrEditor::ScopedDialogs::ScopedDialogs(EditorDialogs& dialogs) : previous(dialogsInUse)
{
    dialogsInUse = &dialogs;
}

LitzenwirrEditor::ScopedDialogs::~ScopedDialogs()
{
    dialogsInUse = previous;
}

void LitzenwirrEditor::showMenu(juce::PopupMenu& menu, juce::Component& target, std::function<void(int)> done)
{
    // A menu opens in a window of its own with no parent: without this it is
    // drawn in JUCE's default look.
    menu.setLookAndFeel(&getLookAndFeel());
    dialogs.showMenu(menu, juce::PopupMenu::Options().withTargetComponent(&target), std::move(done));
}

void LitzenwirrEditor::showCategoryMenu(juce::TextButton& button, lw::Category category)
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<LitzenwirrEditor> safe(this);
    rack::PatchArea::fillAddMenu(menu, category,
                                 [safe](const std::string& typeId)
                                 {
                                     if (safe != nullptr)
                                         safe->patchArea.addModule(typeId);
                                 });
    showMenu(menu, button, nullptr);
}

void LitzenwirrEditor::showTemplates()
{
    juce::PopupMenu menu;
    const auto& names = templateNames();
    for (size_t i = 0; i < names.size(); ++i)
        menu.addItem(static_cast<int>(i) + 1, utf8(names[i].c_str()), true, false);
    juce::Component::SafePointer<LitzenwirrEditor> safe(this);
    showMenu(menu, templatesButton,
             [safe](int result)
             {
                 if (safe == nullptr || result <= 0)
                     return;
                 safe->confirmReplace(
                     [safe, result]
                     {
                         if (safe != nullptr)
                             safe->processor.applyPatch(buildTemplate(result - 1));
                     });
             });
}

void LitzenwirrEditor::confirmReplace(std::function<void()> action)
{
    if (patchArea.modules.empty())
    {
        action();
        return;
    }
    askToReplace("Patch ersetzen?", utf8("Der aktuelle Patch wird ersetzt. Nicht gesicherte \xc3\x84nderungen gehen verloren."),
                 std::move(action));
}

void LitzenwirrEditor::askToReplace(const juce::String& title, const juce::String& message, std::function<void()> onReplace)
{
    const auto options = inLookOf(
        *this, messageBox(juce::MessageBoxIconType::QuestionIcon, title, message).withButton("Ersetzen").withButton("Abbrechen"));
    juce::Component::SafePointer<LitzenwirrEditor> safe(this);
    dialogs.showAlert(options,
                      [safe, onReplace = std::move(onReplace)](int result)
                      {
                          if (safe != nullptr && result == 1)
                              onReplace();
                      });
}

void LitzenwirrEditor::showMessage(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    dialogs.showAlert(inLookOf(*this, messageBox(icon, title, message).withButton("OK")), nullptr);
}

void LitzenwirrEditor::openPatch()
{
    const EditorDialogs::FileDialog dialog { utf8("Patch \xc3\xb6"
                                                  "ffnen"),
                                             patchFolder(), "*.litzenwirr",
                                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
    // The dialog still open goes before the next one starts.
    fileChooser.reset();
    fileChooser = startFileDialog(dialog, &LitzenwirrEditor::openChosenFile);
}

std::unique_ptr<juce::FileChooser> LitzenwirrEditor::startFileDialog(const EditorDialogs::FileDialog& dialog,
                                                                     void (LitzenwirrEditor::*then)(const juce::File&))
{
    juce::Component::SafePointer<LitzenwirrEditor> safe(this);
    return dialogs.chooseFile(dialog,
                              [safe, then](const juce::File& file)
                              {
                                  if (safe != nullptr)
                                      (safe.getComponent()->*then)(file);
                              });
}

// Read through the bounded reader: the file is untrusted, and JUCE's own
// parser follows DOCTYPE paths and breaks on hostile text.
void LitzenwirrEditor::openChosenFile(const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return;
    auto patch = isRegularFile(file) ? loadPatchFile(file) : std::nullopt;
    // A patch over the engine's memory budget is as unusable as a broken file.
    if (! patch.has_value() || ! processor.engine.patchFits(*patch))
    {
        showNotAPatch();
        return;
    }
    juce::Component::SafePointer<LitzenwirrEditor> safe(this);
    confirmReplace(
        [safe, opened = std::move(*patch)]
        {
            // The rate may have risen while the question was open.
            if (safe != nullptr && ! safe->processor.applyPatch(opened))
                safe->showNotAPatch();
        });
}

void LitzenwirrEditor::showNotAPatch()
{
    showMessage(juce::MessageBoxIconType::WarningIcon, "Kein Patch", "Die Datei ist kein Litzenwirr-Patch.");
}

void LitzenwirrEditor::savePatch()
{
    const auto folder = patchFolder();
    folder.createDirectory();
    // The dialog still open goes before the next one starts.
    fileChooser.reset();
    fileChooser = makeSaveChooser(folder.getChildFile("Mein Patch.litzenwirr"));
}

// The save dialog, started through the dialog seam; it lives as long as the returned chooser.
std::unique_ptr<juce::FileChooser> LitzenwirrEditor::makeSaveChooser(const juce::File& initialFile)
{
    const EditorDialogs::FileDialog dialog { "Patch sichern", initialFile, "*.litzenwirr",
                                             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                                 | juce::FileBrowserComponent::warnAboutOverwriting };
    return startFileDialog(dialog, &LitzenwirrEditor::saveToChosenFile);
}

// The dialog confirmed replacing the name it returned; a file that only the
// added extension hits is another file, so ask before replacing it.
void LitzenwirrEditor::saveToChosenFile(const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    const auto target = withPatchExtension(chosen);
    if (target == chosen || ! target.exists())
    {
        writePatchFile(target);
        return;
    }
    juce::Component::SafePointer<LitzenwirrEditor> safe(this);
    askToReplace("Datei ersetzen?",
                 utf8("\xe2\x80\x9e") + target.getFileName() + utf8("\xe2\x80\x9c gibt es schon. Soll die Datei ersetzt werden?"),
                 [safe, target]
                 {
                     if (safe != nullptr)
                         safe->writePatchFile(target);
                 });
}

// writeTo goes through a temporary file, so a failed write leaves the old file whole.
void LitzenwirrEditor::writePatchFile(const juce::File& file)
{
    const auto xml = patchToTree(processor.engine.snapshot()).createXml();
    if (xml != nullptr && xml->writeTo(file))
        return;
    showMessage(juce::MessageBoxIconType::WarningIcon, "Nicht gespeichert", "Die Datei konnte nicht geschrieben werden.");
}

juce::String LitzenwirrEditor::zoomToText(double value)
{
    return juce::String(juce::roundToInt(value)) + " %";
}

void LitzenwirrEditor::zoomSliderMoved()
{
    patchArea.setZoom(static_cast<float>(zoomSlider.getValue() / 100.0));
}

void LitzenwirrEditor::zoomFollowsRack(float zoom)
{
    zoomSlider.setValue(zoom * 100.0, juce::dontSendNotification);
}
