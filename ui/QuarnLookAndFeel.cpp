/*
 * Draws the product's knobs, faders, horizontal sliders, buttons, menus, alerts and tooltips on
 * top of LookAndFeel_V4, and sets the default widget colours in the constructor. Knob and fader
 * drawing is split by SliderParts. A panel can paint the parts that never move once, through
 * drawSliderStillParts, and mark the slider with stillPartsCached. From then on drawLinearSlider
 * and drawRotarySlider paint only the moving parts. Both passes place the slider through
 * getSliderLayout, so the cached layer and the live drawing line up. Every font comes from uiFont,
 * and some sizes are read from component properties that the widget owners set.
 */
#include "ui/QuarnLookAndFeel.h"

#include "ui/Theme.h"
#include "ui/UiFont.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Resting fill of text buttons and combo boxes, set in the constructor.
const juce::Colour faintWhite { 0x14ffffffu };

// Arc of radius r around (cx, cy) between two angles, clockwise from 12 o'clock.
juce::Path arcPath(float cx, float cy, float r, float from, float to)
{
    juce::Path arc;
    // The last argument starts a new sub-path, so the arc is never joined by a line to anything
    // already in the path.
    arc.addCentredArc(cx, cy, r, r, 0.0f, from, to, true);
    return arc;
}

