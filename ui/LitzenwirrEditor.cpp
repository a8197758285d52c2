/*
 * Builds the editor's header of labels, category and patch buttons, voices box and zoom slider
 * above the rack and on-screen keyboard, lays them out from the right edge, and paints the
 * background, badge, word mark and title. The constructor reads the stored size first, then runs
 * the build steps under the shared look, and sets resize limits and size last, so the first
 * resized() lays out finished children and writes the size back to the processor. The zoom slider
 * and the rack update each other, and each direction avoids calling back into the other.
 */
#include "ui/LitzenwirrEditor.h"

#include "ui/QuarnLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/UiFont.h"

#include "engine/Signal.h"
#include "plugin/EditorLimits.h"
#include "plugin/PluginProcessor.h"

#include <BinaryData.h>

namespace
{
constexpr int categoryButtonWidth = 112;
constexpr int rowHeight = 28;
constexpr int row1Y = 10;
constexpr int row2Y = 44;
constexpr int hintY = 78;
constexpr int hintHeight = 20;
constexpr int margin = 18;
// Notes 24 to 96 span six octaves plus one C, which is 6 × 7 + 1 = 43 white keys; whiteKeys must
// change with this range or the keys stop filling the width.
constexpr int lowestNote = 24;
constexpr int highestNote = 96;
constexpr int whiteKeys = 43;
constexpr int hintGapAfterSubtitle = 8;
const juce::Colour titleRuleColour { 0xff2f7fc4u };

// Builds Strings from UTF-8 byte literals, so escaped non-ASCII characters in the texts below
// decode as intended.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Built once and shared by fullHintText and layoutHint, so the width measured while trimming
// matches the text that is shown.
const juce::String& hintSeparator()
{
    static const juce::String separator = utf8("  \xc2\xb7  ");
    return separator;
}

void styleHeaderLabel(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(uiFont(12.0f, juce::Font::bold).withExtraKerningFactor(0.3f));
    // Right-aligned so each label sits against the control placed just right of it.
    label.setJustificationType(juce::Justification::centredRight);
    label.setColour(juce::Label::textColourId, theme::label);
}

// Zoom factors are floats; the slider's whole percents must not pick up float noise.
double percent(float zoom)
{
    // Example: 0.8f × 100 may come out a hair off 80, and rounding makes it exactly 80.
    return juce::roundToInt(zoom * 100.0f);
}

// The product look, shared by every editor and released when JUCE shuts down:
// menu windows take it and may still be open when their editor closes.
class EditorLook : public QuarnLookAndFeel, private juce::DeletedAtShutdown
{
public:
    // Clearing the instance pointer on deletion means a later getInstance builds a new look rather
    // than returning a deleted one; false in the declaration allows that rebuild.
    ~EditorLook() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON(EditorLook, false)
};

JUCE_IMPLEMENT_SINGLETON(EditorLook)
} // namespace

LitzenwirrEditor::LitzenwirrEditor(LitzenwirrProcessor& p, EditorDialogs& d, const juce::MemoryBlock& badgeSvg)
    : juce::AudioProcessorEditor(p), processor(p), dialogs(d), patchArea(p, d),
      keyboard(p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // Read before the resize limits grow the still empty editor, whose
    // resized() would overwrite the remembered size.
    const int storedWidth = processor.editorWidth.load();
    const int storedHeight = processor.editorHeight.load();

    // Set before any child is added; sendLookAndFeelChange below then passes the look on to every
    // child the build steps made.
    setLookAndFeel(EditorLook::getInstance());
    // Returns null for data that does not parse, and paint checks for null.
    badge = juce::Drawable::createFromImageData(badgeSvg.getData(), badgeSvg.getSize());

    homepageLink.setURL(juce::URL(siteUrl));
    homepageLink.setTooltip("quarnklang.de");
    homepageLink.setTitle("Quarnklang Website");
    homepageLink.setComponentID(Ids::link);
    addAndMakeVisible(homepageLink);

    buildHeaderTexts();
    buildCategoryButtons();
    buildPatchButtons();
    buildVoicesBox();
    buildZoomSlider();
    buildKeyboard();

    sendLookAndFeelChange();
    setResizable(true, true);
    setResizeLimits(lw::editorLimits::minWidth, lw::editorLimits::minHeight, lw::editorLimits::maxWidth, lw::editorLimits::maxHeight);
    // A stored size of zero or less means none was kept and the default is used; a smaller stored
    // size is raised to the least drawable one.
    setSize(storedWidth > 0 ? std::max(storedWidth, lw::editorLimits::minDrawableWidth) : lw::editorLimits::defaultWidth,
            storedHeight > 0 ? std::max(storedHeight, lw::editorLimits::minDrawableHeight) : lw::editorLimits::defaultHeight);
}

