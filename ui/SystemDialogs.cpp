#include "SystemDialogs.h"

void SystemDialogs::showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void(int)> done)
{
    juce::PopupMenu(menu).showMenuAsync(options, std::move(done));
}

void SystemDialogs::showAlert(const juce::MessageBoxOptions& options, std::function<void(int)> done)
{
    juce::AlertWindow::showAsync(options, std::move(done));
}

void SystemDialogs::chooseFile(juce::FileChooser& chooser, int flags, std::function<void(const juce::File&)> done)
{
    chooser.launchAsync(flags, [done = std::move(done)](const juce::FileChooser& finished) {
        if (done)
            done(finished.getResult());
    });
}

SystemDialogs& SystemDialogs::shared()
{
    static SystemDialogs dialogs;
    return dialogs;
}