void strokeArc(juce::Graphics& g, const juce::Path& arc, float thickness)
{
    // Rounded end caps reach half the thickness past the arc's end angles, so even a short value
    // arc shows a visible rounded stroke.
    g.strokePath(arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Which parts of a knob or fader to draw: what stands still comes from a
// panel's cached layer when the slider says so.
enum class SliderParts
{
    // Every part, as a slider without a cached layer needs.
    all,
    // Only the groove, track, body and resting outline, which do not depend on the value.
    still,
    // Only what follows the value or the mouse: fill, zero mark, thumb, value arc, pointer, hover
    // ring.
    moving
};

SliderParts partsToDraw(const juce::Slider& slider)
{
    // A slider without the property gives a void var, which reads as false, so it draws
    // everything. The still-only pass is never chosen here; only drawSliderStillParts asks for it.
    return slider.getProperties()[QuarnLookAndFeel::stillPartsCached] ? SliderParts::moving : SliderParts::all;
}

void drawFader(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider& slider, SliderParts parts)
{
    const float cx = static_cast<float>(x) + static_cast<float>(width) / 2.0f;
    // Lower end of the value fill, 4 pixels above the slider's bottom edge.
    const float bottom = static_cast<float>(y + height) - 4.0f;

    if (parts != SliderParts::moving)
    {
        g.setColour(theme::dark);
        // Groove 7 pixels wide, inset 3 pixels at top and bottom; the max keeps a slider shorter
        // than 6 pixels from getting a negative height.
        g.fillRoundedRectangle(cx - 3.5f, static_cast<float>(y) + 3.0f, 7.0f, static_cast<float>(std::max(height - 6, 0)), 3.0f);
    }
    // The still pass ends after the groove; everything below moves with the value or the hover
    // state.
    if (parts == SliderParts::still)
        return;

    // The fill's colours stay fixed to the groove's ends, not to the value.
    g.setGradientFill(juce::ColourGradient(theme::orange, cx, static_cast<float>(y) + 4.0f, theme::amber, cx, bottom, false));
    // sliderPos is a y coordinate, so a higher value (smaller y) gives a longer fill. Example: y
    // 0, height 200 gives bottom 196; with sliderPos 96 the fill is 100 pixels tall. The max drops
    // the fill when the thumb sits below bottom.
    g.fillRoundedRectangle(cx - 2.5f, sliderPos, 5.0f, std::max(bottom - sliderPos, 0.0f), 2.5f);

    // A 1-pixel tick at the y where the value 0 maps on this slider's range.
    const float zero = static_cast<float>(slider.getPositionOfValue(0.0));
    g.setColour(theme::text.withAlpha(0.6f));
    g.fillRect(cx - 9.0f, zero, 18.0f, 1.0f);

    // Thumb width is the slider width less 4, capped at 26: a 20-pixel slider gets a 16-pixel
    // thumb, and a 40-pixel one gets 26.
    const float tw = std::min(static_cast<float>(width) - 4.0f, 26.0f);
    const juce::Rectangle<float> thumb(cx - tw / 2.0f, sliderPos - 7.0f, tw, 14.0f);
    g.setGradientFill(juce::ColourGradient(theme::pale, cx, thumb.getY(), theme::text.darker(0.4f), cx, thumb.getBottom(), false));
    g.fillRoundedRectangle(thumb, 3.0f);
    // The outline turns blue while the mouse is over the fader or dragging it.
    g.setColour(slider.isMouseOverOrDragging() ? theme::blue : theme::dark);
    g.drawRoundedRectangle(thumb, 3.0f, 1.0f);
    g.setColour(theme::dark);
    // A dark line across the thumb, centred on sliderPos, marks the exact value.
    g.fillRect(cx - tw / 2.0f + 3.0f, sliderPos - 0.75f, tw - 6.0f, 1.5f);
}

// A tip's text as JUCE lays it out (centred, lines balanced up to 400
// pixels), in the product face.
juce::TextLayout tooltipLayout(const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, uiFont(13.0f, juce::Font::bold), colour);
    juce::TextLayout layout;
    // getTooltipBounds sizes the window from this layout and drawTooltip draws the same layout, so
    // the box always fits the text it shows.
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    return layout;
}

// The alert's sign: a circle with "?" or "i", or a triangle with "!", the
// character cut out of the shape.
juce::Path alertIcon(juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path icon;
    juce::String character;
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        icon.addTriangle(area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        // Only the warning triangle gets rounded corners, of radius 4.
        icon = icon.createPathWithRoundedCorners(4.0f);
        character = "!";
    }
    else
    {
        icon.addEllipse(area);
        character = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
    }
    juce::GlyphArrangement glyphs;
    // The "!" is fitted to the lower 70 % of the triangle, where the shape is wide enough to hold
    // it.
    const auto glyphArea = type == juce::MessageBoxIconType::WarningIcon ? area.withTrimmedTop(area.getHeight() * 0.3f) : area;
    glyphs.addFittedText(uiFont(area.getHeight() * 0.6f, juce::Font::bold), character, glyphArea.getX(), glyphArea.getY(),
                         glyphArea.getWidth(), glyphArea.getHeight(), juce::Justification::centred, 1);
    // The glyph outlines are added into the same path as the shape.
    glyphs.createPath(icon);
    // With even-odd filling, the glyph's outline inside the shape becomes a hole, which is how the
    // character is cut out.
    icon.setUsingNonZeroWinding(false);
    return icon;
}

// Track, value arc, body and pointer. The arc and the body never overlap, so
// the still track and body can lie under a value arc drawn later.
void drawKnob(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
              juce::Slider& slider, SliderParts parts)
{
    const float wi = static_cast<float>(std::max(width - 4, 0));
    const float hi = static_cast<float>(std::max(height - 4, 0));
    // A 2-pixel margin on each side, and the radius comes from the smaller side, so the knob stays
    // round in any box. Example: width 60 and height 80 give wi 56, hi 76, r 28, centre (x + 30, y
    // + 40).
    const float r = std::min(wi, hi) / 2.0f;
    const float cx = static_cast<float>(x) + 2.0f + wi / 2.0f;
    const float cy = static_cast<float>(y) + 2.0f + hi / 2.0f;
    const float sweep = rotaryEndAngle - rotaryStartAngle;
    const float angle = rotaryStartAngle + sliderPos * sweep;
    // Track thickness is 16 % of the radius, held between 2.5 and 5: r 28 gives t 4.48.
    const float t = juce::jlimit(2.5f, 5.0f, r * 0.16f);
    // Radius of the track's centre line, so the stroke's outer edge lands on r.
    const float ra = r - t / 2.0f;
    // The body sits inside the track's inner edge (r - t) with a gap of 10 % of r, at least 2
    // pixels: r 28 gives rb 28 - 4.48 - 2.8 = 20.72.
    const float rb = r - t - std::max(r * 0.1f, 2.0f);
    // SliderParts::all sets both flags; each of the other two sets only one of them.
    const bool still = parts != SliderParts::moving;
    const bool moving = parts != SliderParts::still;
    const bool hovered = slider.isMouseOverOrDragging();

    if (still)
    {
        g.setColour(theme::rail);
        strokeArc(g, arcPath(cx, cy, ra, rotaryStartAngle, rotaryEndAngle), t);
    }

    // Bipolar ranges light up from their zero, the others from the start.
    float p0 = 0.0f;
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
        p0 = static_cast<float>(slider.valueToProportionOfLength(0.0));
    const float a0 = rotaryStartAngle + p0 * sweep;
    // No arc when the slider is disabled, or when the value lies within 0.001 of its origin, where
    // rounded caps would still paint a blob.
    if (moving && slider.isEnabled() && std::abs(sliderPos - p0) > 0.001f)
    {
        g.setGradientFill(juce::ColourGradient(theme::amber, cx - r, cy + r, theme::orange, cx + r, cy - r, false));
        // Ordering the two angles lets the same call draw arcs to either side of the origin.
        strokeArc(g, arcPath(cx, cy, ra, std::min(angle, a0), std::max(angle, a0)), t);
    }

    if (still)
    {
        // Lit from the top: the body's gradient runs from a brightened panel colour at its top
        // edge to dark at its bottom edge.
        g.setGradientFill(juce::ColourGradient(theme::panel.brighter(0.25f), cx, cy - rb, theme::dark, cx, cy + rb, false));
        g.fillEllipse(cx - rb, cy - rb, 2.0f * rb, 2.0f * rb);
    }
    // The still pass always draws the resting ring. When hovered, a moving or full pass draws the
    // blue ring on top, so a cached layer never holds the hover colour.
    if (still || hovered)
    {
        g.setColour(hovered && moving ? theme::blue : theme::outline);
        g.drawEllipse(cx - rb, cy - rb, 2.0f * rb, 2.0f * rb, 1.0f);
    }
    if (! moving)
        return;

    const float pw = std::max(rb * 0.14f, 2.0f);
    juce::Path pointer;
    // The pointer is built pointing at 12 o'clock, from 2 pixels inside the body's rim inwards for
    // 55 % of rb, then rotated by the value angle and moved to the centre.
    pointer.addRoundedRectangle(-pw / 2.0f, -(rb - 2.0f), pw, rb * 0.55f, pw / 2.0f);
    g.setColour(juce::Colours::white);
    g.fillPath(pointer, juce::AffineTransform::rotation(angle).translated(cx, cy));
}

void drawHorizontalTrack(juce::Graphics& g, int x, int y, int width, int height, float sliderPos)
{
    const float left = static_cast<float>(x);
    const float cy = static_cast<float>(y) + static_cast<float>(height) / 2.0f;
    g.setColour(theme::rail);
    g.fillRoundedRectangle(left, cy - 2.0f, static_cast<float>(width), 4.0f, 2.0f);
    g.setColour(theme::blue);
    // sliderPos is an x coordinate here; the blue part runs from the left end to the thumb, and
    // the max stops it from going negative.
    g.fillRoundedRectangle(left, cy - 2.0f, std::max(sliderPos - left, 0.0f), 4.0f, 2.0f);

    // A 14-pixel circle centred on the value.
    const juce::Rectangle<float> thumb(sliderPos - 7.0f, cy - 7.0f, 14.0f, 14.0f);
    g.setColour(juce::Colours::white);
    g.fillEllipse(thumb);
    g.setColour(theme::blue);
    g.drawEllipse(thumb, 1.5f);
}
} // namespace