LitzenwirrEditor::~LitzenwirrEditor()
{
    // The look is shared and outlives this editor, so the editor must drop its pointer before it
    // goes.
    setLookAndFeel(nullptr);
}

juce::MemoryBlock LitzenwirrEditor::embeddedBadge()
{
    return { BinaryData::quarnbadge_svg, static_cast<size_t>(BinaryData::quarnbadge_svgSize) };
}

juce::String LitzenwirrEditor::subtitleText()
{
    return utf8("Modularer Synthesizer \xe2\x80\x93 stecken, drehen, spielen");
}

const juce::StringArray& LitzenwirrEditor::hintTips()
{
    // The order matters: layoutHint drops tips from the end, so the first tips survive narrow
    // widths longest.
    static const juce::StringArray tips { "Doppelklick ins Rack: Modul einsetzen", "Von Buchse zu Buchse ziehen: Kabel",
                                          utf8("Doppelklick auf Buchse: Kabel l\xc3\xb6sen"), "Titel ziehen: Modul verschieben" };
    return tips;
}

juce::String LitzenwirrEditor::fullHintText()
{
    return hintTips().joinIntoString(hintSeparator());
}

void LitzenwirrEditor::buildHeaderTexts()
{
    const std::pair<juce::Label*, const char*> labels[]
        = { { &modulesLabel, "MODULE" }, { &patchLabel, "PATCH" }, { &voicesLabel, "STIMMEN" }, { &zoomLabel, "ZOOM" } };
    // Parallel to labels: ids[i] belongs to labels[i], so both arrays must keep the same length
    // and order.
    const char* ids[] = { Ids::modulesLabel, Ids::patchLabel, Ids::voicesLabel, Ids::zoomLabel };
    for (size_t i = 0; i < std::size(labels); ++i)
    {
        styleHeaderLabel(*labels[i].first, labels[i].second);
        labels[i].first->setComponentID(ids[i]);
        addAndMakeVisible(*labels[i].first);
    }

    // Starts with every tip; layoutHint trims it again on each resize.
    hintLabel.setText(fullHintText(), juce::dontSendNotification);
    hintLabel.setFont(uiFont(11.0f));
    hintLabel.setColour(juce::Label::textColourId, theme::text);
    hintLabel.setJustificationType(juce::Justification::centredRight);
    hintLabel.setComponentID(Ids::hint);
    addAndMakeVisible(hintLabel);
}

void LitzenwirrEditor::buildCategoryButtons()
{
    // Counts categories as the values 0 through utilities.
    const int count = static_cast<int>(lw::Category::utilities) + 1;
    for (int c = 0; c < count; ++c)
    {
        const auto category = static_cast<lw::Category>(c);
        const auto name = utf8(lw::categoryName(c));
        auto button = std::make_unique<juce::TextButton>(name);
        button->setButtonText(name);
        // The first button joins only on its right, the last only on its left and the middle ones
        // on both, so the row draws as one strip.
        int edges = 0;
        if (c < count - 1)
            edges |= juce::Button::ConnectedOnRight;
        if (c > 0)
            edges |= juce::Button::ConnectedOnLeft;
        button->setConnectedEdges(edges);
        button->setColour(juce::TextButton::textColourOffId, categoryColour(category).interpolatedWith(juce::Colours::white, 0.35f));
        // Counts the registry's module types in this category for the tooltip.
        int types = 0;
        for (const auto& spec : lw::registry())
            types += spec.category == c ? 1 : 0;
        button->setTooltip(juce::String(types) + " Module: klicken und eins ausw" + utf8("\xc3\xa4") + "hlen");
        button->setComponentID("category" + juce::String(c));
        // The button is owned by categoryButtons for the editor's whole life and moving the
        // unique_ptr does not move it, so the pointer held by its own click handler stays valid.
        auto* raw = button.get();
        button->onClick = [this, raw, category] { showCategoryMenu(*raw, category); };
        addAndMakeVisible(*button);
        categoryButtons.push_back(std::move(button));
    }
}

