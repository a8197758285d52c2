// The product's widget drawing, painted into images: button fonts and
// corners, slider layout and the knob's value arc.
#include "ui/QuarnLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/UiFont.h"

#include "tests/ui/UiTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A component under test wearing the product's look-and-feel for its lifetime.
template <typename Widget>
struct Dressed
{
    // Declared before widget, so it is built first and destroyed last; the destructor body runs
    // before either member goes, so the widget is detached while the look-and-feel still exists.
    QuarnLookAndFeel lookAndFeel;
    Widget widget;

    // Every paint and layout call on the widget goes through lookAndFeel from here on, which is
    // how each test reaches the product's drawing through plain JUCE widgets.
    Dressed() { widget.setLookAndFeel(&lookAndFeel); }
    ~Dressed() { widget.setLookAndFeel(nullptr); }
};

juce::Image paintButtonBackground(QuarnLookAndFeel& lookAndFeel, juce::TextButton& button)
{
    // The last argument clears the image to transparent, so any pixel with alpha was put there by
    // the background drawing; the corner test tells rounded from square corners this way.
    juce::Image image(juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g(image);
    // White fill in the resting state, neither highlighted nor down; the button's bounds,
    // connected edges and toggle state decide the shape and outline.
    lookAndFeel.drawButtonBackground(g, button, juce::Colours::white, false, false);
    return image;
}

// A rotary knob painted at a value; the arc's colours are amber to orange.
juce::Image paintKnob(double min, double max, double value, bool enabled = true)
{
    Dressed<juce::Slider> knob;
    knob.widget.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob.widget.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The sweep runs from 1.25π to 2.75π, 1.5π in all, with angles clockwise from 12 o'clock: the
    // minimum sits at half past seven, the maximum at half past four, and the middle of the range
    // at 2π, straight up.
    knob.widget.setRotaryParameters(juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    knob.widget.setRange(min, max);
    // dontSendNotification changes only the drawn position; no listener runs.
    knob.widget.setValue(value, juce::dontSendNotification);
    knob.widget.setEnabled(enabled);
    // 80 by 80 matches the rectangles used in KnobArcStartsAtZeroOrAtTheStart.
    knob.widget.setBounds(0, 0, 80, 80);
    return lwtest::paintToImage(knob.widget);
}

// Pixels of the value arc's gradient (amber into orange) in an area.
int arcPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    // The two counts are added; callers compare the sum only with zero or with a lower bound, so
    // it serves as a measure of lit arc.
    return lwtest::countPixels(image, area, theme::amber, 40) + lwtest::countPixels(image, area, theme::orange, 40);
}
} // namespace

