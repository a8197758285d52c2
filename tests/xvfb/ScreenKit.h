#pragma once

// What the display tests share: dialogs that show real alerts but only record
// menus and file dialogs, the alert on screen, and colour shares of pictures.
#include "ui/SystemDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace lwtest
{
// Real alerts; menus and file dialogs only recorded, since bare Xvfb closes
// pop-up menus at once, for the test to answer.
class RealAlerts : public SystemDialogs
{
public:
    std::function<void(int)> menuDone;
    std::function<void(const juce::File&)> fileDone;

    void showMenu(const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void(int)> done) override
    {
        menuDone = std::move(done);
    }
    std::unique_ptr<juce::FileChooser> chooseFile(const FileDialog&, std::function<void(const juce::File&)> done) override
    {
        fileDone = std::move(done);
        return nullptr;
    }
};

// The alert on screen, if one is open.
inline juce::AlertWindow* openAlert()
{
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

// Share of the picture's pixels in exactly this colour.
inline double shareOf(const juce::Image& picture, juce::Colour colour)
{
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            count += pixels.getPixelColour(x, y) == colour ? 1 : 0;
    return static_cast<double>(count) / (picture.getWidth() * picture.getHeight());
}
} // namespace lwtest