void LitzenwirrEditor::buildPatchButtons()
{
    struct PatchButton
    {
        juce::TextButton& button;
        juce::String text;
        const char* tooltip;
        const char* id;
        int edges;
        std::function<void()> onClick;
    };
    // Each entry holds a reference to a member button, so the loops below set up the members
    // themselves.
    const PatchButton buttons[] = {
        { templatesButton, utf8("Vorlagen \xe2\x96\xbe"), "Fertige Patches zum Ausprobieren und Weiterbauen", Ids::templates,
          juce::Button::ConnectedOnRight, [this] { showTemplates(); } },
        { openButton,
          utf8("\xc3\x96"
               "ffnen \xe2\x80\xa6"),
          "Patch aus einer Datei laden", Ids::open, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
          [this] { openPatch(); } },
        { saveButton, utf8("Sichern \xe2\x80\xa6"), "Patch als Datei speichern (im DAW-Projekt wird er ohnehin mitgespeichert)", Ids::save,
          juce::Button::ConnectedOnLeft, [this] { savePatch(); } },
    };
    for (const auto& b : buttons)
    {
        b.button.setButtonText(b.text);
        b.button.setTooltip(b.tooltip);
        b.button.setComponentID(b.id);
        b.button.setConnectedEdges(b.edges);
        b.button.onClick = b.onClick;
    }
    for (const auto& b : buttons)
        addAndMakeVisible(b.button);
}

void LitzenwirrEditor::buildVoicesBox()
{
    // Item ids start at 1 because a ComboBox reserves id 0 for no selection; item i stands for i
    // voices.
    for (int i = 1; i <= lw::maxVoices; ++i)
        voicesBox.addItem(juce::String(i), i);
    voicesBox.setTooltip("Polyphonie: 1 = monofon mit Legato, sonst so viele Noten gleichzeitig");
    voicesBox.setJustificationType(juce::Justification::centred);
    voicesBox.setComponentID(Ids::voices);
    // Without a "voices" parameter the box stays unattached and changes nothing.
    if (auto* voices = processor.apvts.getParameter("voices"))
        voicesAttachment = std::make_unique<ChoiceBoxAttachment>(*voices, voicesBox, processor.apvts.undoManager);
    addAndMakeVisible(voicesBox);
}

void LitzenwirrEditor::buildZoomSlider()
{
    zoomSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The range is in whole percents with a step of 1; a zoom of 0.8 becomes 80.
    zoomSlider.setRange(percent(lw::editorLimits::minZoom), percent(lw::editorLimits::maxZoom), 1.0);
    // Without notification, so building the slider does not set the rack's zoom again.
    zoomSlider.setValue(patchArea.zoom * 100.0, juce::dontSendNotification);
    zoomSlider.setDoubleClickReturnValue(true, percent(lw::editorLimits::defaultZoom));
    zoomSlider.setTooltip(utf8("Rack vergr\xc3\xb6\xc3\x9f"
                               "ern oder verkleinern"));
    // Shows the value in a popup inside this editor while dragging; the last argument is the hover
    // timeout in milliseconds.
    zoomSlider.setPopupDisplayEnabled(true, false, this, 2000);
    // Example: 80.0 shows as "80 %".
    zoomSlider.textFromValueFunction = [](double value) { return zoomToText(value); };
    zoomSlider.onValueChange = [this] { zoomSliderMoved(); };
    // A double-click on the slider already at 80 % sends no change, yet the
    // user chose 80 %: every gesture that leaves an automatic zoom in place
    // makes the shown zoom the rack's own.
    zoomSlider.onDragEnd = [this]
    {
        if (processor.editorZoom.load() <= 0.0f)
            zoomSliderMoved();
    };
    zoomSlider.setComponentID(Ids::zoom);
    // The rack reports its own zoom changes; zoomFollowsRack sets the slider without notification,
    // so the value does not loop back into setZoom.
    patchArea.onZoomChanged = [this](float zoom) { zoomFollowsRack(zoom); };
    patchArea.setComponentID(Ids::rack);
    addAndMakeVisible(zoomSlider);
    addAndMakeVisible(patchArea);
}