QuarnLookAndFeel::QuarnLookAndFeel()
{
    // Slider text boxes get transparent background and outline, so the value text sits directly on
    // the panel.
    const std::pair<int, juce::Colour> defaultColours[] = {
        { juce::Slider::textBoxTextColourId, theme::pale },
        { juce::Slider::textBoxOutlineColourId, juce::Colour(0x00000000u) },
        { juce::Slider::textBoxBackgroundColourId, juce::Colour(0x00000000u) },
        { juce::Slider::textBoxHighlightColourId, theme::blue.withAlpha(0.4f) },
        { juce::Label::textColourId, theme::label },
        { juce::Label::textWhenEditingColourId, juce::Colours::white },
        { juce::TextEditor::focusedOutlineColourId, theme::blue },
        { juce::TextEditor::backgroundColourId, theme::dark },
        { juce::CaretComponent::caretColourId, juce::Colours::white },
        { juce::TextButton::buttonColourId, faintWhite },
        { juce::TextButton::buttonOnColourId, theme::blue },
        { juce::TextButton::textColourOffId, theme::pale },
        { juce::TextButton::textColourOnId, juce::Colours::white },
        { juce::ComboBox::backgroundColourId, faintWhite },
        { juce::ComboBox::outlineColourId, theme::outline },
        { juce::ComboBox::textColourId, theme::pale },
        { juce::ComboBox::arrowColourId, theme::label },
        { juce::PopupMenu::backgroundColourId, theme::navy },
        { juce::PopupMenu::textColourId, theme::pale },
        { juce::PopupMenu::headerTextColourId, theme::amber },
        { juce::PopupMenu::highlightedBackgroundColourId, theme::blue },
        { juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
        { juce::AlertWindow::backgroundColourId, theme::navy },
        { juce::AlertWindow::textColourId, theme::pale },
        { juce::AlertWindow::outlineColourId, theme::outline },
        { juce::TooltipWindow::backgroundColourId, theme::dark },
        { juce::TooltipWindow::textColourId, theme::pale },
        { juce::TooltipWindow::outlineColourId, theme::outline },
        { juce::ScrollBar::thumbColourId, theme::outline },
        { juce::ScrollBar::trackColourId, theme::dark },
    };
    // Each id is set on this look-and-feel; a component's own setColour still overrides it.
    for (const auto& [id, colour] : defaultColours)
        setColour(id, colour);
}

void QuarnLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const float w = static_cast<float>(std::max(button.getWidth() - 1, 0));
    // One pixel less than the button, because the shape starts at 0.5 so that the 1-pixel outline
    // falls on whole pixels inside the bounds.
    const float h = static_cast<float>(std::max(button.getHeight() - 1, 0));
    // Corner radius is 30 % of the height, at most 6: height 15 gives 4.5, and height 30 gives 6.
    const float radius = std::min(h * 0.3f, 6.0f);

    auto fill = backgroundColour;
    // Pressed wins over hover: 0.2 brighter when down, 0.1 when only hovered.
    if (shouldDrawButtonAsDown)
        fill = fill.brighter(0.2f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter(0.1f);

    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();
    juce::Path shape;
    // A corner is rounded only when neither side meeting there is connected, so grouped buttons
    // butt together with square edges.
    shape.addRoundedRectangle(0.5f, 0.5f, w, h, radius, radius, ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour(fill);
    g.fillPath(shape);
    // Toggled-on buttons get a blue outline and the others the plain outline.
    g.setColour(button.getToggleState() ? theme::blue : theme::outline);
    g.strokePath(shape, juce::PathStrokeType(1.0f));
}

juce::Font QuarnLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    const auto size = button.getProperties()["fontSize"];
    const float height
        = size.isVoid() ? std::min(static_cast<float>(buttonHeight) * 0.6f, 14.0f) : static_cast<float>(static_cast<double>(size));
    return uiFont(height, juce::Font::bold);
}

void QuarnLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(theme::navy);
    g.setColour(theme::outline);
    // A 1-pixel outline inside the menu's edge.
    g.drawRect(0, 0, width, height, 1);
}

