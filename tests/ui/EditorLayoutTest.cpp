// The editor's size rules, where its children sit, and how its header reads.
#include "tests/ui/EditorFixture.h"

#include "plugin/SafeXml.h"
#include "ui/Theme.h"
#include "ui/UiFont.h"

namespace
{
using lwtest::EditorTest;
using Ids = LitzenwirrEditor::Ids;

// One case: the size stored in the processor before the editor opens, then the size the editor
// must open at, which the processor must also hold afterwards.
struct SizeCase
{
    int storedWidth, storedHeight, width, height;
};

// Writes the image as a PNG into the test pictures folder. The old file is deleted first because a
// JUCE FileOutputStream opened on an existing file writes after its old bytes, which would leave a
// broken PNG.
void savePicture(const juce::Image& image, const char* name)
{
    const auto picture = lwtest::picturesDir().getChildFile(name);
    picture.deleteFile();
    juce::FileOutputStream out(picture);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

class EditorSizeTest : public EditorTest, public ::testing::WithParamInterface<SizeCase>
{
};

// The stored size must be set before openEditor, since the editor takes its size while it is
// built. The last two checks show the processor's fields are overwritten with the size actually
// used, so a stored zero does not survive.
TEST_P(EditorSizeTest, OpensAtTheRememberedSizeOrTheDefault)
{
    const auto c = GetParam();
    processor.editorWidth = c.storedWidth;
    processor.editorHeight = c.storedHeight;
    auto& ed = openEditor();
    EXPECT_EQ(ed.getWidth(), c.width);
    EXPECT_EQ(ed.getHeight(), c.height);
    EXPECT_EQ(processor.editorWidth.load(), c.width);
    EXPECT_EQ(processor.editorHeight.load(), c.height);
}

// Each axis is handled on its own. A stored 0 gives that axis its default, as in {0, 700} giving
// 1440×700. Sizes below 33×246 are raised to 33×246: {32, 245} and {1, 1} both open at 33×246, and
// {50, 100} raises only the height. The largest case, 3400×2200, is kept as it is.
INSTANTIATE_TEST_SUITE_P(Sizes, EditorSizeTest,
                         ::testing::Values(SizeCase { 0, 0, 1440, 900 }, SizeCase { 0, 700, 1440, 700 }, SizeCase { 1600, 0, 1600, 900 },
                                           SizeCase { 1600, 1000, 1600, 1000 }, SizeCase { 1100, 700, 1100, 700 },
                                           SizeCase { 3400, 2200, 3400, 2200 }, SizeCase { 800, 600, 800, 600 },
                                           SizeCase { 50, 300, 50, 300 }, SizeCase { 33, 246, 33, 246 }, SizeCase { 32, 245, 33, 246 },
                                           SizeCase { 1, 1, 33, 246 }, SizeCase { 50, 100, 50, 246 }));

// A resize lands in the processor at once, then reaches the saved state as the XML attributes
// editorWidth and editorHeight. The round trip uses a fresh processor, so the restored size can
// only have come from that state.
TEST_F(EditorTest, EveryResizeIsRememberedAndTravelsWithTheState)
{
    auto& ed = openEditor();
    ed.setSize(1234, 876);
    EXPECT_EQ(processor.editorWidth.load(), 1234);
    EXPECT_EQ(processor.editorHeight.load(), 876);

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    const auto xml = lw::xml::parseBinaryBlock(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getIntAttribute("editorWidth"), 1234);
    EXPECT_EQ(xml->getIntAttribute("editorHeight"), 876);
    closeEditor();

    // Nothing is copied from the fixture's processor except the state block, so stale fields
    // cannot make the check pass.
    LitzenwirrProcessor restored;
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    LitzenwirrEditor again(restored, dialogs);
    EXPECT_EQ(again.getBounds(), juce::Rectangle<int>(0, 0, 1234, 876));
    // `again` lives on the stack and is not made through the processor, so the processor is told
    // it is going away before it is destroyed at the end of the scope.
    restored.editorBeingDeleted(&again);
}

TEST_F(EditorTest, ChildrenSitWhereTheLayoutPutsThemAtTheDefaultSize)
{
    auto& ed = openEditor();
    // ASSERT stops the test here, because at any other size every bounds check below would fail
    // for one reason.
    ASSERT_EQ(ed.getBounds(), juce::Rectangle<int>(0, 0, 1440, 900));
    using R = juce::Rectangle<int>;
    const std::pair<const char*, R> expected[] = {
        { Ids::link, R(18, 8, 330, 92) },      { Ids::modulesLabel, R(664, 10, 80, 28) }, { "category0", R(750, 10, 112, 28) },
        { "category5", R(1310, 10, 112, 28) }, { Ids::patchLabel, R(664, 44, 80, 28) },   { Ids::templates, R(750, 44, 118, 28) },
        { Ids::open, R(868, 44, 104, 28) },    { Ids::save, R(972, 44, 104, 28) },        { Ids::voicesLabel, R(1082, 44, 74, 28) },
        { Ids::voices, R(1160, 44, 58, 28) },  { Ids::zoomLabel, R(1222, 44, 52, 28) },   { Ids::zoom, R(1280, 44, 142, 28) },
        { Ids::hint, R(550, 78, 872, 20) },    { Ids::rack, R(16, 112, 1408, 654) },      { Ids::keyboard, R(16, 776, 1408, 112) },
    };
    // The id is streamed into the failure message so a wrong row names its child.
    for (const auto& [id, bounds] : expected)
        EXPECT_EQ(part<juce::Component>(id).getBounds(), bounds) << id;
    // The six category buttons touch edge to edge, 112 pixels apart: category5 starts at 750 + 5 ×
    // 112 = 1310, as in the table.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(part<juce::Component>(("category" + std::to_string(i)).c_str()).getX(), 750 + 112 * i);

    // MIDI notes 24 through 96 span six octaves plus the top key, so 6 × 7 + 1 = 43 white keys.
    // Each is 1408 / 43 ≈ 32.74 pixels wide.
    auto& keys = part<juce::MidiKeyboardComponent>(Ids::keyboard);
    EXPECT_FLOAT_EQ(keys.getKeyWidth(), 1408.0f / 43.0f);
    EXPECT_EQ(keys.getRangeStart(), 24);
    EXPECT_EQ(keys.getRangeEnd(), 96);
    // All 43 white keys fit: the last key ends at the keyboard's right edge.
    EXPECT_NEAR(keys.getKeyStartPosition(96) + keys.getKeyWidth(), 1408.0f, 0.5f);
}

// Against 1440×900, 340 pixels of width and 200 of height are taken away. The rack keeps 16-pixel
// margins (1100 − 32 = 1068) and takes the whole height loss (654 − 200 = 454), so the keyboard
// moves from 776 to 576. The header controls shift left by the full 340 (750 → 410) and stay 18
// pixels from the right edge (1100 − 18 = 1082).
TEST_F(EditorTest, ChildrenSitWhereTheLayoutPutsThemAtTheMinimumSize)
{
    processor.editorWidth = 1100;
    processor.editorHeight = 700;
    openEditor();
    EXPECT_EQ(rack().getBounds(), juce::Rectangle<int>(16, 112, 1068, 454));
    EXPECT_EQ(part<juce::Component>(Ids::keyboard).getBounds(), juce::Rectangle<int>(16, 576, 1068, 112));
    EXPECT_EQ(part<juce::Component>("category0").getBounds(), juce::Rectangle<int>(410, 10, 112, 28));
    EXPECT_EQ(part<juce::Component>(Ids::zoom).getRight(), 1082);
    EXPECT_EQ(part<juce::Component>(Ids::hint).getRight(), 1082);
    savePicture(lwtest::paintToImage(*editor), "editor-1100x700.png");
}

// Where a text actually lands inside a label (the look-and-feel picks the font).
juce::Rectangle<float> labelText(juce::Label& label)
{
    // The font comes from the look-and-feel, as it does when the label paints. The area is the
    // label's bounds minus its border, in parent coordinates. The text width is capped at that
    // area's width. A right-justified text is placed against the area's right edge and any other
    // text against its left; it is centred vertically. Example: an area from 550 to 1422 with text
    // 300 wide and right-justified gives x = 1122.
    const auto font = label.getLookAndFeel().getLabelFont(label);
    const auto area = label.getBorderSize().subtractedFrom(label.getBounds()).toFloat();
    const float width = juce::jmin(font.getStringWidthFloat(label.getText()), area.getWidth());
    const float x = label.getJustificationType().testFlags(juce::Justification::right) ? area.getRight() - width : area.getX();
    return { x, area.getCentreY() - font.getHeight() / 2.0f, width, font.getHeight() };
}

class EditorWidthTest : public EditorTest, public ::testing::WithParamInterface<int>
{
};

// The hint grows leftward from 18 pixels before the editor's right edge and must stay right of the
// subtitle. A shortened hint is a prefix of the full text and always keeps its first phrase. At
// 1440 and 2400 the whole text fits.
TEST_P(EditorWidthTest, HintLineStaysRightOfTheSubtitleAndFitsItsRoom)
{
    processor.editorWidth = GetParam();
    auto& ed = openEditor();
    auto& hint = part<juce::Label>(Ids::hint);
    EXPECT_GT(hint.getX(), LitzenwirrEditor::subtitleArea().getRight());
    EXPECT_EQ(hint.getRight(), ed.getWidth() - 18);

    const auto font = hint.getLookAndFeel().getLabelFont(hint);
    // The width is measured with the label's own font against the label's inner width, so a text
    // that fits only by being squeezed or cut off fails.
    EXPECT_LE(font.getStringWidthFloat(hint.getText()),
              static_cast<float>(hint.getBorderSize().subtractedFrom(hint.getLocalBounds()).getWidth()));
    EXPECT_TRUE(LitzenwirrEditor::fullHintText().startsWith(hint.getText()));
    EXPECT_TRUE(hint.getText().startsWith("Doppelklick ins Rack: Modul einsetzen"));
    if (GetParam() >= 1440)
    {
        EXPECT_EQ(hint.getText(), LitzenwirrEditor::fullHintText());
    }
}

// Fifteen rectangles are gathered and each of the 105 pairs is tested. The painted header texts
// (word mark, title, subtitle) get fonts and offsets restated here, not read from the editor.
// Labels use their measured text box, while buttons and boxes use their whole bounds.
TEST_P(EditorWidthTest, NoTwoHeaderTextsOverlap)
{
    processor.editorWidth = GetParam();
    openEditor();
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> texts;

    const auto wordFont = uiFont(38.0f, juce::Font::bold).withExtraKerningFactor(-0.01f);
    texts.push_back({ "word mark", { 122.0f, 12.0f, wordFont.getStringWidthFloat("Quarnklang"), wordFont.getHeight() } });
    const auto titleFont = uiFont(13.5f, juce::Font::bold).withExtraKerningFactor(0.3f);
    const float titleWidth = titleFont.getStringWidthFloat(LitzenwirrEditor::titleText());
    // The title is centred in a 208-wide column starting at x = 122, with its baseline at y = 73.
    // A title 150 wide starts at 122 + 29 = 151, and its box top is 73 minus the font's ascent.
    texts.push_back(
        { "title", { 122.0f + (208.0f - titleWidth) / 2.0f, 73.0f - titleFont.getAscent(), titleWidth, titleFont.getHeight() } });
    const auto subtitleFont = uiFont(12.0f, juce::Font::italic);
    const auto sub = LitzenwirrEditor::subtitleArea().toFloat();
    // The subtitle's box is cut to the shorter of its area and its text.
    texts.push_back(
        { "subtitle", sub.withWidth(juce::jmin(sub.getWidth(), subtitleFont.getStringWidthFloat(LitzenwirrEditor::subtitleText()))) });

    for (const char* id : { Ids::modulesLabel, Ids::patchLabel, Ids::voicesLabel, Ids::zoomLabel, Ids::hint })
        texts.push_back({ id, labelText(part<juce::Label>(id)) });
    for (const char* id : { Ids::templates, Ids::open, Ids::save, Ids::voices, Ids::zoom, "category0", "category5" })
        texts.push_back({ id, part<juce::Component>(id).getBounds().toFloat() });

    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t k = i + 1; k < texts.size(); ++k)
            EXPECT_FALSE(texts[i].second.intersects(texts[k].second)) << texts[i].first << " " << texts[i].second.toString() << " overlaps "
                                                                      << texts[k].first << " " << texts[k].second.toString();
}

INSTANTIATE_TEST_SUITE_P(Widths, EditorWidthTest, ::testing::Values(1100, 1180, 1240, 1440, 2400));

// Each label is checked with the text it shows at this size. The hint is checked a second time
// with its full text, because the label may show only a prefix. Buttons are checked with the font
// the look-and-feel picks for their height. An empty result means no character lacks a glyph.
TEST_F(EditorTest, EveryHeaderTextHasItsGlyphs)
{
    auto& ed = openEditor();
    auto& lf = ed.getLookAndFeel();
    std::vector<std::pair<juce::Font, juce::String>> texts = {
        { uiFont(38.0f, juce::Font::bold), "Quarnklang" },
        { uiFont(13.5f, juce::Font::bold), LitzenwirrEditor::titleText() },
        { uiFont(12.0f, juce::Font::italic), LitzenwirrEditor::subtitleText() },
    };
    for (const char* id : { Ids::modulesLabel, Ids::patchLabel, Ids::voicesLabel, Ids::zoomLabel, Ids::hint })
    {
        auto& label = part<juce::Label>(id);
        texts.push_back({ lf.getLabelFont(label), label.getText() });
    }
    texts.push_back({ lf.getLabelFont(part<juce::Label>(Ids::hint)), LitzenwirrEditor::fullHintText() });
    for (const char* id :
         { Ids::templates, Ids::open, Ids::save, "category0", "category1", "category2", "category3", "category4", "category5" })
    {
        auto& button = part<juce::TextButton>(id);
        texts.push_back({ lf.getTextButtonFont(button, button.getHeight()), button.getButtonText() });
    }
    for (const auto& [font, text] : texts)
        EXPECT_EQ(lwtest::missingGlyphs(font, text), juce::String()) << text << " in " << font.getTypefaceName();

    // The check sees a missing glyph: Lato has no U+25BE.
    EXPECT_EQ(lwtest::missingGlyphs(juce::Font("Lato", 13.0f, juce::Font::plain), juce::String::fromUTF8("Vorlagen \xe2\x96\xbe")),
              juce::String::fromUTF8("\xe2\x96\xbe"));
}

// Counts pixels near each colour within the given tolerance. An editor whose badge data is a
// cut-off SVG must paint no orange in the badge area and exactly as many white word-mark pixels,
// so nothing else depends on the badge.
TEST_F(EditorTest, PaintsTheHeaderAndWithoutABadgeKeepsTheRest)
{
    auto& ed = openEditor();
    ASSERT_TRUE(ed.hasBadge());
    const auto withBadge = lwtest::paintToImage(ed);
    savePicture(withBadge, "editor-1440x900.png");

    const juce::Rectangle<int> badgeArea(18, 12, 88, 88);
    const juce::Rectangle<int> wordMark(122, 12, 260, 48);
    // The word mark's first run is white, its second blue; the accent bar runs amber to blue.
    EXPECT_GT(lwtest::countPixels(withBadge, wordMark, juce::Colours::white, 10), 100);
    EXPECT_GT(lwtest::countPixels(withBadge, wordMark, theme::blue, 10), 100);
    // The top three rows: 40 pixels at the left edge near amber, and the last 40 pixels of the
    // 1440-wide editor near blue.
    EXPECT_GT(lwtest::countPixels(withBadge, { 0, 0, 40, 3 }, theme::amber, 30), 60);
    EXPECT_GT(lwtest::countPixels(withBadge, { 1400, 0, 40, 3 }, theme::blue, 30), 60);
    EXPECT_GT(lwtest::countPixels(withBadge, badgeArea, theme::orange, 40), 200);
    // The keyboard's white keys.
    EXPECT_GT(lwtest::countPixels(withBadge, { 16, 776, 1408, 112 }, juce::Colour(0xfff4f8ffu), 8), 1408 * 40);
    closeEditor();

    // The SVG stops inside an attribute. sizeof − 1 leaves out the terminating zero byte.
    const char broken[] = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=";
    LitzenwirrEditor plain(processor, dialogs, juce::MemoryBlock(broken, sizeof broken - 1));
    EXPECT_FALSE(plain.hasBadge());
    const auto withoutBadge = lwtest::paintToImage(plain);
    EXPECT_EQ(lwtest::countPixels(withoutBadge, badgeArea, theme::orange, 40), 0);
    EXPECT_EQ(lwtest::countPixels(withoutBadge, wordMark, juce::Colours::white, 10),
              lwtest::countPixels(withBadge, wordMark, juce::Colours::white, 10));
    // As with `again` above, the stack-held editor is announced to the processor before it goes
    // out of scope.
    processor.editorBeingDeleted(&plain);
}
} // namespace