void LitzenwirrEditor::buildKeyboard()
{
    keyboard.setAvailableRange(lowestNote, highestNote);
    keyboard.setOctaveForMiddleC(4);
    // The whole note range is always fitted to the width, so there is nothing to scroll to.
    keyboard.setScrollButtonsVisible(false);
    keyboard.setKeyPressBaseOctave(5);
    keyboard.setColour(juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour(0xfff4f8ffu));
    keyboard.setColour(juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour(0xff030a18u));
    keyboard.setColour(juce::MidiKeyboardComponent::keySeparatorLineColourId, theme::outline.withAlpha(0.55f));
    keyboard.setColour(juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, theme::blue.withAlpha(0.35f));
    keyboard.setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId, theme::orange);
    keyboard.setColour(juce::MidiKeyboardComponent::textLabelColourId, theme::panel);
    keyboard.setColour(juce::MidiKeyboardComponent::shadowColourId, theme::black.withAlpha(0.35f));
    keyboard.setColour(juce::KeyboardComponentBase::upDownButtonBackgroundColourId, theme::navy);
    // Focus lets the computer keyboard play notes from the key-press base octave.
    keyboard.setWantsKeyboardFocus(true);
    keyboard.setComponentID(Ids::keyboard);
    addAndMakeVisible(keyboard);
}

void LitzenwirrEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Stored on every resize, so the next editor opens at this size.
    processor.editorWidth.store(w);
    processor.editorHeight.store(h);

    homepageLink.setBounds(18, 8, 330, 92);
    // The rows are anchored to the right edge. With five category buttons and w = 1200, c = 640:
    // the modules label spans 536 to 616, the first button starts at 622 and the last ends at
    // 1182, which is w − margin.
    const int c = w - categoryButtonWidth * static_cast<int>(categoryButtons.size());
    modulesLabel.setBounds(c - 104, row1Y, 80, rowHeight);
    for (size_t i = 0; i < categoryButtons.size(); ++i)
        categoryButtons[i]->setBounds(c - margin + categoryButtonWidth * static_cast<int>(i), row1Y, categoryButtonWidth, rowHeight);

    patchLabel.setBounds(c - 104, row2Y, 80, rowHeight);
    // The patch row starts at the same x as the category row, and the zoom slider takes whatever
    // width is left up to 24 px from the right edge.
    templatesButton.setBounds(c - margin, row2Y, 118, rowHeight);
    openButton.setBounds(templatesButton.getRight(), row2Y, 104, rowHeight);
    saveButton.setBounds(openButton.getRight(), row2Y, 104, rowHeight);
    voicesLabel.setBounds(saveButton.getRight() + 6, row2Y, 74, rowHeight);
    voicesBox.setBounds(voicesLabel.getRight() + 4, row2Y, 58, rowHeight);
    zoomLabel.setBounds(voicesBox.getRight() + 4, row2Y, 52, rowHeight);
    zoomSlider.setBounds(zoomLabel.getRight() + 6, row2Y, w - zoomLabel.getRight() - 24, rowHeight);

    // The hint starts 218 px left of c, but never left of 470, which is the subtitle's right edge
    // at 462 plus the gap.
    const int hintX = juce::jmax(c - 218, subtitleArea().getRight() + hintGapAfterSubtitle);
    layoutHint({ hintX, hintY, w - margin - hintX, hintHeight });

    // The keyboard is 112 px high and sits 12 px above the bottom; the key width is the inner
    // width over 43, so the white keys fill it exactly.
    keyboard.setBounds(16, h - 124, w - 32, 112);
    keyboard.setKeyWidth(static_cast<float>(w - 32) / static_cast<float>(whiteKeys));
    // The rack runs from y = 112 to h − 134, leaving 10 px above the keyboard.
    patchArea.setBounds(16, 112, w - 32, h - 246);
}

