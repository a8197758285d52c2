#pragma once

// Shared helpers of the editor and rack tests: a recording rack host, mouse
// events as JUCE delivers them, and pictures of components.
#include "tests/ui/RecordingDialogs.h"
#include "tests/ui/RepaintRecorder.h"

#include "ui/rack/JackComponent.h"
#include "ui/rack/ModuleComponent.h"
#include "ui/rack/PatchHost.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace lwtest
{
// A mouse event at a point of a component, with the given buttons and clicks.
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> pos,
                                juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                                juce::Point<float> downPos = { -1.0f, -1.0f })
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto down = downPos.x < 0.0f ? pos : downPos;
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, pos, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now,
                            clicks, false);
}

inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

// Records every host call by name, answers highlight and colour as told.
class RecordingHost : public rack::PatchHost
{
public:
    explicit RecordingHost(juce::AudioProcessorValueTreeState* valueState = nullptr) : state(valueState) {}

    std::vector<std::string> calls;
    int highlight = 0;
    juce::Colour colour { 0x00000000u };
    RecordingDialogs dialogs;

    void jackPressed(rack::JackComponent&, const juce::MouseEvent&) override { calls.push_back("jackPressed"); }
    void jackDragged(const juce::MouseEvent&) override { calls.push_back("jackDragged"); }
    void jackReleased(const juce::MouseEvent&) override { calls.push_back("jackReleased"); }
    void jackCleared(rack::JackComponent&) override { calls.push_back("jackCleared"); }
    int dragHighlightFor(rack::JackComponent&) override { return highlight; }
    juce::Colour cableColourFor(rack::JackComponent&) override { return colour; }
    void moduleDragStarted(rack::ModuleComponent&, const juce::MouseEvent&) override { calls.push_back("moduleDragStarted"); }
    void moduleDragged(rack::ModuleComponent&, const juce::MouseEvent&) override { calls.push_back("moduleDragged"); }
    void moduleDragEnded(rack::ModuleComponent&) override { calls.push_back("moduleDragEnded"); }
    void moduleMenuRequested(rack::ModuleComponent&) override { calls.push_back("moduleMenuRequested"); }
    void moduleRemoveRequested(rack::ModuleComponent&) override { calls.push_back("moduleRemoveRequested"); }
    juce::AudioProcessorValueTreeState& getValueTreeState() override
    {
        if (state == nullptr)
            throw std::logic_error("no parameter state in this fixture");
        return *state;
    }
    EditorDialogs& getDialogs() override { return dialogs; }

private:
    juce::AudioProcessorValueTreeState* state;
};

// The component painted into an image at its own size (children included).
inline juce::Image paintToImage(juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, scale);
}

// Counts pixels inside an area whose colour is within tolerance of the target.
inline int countPixels(const juce::Image& image, juce::Rectangle<int> area, juce::Colour target, int tolerance = 24)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    int count = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = data.getPixelColour(x, y);
            if (std::abs(p.getRed() - target.getRed()) <= tolerance && std::abs(p.getGreen() - target.getGreen()) <= tolerance
                && std::abs(p.getBlue() - target.getBlue()) <= tolerance && p.getAlpha() > 0)
                ++count;
        }
    return count;
}

// The smallest rectangle holding every pixel in which two pictures of one size differ; empty when they are alike.
inline juce::Rectangle<int> differingArea(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> area;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
            {
                const juce::Rectangle<int> pixel { x, y, 1, 1 };
                area = area.isEmpty() ? pixel : area.getUnion(pixel);
            }
    return area;
}

// The largest difference of one colour channel (alpha included) between two pictures of one size.
inline int largestPixelDifference(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour(x, y);
            const auto q = db.getPixelColour(x, y);
            largest = std::max({ largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                 std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha()) });
        }
    return largest;
}

// Where the test run writes pictures for a person to look at.
inline juce::File picturesDir()
{
    juce::File dir(LW_UI_PICTURES_DIR);
    dir.createDirectory();
    return dir;
}
} // namespace lwtest

namespace lwtest
{
// A registered module, initialised and prepared as the engine would, outside any engine.
inline std::unique_ptr<lw::Module> makeModule(const std::string& type, int id = 1)
{
    const auto* spec = lw::findSpec(type);
    if (spec == nullptr)
        throw std::logic_error("unknown module type " + type);
    auto module = spec->factory();
    module->init(*spec, id);
    module->prepare(48000.0f);
    return module;
}
} // namespace lwtest

namespace lwtest
{
// The characters of `text` that `font` would draw as its missing-glyph box
// (blanks are never missing). JUCE has no per-glyph fallback on Linux.
inline juce::String missingGlyphs(const juce::Font& font, const juce::String& text)
{
    auto typeface = font.getTypefacePtr();
    juce::Path missingBox;
    typeface->getOutlineForGlyph(0xe0fe, missingBox); // a private-use code point no product font has
    juce::String missing;
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (juce::CharacterFunctions::isWhitespace(c))
            continue;
        juce::Path outline;
        if (! typeface->getOutlineForGlyph(static_cast<int>(c), outline) || outline.toString() == missingBox.toString())
            missing += juce::String::charToString(c);
    }
    return missing;
}
} // namespace lwtest