TEST(QuarnLookAndFeel, TextButtonFontFollowsHeightOrItsProperty)
{
    QuarnLookAndFeel lookAndFeel;
    juce::TextButton button;
    struct Row
    {
        int height;
        // 0 leaves the property removed, so the font comes from the height alone.
        double property; // 0: not set
        float size;
    };
    // Traced rows: height 28 gives 14 and height 20 gives 12, height 40 stays at 14, and with
    // fontSize 10.5 the property wins over height 28.
    for (const auto& row : { Row { 28, 0.0, 14.0f }, Row { 20, 0.0, 12.0f }, Row { 40, 0.0, 14.0f }, Row { 28, 10.5, 10.5f } })
    {
        // The same button serves every row, so the previous row's property is removed first.
        button.getProperties().remove("fontSize");
        if (row.property > 0.0)
            button.getProperties().set("fontSize", row.property);
        const auto font = lookAndFeel.getTextButtonFont(button, row.height);
        EXPECT_FLOAT_EQ(font.getHeight(), row.size) << row.height;
        EXPECT_TRUE(font.isBold());
        // Compared with uiFont only by typeface name, so the face is checked and the size is not.
        EXPECT_EQ(font.getTypefaceName(), uiFont(10.0f).getTypefaceName());
    }

    juce::ComboBox box;
    juce::Label label;
    // The label asks for 30 points, yet the font expected below is 12.5: the look-and-feel does
    // not take the label's own font.
    label.setFont(juce::Font(30.0f));
    EXPECT_FLOAT_EQ(lookAndFeel.getComboBoxFont(box).getHeight(), 13.0f);
    EXPECT_TRUE(lookAndFeel.getComboBoxFont(box).isBold());
    EXPECT_FLOAT_EQ(lookAndFeel.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ(lookAndFeel.getLabelFont(label).getHeight(), 12.5f);
    EXPECT_FALSE(lookAndFeel.getLabelFont(label).isBold());
}

TEST(QuarnLookAndFeel, JoinedButtonsHaveSquareInnerCorners)
{
    QuarnLookAndFeel lookAndFeel;
    juce::TextButton left, right;
    left.setBounds(0, 0, 60, 28);
    right.setBounds(0, 0, 60, 28);
    // Joined on its right, the left button must draw square corners there and keep rounded ones on
    // its free side; the right button mirrors this.
    left.setConnectedEdges(juce::Button::ConnectedOnRight);
    right.setConnectedEdges(juce::Button::ConnectedOnLeft);
    const auto leftImage = paintButtonBackground(lookAndFeel, left);
    const auto rightImage = paintButtonBackground(lookAndFeel, right);

    // Corner pixels: painted where the corner is square, empty where rounded.
    auto painted = [](const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getAlpha() > 100; };
    // Columns 0 and 59 and rows 0 and 27 are the outermost pixels of the 60 by 28 image.
    EXPECT_FALSE(painted(leftImage, 0, 0));
    EXPECT_FALSE(painted(leftImage, 0, 27));
    EXPECT_TRUE(painted(leftImage, 59, 0));
    EXPECT_TRUE(painted(leftImage, 59, 27));
    EXPECT_TRUE(painted(rightImage, 0, 0));
    EXPECT_TRUE(painted(rightImage, 0, 27));
    EXPECT_FALSE(painted(rightImage, 59, 0));
    EXPECT_FALSE(painted(rightImage, 59, 27));
}

TEST(QuarnLookAndFeel, ButtonFillBrightensUnderTheMouseAndWhenDown)
{
    QuarnLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setBounds(0, 0, 60, 28);
    // Opaque fill; the expected values below come from Colour::brighter, so the check is exact
    // equality at the centre pixel (30, 14), away from the outline.
    const juce::Colour fill(0xff204060u);
    struct Row
    {
        bool highlighted, down;
        juce::Colour expected;
    };
    // Down wins over highlighted: both together give the same 0.2 brightening as down alone.
    for (const auto& row : { Row { false, false, fill }, Row { true, false, fill.brighter(0.1f) }, Row { false, true, fill.brighter(0.2f) },
                             Row { true, true, fill.brighter(0.2f) } })
    {
        juce::Image image(juce::Image::ARGB, 60, 28, true);
        juce::Graphics g(image);
        lookAndFeel.drawButtonBackground(g, button, fill, row.highlighted, row.down);
        EXPECT_EQ(image.getPixelAt(30, 14), row.expected) << row.highlighted << row.down;
    }
}

TEST(QuarnLookAndFeel, ButtonOutlineShowsTheToggleState)
{
    QuarnLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setBounds(0, 0, 60, 28);
    // The top two rows between columns 20 and 39, clear of the rounded corners, where only the
    // outline runs.
    const auto edge = juce::Rectangle<int>(20, 0, 20, 2);
    const juce::Colour restOutline(0xff2f5f9eu);
    EXPECT_GT(lwtest::countPixels(paintButtonBackground(lookAndFeel, button), edge, restOutline, 30), 10);
    button.setToggleState(true, juce::dontSendNotification);
    const auto on = paintButtonBackground(lookAndFeel, button);
    EXPECT_GT(lwtest::countPixels(on, edge, theme::blue, 30), 10);
    // No resting-outline pixels remain within the tighter tolerance, so the toggled outline
    // replaces the resting one.
    EXPECT_EQ(lwtest::countPixels(on, edge, restOutline, 10), 0);
}

TEST(QuarnLookAndFeel, SliderTextBoxSitsBelowWithItsHeight)
{
    struct Row
    {
        // 0 means the property is not set, and the height passed to setTextBoxStyle (20) applies.
        int textHeight; // 0: not set
        int height;
        juce::Rectangle<int> slider, text;
    };
    // Traced rows at height 60: textHeight 14 splits 46 over 14; 80 exceeds the height, so the box
    // takes all 60 rows and the slider keeps none; unset uses 20, splitting 40 over 20.
    const Row rows[] = {
        { 14, 60, { 0, 0, 50, 46 }, { 0, 46, 50, 14 } },
        { 80, 60, { 0, 0, 50, 0 }, { 0, 0, 50, 60 } },
        { 0, 60, { 0, 0, 50, 40 }, { 0, 40, 50, 20 } },
    };
    for (const auto& row : rows)
    {
        Dressed<juce::Slider> slider;
        // TextBoxAbove is asked for, yet every expected box lies at the bottom: the layout places
        // it below regardless.
        slider.widget.setTextBoxStyle(juce::Slider::TextBoxAbove, false, 50, 20);
        if (row.textHeight > 0)
            slider.widget.getProperties().set("textHeight", row.textHeight);
        slider.widget.setSize(50, row.height);
        const auto layout = slider.lookAndFeel.getSliderLayout(slider.widget);
        EXPECT_EQ(layout.sliderBounds, row.slider) << row.textHeight;
        EXPECT_EQ(layout.textBoxBounds, row.text) << row.textHeight;
    }

    // With NoTextBox the textHeight property is ignored and the slider gets the whole 50 by 60.
    Dressed<juce::Slider> bare;
    bare.widget.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    bare.widget.getProperties().set("textHeight", 14);
    bare.widget.setSize(50, 60);
    const auto layout = bare.lookAndFeel.getSliderLayout(bare.widget);
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(0, 0, 50, 60));
    EXPECT_TRUE(layout.textBoxBounds.isEmpty());
}