juce::Font QuarnLookAndFeel::getPopupMenuFont()
{
    return uiFont(14.0f);
}

void QuarnLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only LinearVertical gets the fader; every other linear style is drawn as the horizontal
    // track, which has no still/moving split.
    if (style == juce::Slider::LinearVertical)
        drawFader(g, x, y, width, height, sliderPos, slider, partsToDraw(slider));
    else
        drawHorizontalTrack(g, x, y, width, height, sliderPos);
}

void QuarnLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider& slider)
{
    drawKnob(g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider, partsToDraw(slider));
}

// Set on a slider by a panel that already holds the slider's still parts.
const juce::Identifier QuarnLookAndFeel::stillPartsCached { "stillPartsCached" };

bool QuarnLookAndFeel::hasStillParts(const juce::Slider& slider)
{
    // Exactly the styles drawSliderStillParts draws something for.
    return slider.isRotary() || slider.getSliderStyle() == juce::Slider::LinearVertical;
}

void QuarnLookAndFeel::drawSliderStillParts(juce::Graphics& g, juce::Slider& slider)
{
    // Coordinates are the slider's own, taken from the same layout the slider paints with, so the
    // caller draws with the Graphics origin at the slider's top-left. The value passed is 0
    // because still parts do not depend on it.
    const auto area = getSliderLayout(slider).sliderBounds;
    if (slider.isRotary())
    {
        const auto rotary = slider.getRotaryParameters();
        drawKnob(g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0.0f, rotary.startAngleRadians, rotary.endAngleRadians,
                 slider, SliderParts::still);
    }
    else if (slider.getSliderStyle() == juce::Slider::LinearVertical)
        drawFader(g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0.0f, slider, SliderParts::still);
}

juce::Label* QuarnLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* box = juce::LookAndFeel_V4::createSliderTextBox(slider);
    const auto size = slider.getProperties()["textSize"];
    // Without a "textSize" property the text box uses 13.
    box->setFont(uiFont(size.isVoid() ? 13.0f : static_cast<float>(static_cast<double>(size))));
    // Long values may squeeze to 60 % width before the label truncates them.
    box->setMinimumHorizontalScale(0.6f);
    return box;
}