// Narrow editors drop the hint's last tips rather than squeezing the line.
void LitzenwirrEditor::layoutHint(juce::Rectangle<int> area)
{
    hintLabel.setBounds(area);
    const auto font = getLookAndFeel().getLabelFont(hintLabel);
    // The border is taken off, so only the label's text area counts as room.
    const auto room = static_cast<float>(hintLabel.getBorderSize().subtractedFrom(area).getWidth());
    int shown = hintTips().size();
    auto text = fullHintText();
    // Drops tips from the end while the text is too wide, going from 4 tips to 3, 2, then 1; the
    // last tip stays even if it still overflows.
    while (shown > 1 && font.getStringWidthFloat(text) > room)
        text = hintTips().joinIntoString(hintSeparator(), 0, --shown);
    hintLabel.setText(text, juce::dontSendNotification);
}

void LitzenwirrEditor::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());

    // A radial gradient from the panel colour at top centre to dark at 0.8 h, passing through navy
    // at 55 %.
    juce::ColourGradient background(theme::panel, w / 2.0f, 0.0f, theme::dark, w / 2.0f, 0.8f * h, true);
    background.addColour(0.55, theme::navy);
    g.setGradientFill(background);
    g.fillAll();

    juce::ColourGradient accent(theme::amber, 0.0f, 0.0f, theme::blue, w, 0.0f, false);
    accent.addColour(0.5, theme::orange);
    g.setGradientFill(accent);
    // A 3 px accent strip along the top edge.
    g.fillRect(0.0f, 0.0f, w, 3.0f);

    if (badge != nullptr)
        badge->drawWithin(g, { 18.0f, 12.0f, 88.0f, 88.0f }, juce::RectanglePlacement::centred, 1.0f);

    const auto wordFont = uiFont(38.0f, juce::Font::bold).withExtraKerningFactor(-0.01f);
    juce::AttributedString wordMark;
    wordMark.append("Quarn", wordFont, juce::Colours::white);
    wordMark.append("klang", wordFont, theme::blue);
    wordMark.setWordWrap(juce::AttributedString::none);
    wordMark.setJustification(juce::Justification::left);
    wordMark.draw(g, { 122.0f, 12.0f, 260.0f, 48.0f });

    const auto titleFont = uiFont(13.5f, juce::Font::bold).withExtraKerningFactor(0.3f);
    const auto title = titleText();
    const float titleWidth = titleFont.getStringWidthFloat(title);
    // Centres the title in the 208 px from x = 122. For a 100 px title, x0 = 176; the left rule
    // spans 122 to 168 and the right rule 284 to 330, each 46 px wide with 8 px gaps. Each rule is
    // kept at least 6 px wide.
    const float x0 = 122.0f + (208.0f - titleWidth) / 2.0f;
    g.setColour(titleRuleColour);
    g.fillRect(122.0f, 68.0f, juce::jmax(x0 - 130.0f, 6.0f), 1.0f);
    g.fillRect(x0 + titleWidth + 8.0f, 68.0f, juce::jmax(330.0f - x0 - titleWidth - 8.0f, 6.0f), 1.0f);
    g.setColour(theme::label);
    g.setFont(titleFont);
    // The y value is the text baseline, so the title sits across the rules drawn at y = 68.
    g.drawSingleLineText(title, juce::roundToInt(x0), 73);

    g.setColour(theme::text);
    g.setFont(uiFont(12.0f, juce::Font::italic));
    // Uses the same area that resized keeps the hint to the right of; the text is cut with an
    // ellipsis if too long.
    g.drawText(subtitleText(), subtitleArea(), juce::Justification::centredLeft, true);
}
