#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Where the editor, its rack and the rack's panels show their menus, alerts
// and file dialogs. JUCE's own versions need a display, so tests put a
// recorder here and answer it.
class EditorDialogs
{
public:
    virtual ~EditorDialogs() = default;

    // `done` gets the chosen item id, 0 when dismissed; may be empty when the
    // items carry their own actions.
    virtual void showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void(int)> done) = 0;
    // `done` gets the index-based result of the box (1 = first button); may be empty.
    virtual void showAlert(const juce::MessageBoxOptions& options, std::function<void(int)> done) = 0;
    struct FileDialog
    {
        juce::String title;
        juce::File initialLocation;
        juce::String pattern;
        int flags = 0; // juce::FileBrowserComponent::FileChooserFlags
    };
    // Starts the dialog; `done` gets the chosen file, or juce::File() when
    // cancelled. The dialog lives as long as the returned chooser (may be null).
    virtual std::unique_ptr<juce::FileChooser> chooseFile(const FileDialog& dialog, std::function<void(const juce::File&)> done) = 0;
};