juce::Slider::SliderLayout QuarnLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    const int w = slider.getWidth();
    const int h = slider.getHeight();
    juce::Slider::SliderLayout layout;
    // With no text box, the slider takes the whole component.
    if (slider.getTextBoxPosition() == juce::Slider::NoTextBox)
    {
        layout.sliderBounds = { 0, 0, w, h };
        return layout;
    }
    const auto property = slider.getProperties()["textHeight"];
    // Any text box position other than NoTextBox puts a full-width box at the bottom. Its height
    // comes from "textHeight" or is 20, and is capped at the slider's height. Example: h 100 gives
    // slider bounds 0..80 and the box 80..100.
    const int th = std::min(h, property.isVoid() ? 20 : static_cast<int>(property));
    layout.sliderBounds = { 0, 0, w, h - th };
    layout.textBoxBounds = { 0, h - th, w, th };
    return layout;
}

juce::Font QuarnLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return uiFont(13.0f, juce::Font::bold);
}

juce::Font QuarnLookAndFeel::getLabelFont(juce::Label&)
{
    return uiFont(12.5f);
}

juce::AlertWindow* QuarnLookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message, const juce::String& button1,
                                                       const juce::String& button2, const juce::String& button3,
                                                       juce::MessageBoxIconType iconType, int numButtons,
                                                       juce::Component* associatedComponent)
{
    // JUCE's plain layout; LookAndFeel_V4's offsets are for its own drawing.
    auto* alert
        = juce::LookAndFeel_V2::createAlertWindow(title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
    // The buttons were sized in the default look; the change of look lays the window out again.
    const int buttonHeight = getAlertWindowButtonHeight();
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->setSize(getTextButtonWidthToFitText(*button, buttonHeight), buttonHeight);
    // From here the alert draws through this look-and-feel's overrides, whatever look its parent
    // has.
    alert->setLookAndFeel(this);
    return alert;
}

void QuarnLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& textLayout)
{
    g.fillAll(alert.findColour(juce::AlertWindow::backgroundColourId));

    // The alert leaves 80 pixels left of its text for the sign.
    auto text = textArea;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // removeFromLeft also takes those 80 pixels from text, so the message starts past the
        // sign. The sign is a 56-pixel square, 6 pixels in and 4 down from the strip's top-left.
        // With NoIcon the text keeps the full area.
        const auto signArea = text.removeFromLeft(80).toFloat().withSize(56.0f, 56.0f).translated(6.0f, 4.0f);
        // Warnings are orange; info and question signs are blue.
        g.setColour(alert.getAlertType() == juce::MessageBoxIconType::WarningIcon ? theme::orange : theme::blue);
        g.fillPath(alertIcon(alert.getAlertType(), signArea));
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    textLayout.draw(g, text.toFloat());

    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    // A 1-pixel outline around the whole window.
    g.drawRect(alert.getLocalBounds());
}

int QuarnLookAndFeel::getAlertWindowButtonHeight()
{
    return 28;
}

juce::Font QuarnLookAndFeel::getAlertWindowTitleFont()
{
    return uiFont(18.0f, juce::Font::bold);
}

juce::Font QuarnLookAndFeel::getAlertWindowMessageFont()
{
    return uiFont(15.0f);
}

juce::Font QuarnLookAndFeel::getAlertWindowFont()
{
    return uiFont(14.0f);
}

// Placed as JUCE places its tips: beside the pointer, away from the nearer edges.
juce::Rectangle<int> QuarnLookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout(tipText, theme::pale);
    // The text's size plus 14 pixels of horizontal padding and 6 of vertical.
    const int w = static_cast<int>(layout.getWidth() + 14.0f);
    const int h = static_cast<int>(layout.getHeight() + 6.0f);
    // Right of the screen centre, the tip goes 12 pixels left of the pointer, otherwise 24 pixels
    // right of it; below the centre it goes above, otherwise below. Example: parent 0–1000 wide
    // and pointer x 800 give left edge 800 - (w + 12). The result is then pushed back inside
    // parentArea.
    return juce::Rectangle<int>(screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin(parentArea);
}

// Square corners: the tip window is opaque, so rounded ones would leave stale pixels.
void QuarnLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(0, 0, width, height);
    // The centred layout is drawn over the full window, so the padding from getTooltipBounds
    // splits evenly around the text.
    tooltipLayout(text, findColour(juce::TooltipWindow::textColourId)).draw(g, { static_cast<float>(width), static_cast<float>(height) });
}
