/*
 * Shows menus, alerts and file choosers through JUCE's asynchronous calls, each reporting to its
 * done callback. The menu shown is a copy, because the caller's is const. chooseFile hands the
 * chooser back to the caller, who keeps it alive until the callback runs.
 */
#include "ui/SystemDialogs.h"

void SystemDialogs::showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void(int)> done)
{
    juce::PopupMenu(menu).showMenuAsync(options, std::move(done));
}

void SystemDialogs::showAlert(const juce::MessageBoxOptions& options, std::function<void(int)> done)
{
    juce::AlertWindow::showAsync(options, std::move(done));
}

std::unique_ptr<juce::FileChooser> SystemDialogs::chooseFile(const FileDialog& dialog, std::function<void(const juce::File&)> done)
{
    auto chooser = std::make_unique<juce::FileChooser>(dialog.title, dialog.initialLocation, dialog.pattern, true);
    chooser->launchAsync(dialog.flags,
                         [done = std::move(done)](const juce::FileChooser& finished)
                         {
                             // An empty callback is allowed and then nothing is reported.
                             if (done)
                                 done(finished.getResult());
                         });
    return chooser;
}

SystemDialogs& SystemDialogs::shared()
{
    // Made on first call and shared by every later caller.
    static SystemDialogs dialogs;
    return dialogs;
}
