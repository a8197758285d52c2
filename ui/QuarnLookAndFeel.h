#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product's drawing of the standard widgets and its colour set. Reads the
// component properties "fontSize" (text buttons), "textSize" and "textHeight"
// (sliders) that the widgets' owners set.
class QuarnLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuarnLookAndFeel();

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                          juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                          float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;

    juce::Font getComboBoxFont(juce::ComboBox& box) override;

    juce::Font getLabelFont(juce::Label& label) override;

    // Alerts have no parent to take a look from: the one this look-and-feel
    // makes wears it, drawn on the product's colours in the product face.
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message, const juce::String& button1,
                                         const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
                                         int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& textLayout) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;
    // A panel that caches its still drawing holds the track, the groove and
    // the knob body of its knobs and faders, and sets the slider property
    // `stillPartsCached`; the slider then draws only what moves with the value
    // or the mouse.
    static const juce::Identifier stillPartsCached;
    static bool hasStillParts(const juce::Slider& slider);
    void drawSliderStillParts(juce::Graphics& g, juce::Slider& slider);
};