TEST(QuarnLookAndFeel, SliderTextBoxFont)
{
    // 0 leaves textSize unset and the box uses 13 points; 10 sets it and the box uses 10.
    for (const double size : { 0.0, 10.0 })
    {
        Dressed<juce::Slider> slider;
        if (size > 0.0)
            slider.widget.getProperties().set("textSize", size);
        // The caller owns the label createSliderTextBox returns; unique_ptr deletes it at the end
        // of each pass.
        std::unique_ptr<juce::Label> box(slider.lookAndFeel.createSliderTextBox(slider.widget));
        EXPECT_FLOAT_EQ(box->getFont().getHeight(), size > 0.0 ? 10.0f : 13.0f);
        EXPECT_FLOAT_EQ(box->getMinimumHorizontalScale(), 0.6f);
        EXPECT_EQ(box->getFont().getTypefaceName(), uiFont(10.0f).getTypefaceName());
    }
}

// An 80-pixel knob: the track ring runs 2 to 7 pixels in from its edge, so
// the areas at 9 and 3 o'clock hold track or arc and nothing else.
TEST(QuarnLookAndFeel, KnobArcStartsAtZeroOrAtTheStart)
{
    // The halves leave columns 38 to 41 out of both, so pixels near 12 o'clock, where a bipolar
    // arc starts, count for neither.
    const juce::Rectangle<int> leftHalf(0, 0, 38, 80), rightHalf(42, 0, 38, 80), whole(0, 0, 80, 80);
    // Each ring area is 5 columns wide inside the track band, 2 to 6 from the left edge and 73 to
    // 77 from the right (80 − 7 = 73), spanning rows 36 to 43 around the middle row 40.
    const juce::Rectangle<int> ringAtNine(2, 36, 5, 8), ringAtThree(73, 36, 5, 8);

    // Bipolar at its centre: nothing lit; at 0.5 only the right of 12 o'clock.
    EXPECT_EQ(arcPixels(paintKnob(-1.0, 1.0, 0.0), whole), 0);
    // 0.5 in −1 to 1 is three quarters of the range: 1.25π + 0.75 × 1.5π = 2.375π, 45° right of 12
    // o'clock, so an arc from the centre value lies in the right half.
    const auto bipolarUp = paintKnob(-1.0, 1.0, 0.5);
    EXPECT_GT(arcPixels(bipolarUp, rightHalf), 20);
    EXPECT_EQ(arcPixels(bipolarUp, leftHalf), 0);
    const auto bipolarDown = paintKnob(-1.0, 1.0, -0.5);
    EXPECT_GT(arcPixels(bipolarDown, leftHalf), 20);
    EXPECT_EQ(arcPixels(bipolarDown, rightHalf), 0);

    // Unipolar: nothing at 0; at 1 the whole track is lit; at 0.5 the left half.
    const auto zero = paintKnob(0.0, 1.0, 0.0);
    EXPECT_EQ(arcPixels(zero, whole), 0);
    EXPECT_GT(lwtest::countPixels(zero, ringAtNine, theme::rail, 12), 10);
    const auto full = paintKnob(0.0, 1.0, 1.0);
    for (const auto& ring : { ringAtNine, ringAtThree })
    {
        EXPECT_GT(arcPixels(full, ring), 10);
        EXPECT_EQ(lwtest::countPixels(full, ring, theme::rail, 12), 0) << "the track shows beside a full arc";
    }
    // Half of 0 to 1 lands at 2π, straight up; an arc from the start at half past seven passes 9
    // o'clock and never reaches columns 48 to 79.
    const auto half = paintKnob(0.0, 1.0, 0.5);
    EXPECT_GT(arcPixels(half, ringAtNine), 10);
    EXPECT_EQ(arcPixels(half, juce::Rectangle<int>(48, 0, 32, 80)), 0);

    // Disabled: track, body and pointer, no arc.
    const auto disabled = paintKnob(0.0, 1.0, 1.0, false);
    EXPECT_EQ(arcPixels(disabled, whole), 0);
    EXPECT_GT(lwtest::countPixels(disabled, ringAtThree, theme::rail, 12), 10);
    // More than 5 white pixels anywhere show the body and pointer are still drawn when disabled.
    EXPECT_GT(lwtest::countPixels(disabled, whole, juce::Colours::white, 10), 5);
}

