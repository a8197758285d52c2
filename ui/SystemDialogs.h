#pragma once

#include "ui/EditorDialogs.h"

// The editor's dialogs as JUCE shows them on screen.
class SystemDialogs : public EditorDialogs
{
public:
    void showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void(int)> done) override;
    void showAlert(const juce::MessageBoxOptions& options, std::function<void(int)> done) override;
    std::unique_ptr<juce::FileChooser> chooseFile(const FileDialog& dialog, std::function<void(const juce::File&)> done) override;

    // The instance every editor uses unless a test gives it another.
    static SystemDialogs& shared();
};