TEST(QuarnLookAndFeel, FaderFillRisesToTheThumb)
{
    Dressed<juce::Slider> fader;
    fader.widget.setSliderStyle(juce::Slider::LinearVertical);
    fader.widget.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    fader.widget.setRange(0.0, 1.0);
    fader.widget.setValue(0.5, juce::dontSendNotification);
    fader.widget.setBounds(0, 0, 30, 168);
    const auto image = lwtest::paintToImage(fader.widget);
    // Columns 13 to 16, the four-pixel groove around the middle of the 30-pixel width.
    const auto groove = juce::Rectangle<int>(13, 0, 4, 168);
    // The thumb's row in slider coordinates, rounded to index pixels.
    const int thumbY = juce::roundToInt(fader.widget.getPositionOfValue(0.5));
    // withTop keeps the bottom edge: the area runs from 10 rows below the thumb to the bottom, and
    // withBottom below runs from the top to 10 rows above it, so the thumb's own pixels are in
    // neither.
    EXPECT_GT(lwtest::countPixels(image, groove.withTop(thumbY + 10), theme::amber, 60)
                  + lwtest::countPixels(image, groove.withTop(thumbY + 10), theme::orange, 60),
              40);
    EXPECT_EQ(lwtest::countPixels(image, groove.withBottom(thumbY - 10), theme::amber, 60), 0);
    EXPECT_EQ(lwtest::countPixels(image, groove.withBottom(thumbY - 10), theme::orange, 60), 0);
}

// The zoom slider: blue up to the white thumb, the rail after it.
TEST(QuarnLookAndFeel, HorizontalSliderFillsToTheThumb)
{
    Dressed<juce::Slider> zoom;
    zoom.widget.setSliderStyle(juce::Slider::LinearHorizontal);
    zoom.widget.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    zoom.widget.setRange(0.0, 1.0);
    zoom.widget.setValue(0.25, juce::dontSendNotification);
    zoom.widget.setBounds(0, 0, 200, 20);
    const auto image = lwtest::paintToImage(zoom.widget);
    const int thumbX = juce::roundToInt(zoom.widget.getPositionOfValue(0.25));
    // From column 0 to 9 pixels left of the thumb, on rows 8 to 11; the area after starts 9 pixels
    // right of it and runs to column 199, so 18 columns around the thumb are skipped.
    const auto before = juce::Rectangle<int>(0, 8, thumbX - 9, 4);
    const auto after = juce::Rectangle<int>(thumbX + 9, 8, 200 - thumbX - 9, 4);
    // More blue pixels than the width means more than one of the four rows is filled on average.
    EXPECT_GT(lwtest::countPixels(image, before, theme::blue, 20), before.getWidth());
    EXPECT_EQ(lwtest::countPixels(image, after, theme::blue, 20), 0);
    EXPECT_GT(lwtest::countPixels(image, after, theme::rail, 12), after.getWidth());
    // An 8 by 8 square centred on the thumb at rows 6 to 13.
    EXPECT_GT(lwtest::countPixels(image, { thumbX - 4, 6, 8, 8 }, juce::Colours::white, 10), 20);
}

TEST(QuarnLookAndFeel, ColoursOfTheWidgets)
{
    QuarnLookAndFeel lookAndFeel;
    EXPECT_EQ(lookAndFeel.findColour(juce::Slider::textBoxTextColourId), juce::Colour(0xffcfe3ffu));
    EXPECT_EQ(lookAndFeel.findColour(juce::Slider::textBoxOutlineColourId), juce::Colour(0x00000000u));
    EXPECT_EQ(lookAndFeel.findColour(juce::Label::textColourId), juce::Colour(0xff8fd0ffu));
    EXPECT_EQ(lookAndFeel.findColour(juce::TextButton::buttonColourId), juce::Colour(0x14ffffffu));
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0xff0a2147u));
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::headerTextColourId), theme::amber);
    EXPECT_EQ(lookAndFeel.findColour(juce::ScrollBar::trackColourId), theme::dark);
    EXPECT_EQ(lookAndFeel.findColour(juce::Slider::textBoxHighlightColourId), theme::blue.withAlpha(0.4f));

    juce::Image menu(juce::Image::ARGB, 40, 30, true);
    {
        // The Graphics lives only in this block, so it is gone before the pixels are read.
        juce::Graphics g(menu);
        lookAndFeel.drawPopupMenuBackground(g, 40, 30);
    }
    EXPECT_EQ(menu.getPixelAt(20, 15), juce::Colour(0xff0a2147u));
    // Column 0 holds the border, the same value the resting button outline uses above.
    EXPECT_EQ(menu.getPixelAt(0, 15), juce::Colour(0xff2f5f9eu));
}

TEST(CategoryColour, EveryCategoryAndUnknownValues)
{
    EXPECT_EQ(categoryColour(lw::sources), juce::Colour(0xffffcf3fu));
    EXPECT_EQ(categoryColour(lw::filters), juce::Colour(0xff2aa7ffu));
    EXPECT_EQ(categoryColour(lw::modulation), juce::Colour(0xffff8fb0u));
    EXPECT_EQ(categoryColour(lw::sequencing), juce::Colour(0xff4fd1a5u));
    EXPECT_EQ(categoryColour(lw::effects), juce::Colour(0xffff7a2au));
    EXPECT_EQ(categoryColour(lw::utilities), juce::Colour(0xffb18cffu));
    EXPECT_EQ(categoryColour(lw::system), juce::Colour(0xff8fd0ffu));
    // 42 and −1 are outside the categories listed above; both fall back to the colour of
    // lw::system.
    EXPECT_EQ(categoryColour(static_cast<lw::Category>(42)), juce::Colour(0xff8fd0ffu));
    EXPECT_EQ(categoryColour(static_cast<lw::Category>(-1)), juce::Colour(0xff8fd0ffu));
}
