// The product's one font: the family resolves once, its styles are real
// faces, and every character of every product text draws from some face.
#include "engine/ModuleSpec.h"
#include "plugin/Templates.h"
#include "ui/GlyphFallbackTypeface.h"
#include "ui/QuarnLookAndFeel.h"
#include "ui/UiFont.h"
#include "ui/ValueFormat.h"

#include "tests/ui/UiTestKit.h"

#include <gtest/gtest.h>

namespace
{
juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

// Texts the editor, its dialogs, the menus and the panels show.
const char* const editorTexts[] = {
    "LITZENWIRR",
    "Litzenwirr",
    "Modularer Synthesizer – stecken, drehen, spielen",
    "Quarnklang Website",
    "MODULE",
    " Module: klicken und eins auswählen",
    "Vorlagen ▾",
    "Fertige Patches zum Ausprobieren und Weiterbauen",
    "Öffnen …",
    "Patch aus einer Datei laden",
    "Sichern …",
    "Patch als Datei speichern (im DAW-Projekt wird er ohnehin mitgespeichert)",
    "STIMMEN",
    "Stimmen",
    "Polyphonie: 1 = monofon mit Legato, sonst so viele Noten gleichzeitig",
    "ZOOM",
    "Rack vergrößern oder verkleinern",
    "Doppelklick ins Rack: Modul einsetzen  ·  Von Buchse zu Buchse ziehen: Kabel  ·  Doppelklick auf Buchse: Kabel lösen  ·  Titel ziehen: Modul verschieben",
    "Patch öffnen",
    "Patch sichern",
    "Mein Patch.litzenwirr",
    "Patch ersetzen?",
    "Der aktuelle Patch wird ersetzt. Nicht gesicherte Änderungen gehen verloren.",
    "Ersetzen",
    "Abbrechen",
    "Kein Patch",
    "Die Datei ist kein Litzenwirr-Patch.",
    "OK",
    "Modul hinzufügen",
    "Duplizieren",
    "Standardwerte",
    "Alle Kabel lösen",
    "Entfernen",
    "AUSGANG",
    "fest verbaut",
    "Lautstärke",
    "Gesamtlautstärke (automatisierbar)",
    "SPIELEN",
    "Oszillatoren laufen frei. Erst ein VCA macht Noten daraus: ohne CV-Kabel öffnet er bei jeder Taste, mit Hüllkurve folgt er ihr.",
    "STEREO-EINGANG",
    "L / MONO",
    "Linker Kanal. Ist R frei, kommt dieses Signal auf beide Seiten.",
    "Rechter Kanal",
    "SUMME",
    "Summe",
    "Je Stimme",
    "Mono",
    "-12 -24 -48 0 1 8 % : +",
};

// Every text a user meets: the editor's own, the categories, the templates
// and all names, descriptions and choices of the module registry.
std::vector<juce::String> productTexts()
{
    std::vector<juce::String> texts;
    for (const char* text : editorTexts)
        texts.push_back(juce::String::fromUTF8(text));
    for (int category = 0; category <= 6; ++category)
        texts.push_back(utf8(lw::categoryName(category)));
    // Value texts of every unit, the morphs between waveforms among them.
    for (int unit = 0; unit <= lw::Unit::cents; ++unit)
        for (float v : { -1.0f, -0.0001f, 0.0f, 0.5f, 1.5f, 2.5f, 12.0f, 1500.0f })
            texts.push_back(formatValue(lw::ParamSpec("p", "P", -1.0f, 1.0f, 0.0f, unit), v));
    for (const auto& name : templateNames())
        texts.push_back(utf8(name));
    for (const auto& spec : lw::registry())
    {
        texts.push_back(utf8(spec.name));
        texts.push_back(utf8(spec.description));
        for (const auto& param : spec.params)
        {
            for (float v : { param.min, param.max, param.defaultValue, 0.5f * (param.min + param.max) })
                texts.push_back(formatValue(param, v));
            texts.push_back(utf8(param.name));
            texts.push_back(utf8(param.description));
            for (const auto& choice : param.choices)
                texts.push_back(utf8(choice));
        }
        for (const auto* ports : { &spec.inputs, &spec.outputs })
            for (const auto& port : *ports)
            {
                texts.push_back(utf8(port.name));
                texts.push_back(utf8(port.description));
            }
    }
    return texts;
}

// The characters of a text that the face draws as its missing glyph.
juce::String charactersWithoutGlyph(juce::Typeface& face, const juce::String& text)
{
    juce::String missing;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (GlyphFallbackTypeface::lacksCharacter(face, c) && ! missing.containsChar(c))
            missing += juce::String::charToString(c);
    }
    return missing;
}

juce::Image drawnLine(const juce::Font& font, const juce::String& text)
{
    juce::Image image(juce::Image::ARGB, 80, 40, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawSingleLineText(text, 10, 28);
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

TEST(UiFont, FamilyIsTheFirstInstalledOfAvenirNextAndLato)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    const juce::String expected = installed.contains("Avenir Next") ? "Avenir Next"
                                  : installed.contains("Lato")      ? "Lato"
                                                                    : juce::Font::getDefaultSansSerifFontName();
    EXPECT_EQ(uiFontFamily(), expected);
    // The build machines install Lato; without it the styles below are lost.
    EXPECT_TRUE(installed.contains("Lato"));
    EXPECT_EQ(uiFont(14.0f).getTypefaceName(), uiFontFamily());
    EXPECT_FLOAT_EQ(uiFont(10.5f).getHeight(), 10.5f);
}

TEST(UiFont, BoldAndItalicResolveToDistinctFaces)
{
    const int styles[] = { juce::Font::plain, juce::Font::bold, juce::Font::italic, juce::Font::bold | juce::Font::italic };
    std::vector<juce::Path> outlines;
    for (int style : styles)
    {
        const auto font = uiFont(14.0f, style);
        EXPECT_EQ(font.isBold(), (style & juce::Font::bold) != 0) << style;
        EXPECT_EQ(font.isItalic(), (style & juce::Font::italic) != 0) << style;
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getTypefacePtr()->getGlyphPositions("a", glyphs, offsets);
        juce::Path outline;
        ASSERT_TRUE(font.getTypefacePtr()->getOutlineForGlyph(glyphs.getFirst(), outline));
        outlines.push_back(outline);
    }
    for (size_t i = 0; i < outlines.size(); ++i)
        for (size_t j = i + 1; j < outlines.size(); ++j)
            EXPECT_FALSE(outlines[i] == outlines[j]) << "styles " << styles[i] << " and " << styles[j] << " draw alike";
}

TEST(UiFont, EveryProductTextHasAGlyphForEveryCharacter)
{
    const auto texts = productTexts();
    ASSERT_GT(texts.size(), 300u);
    for (int style : { juce::Font::plain, juce::Font::bold })
    {
        auto face = uiFont(14.0f, style).getTypefacePtr();
        for (const auto& text : texts)
            EXPECT_EQ(charactersWithoutGlyph(*face, text), juce::String()) << text << " (style " << style << ")";
    }
}

// The fixture that shows the fault: the plain face draws its box for "▾".
TEST(UiFont, MissingCharacterDrawsFromTheFallbackFace)
{
    const auto arrow = juce::String::fromUTF8("▾");
    const juce::Font plainFace(uiFontFamily(), 20.0f, juce::Font::bold);
    const juce::Font fallbackFace("DejaVu Sans", 20.0f, juce::Font::bold);
    const auto product = uiFont(20.0f, juce::Font::bold);

    EXPECT_TRUE(GlyphFallbackTypeface::lacksCharacter(*plainFace.getTypefacePtr(), arrow[0]));
    EXPECT_FALSE(GlyphFallbackTypeface::lacksCharacter(*product.getTypefacePtr(), arrow[0]));

    // The plain face draws first: JUCE caches laid-out text by family, style
    // and height, and its layout must not stand in for the product font's.
    const auto box = drawnLine(plainFace, arrow);
    const auto drawn = drawnLine(product, arrow);
    EXPECT_TRUE(samePixels(drawn, drawnLine(fallbackFace, arrow)));
    EXPECT_FALSE(samePixels(drawn, box));
    EXPECT_FLOAT_EQ(product.getStringWidthFloat(arrow), fallbackFace.getStringWidthFloat(arrow));

    // Every style takes the matching cut of the fallback family. "▾" looks the
    // same in all of them; U+0370 (Heta), which Lato lacks too, does not.
    const auto heta = juce::String::charToString(0x370);
    const std::pair<int, const char*> cuts[] = { { juce::Font::plain, "Book" },
                                                 { juce::Font::bold, "Bold" },
                                                 { juce::Font::italic, "Oblique" },
                                                 { juce::Font::bold | juce::Font::italic, "Bold Oblique" } };
    for (const auto& [style, cut] : cuts)
        EXPECT_TRUE(samePixels(drawnLine(uiFont(20.0f, style), heta), drawnLine(juce::Font("DejaVu Sans", cut, 20.0f), heta))) << cut;

    // Characters the face has still come from it, with its own kerning.
    EXPECT_TRUE(samePixels(drawnLine(product, "AVa"), drawnLine(plainFace, "AVa")));
    EXPECT_FLOAT_EQ(product.getStringWidthFloat("AVa"), plainFace.getStringWidthFloat("AVa"));
    // A text mixing both keeps its characters and their order.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    product.getGlyphPositions(juce::String::fromUTF8("Vorlagen ▾"), glyphs, offsets);
    EXPECT_EQ(glyphs.size(), 10);
    for (int i = 1; i < offsets.size(); ++i)
        EXPECT_GT(offsets[i], offsets[i - 1]);
}

// Buttons, labels and menus get their fonts from the look-and-feel; the text
// they paint must take the same road through the fallback.
TEST(UiFont, WidgetsPaintTheFallbackCharacter)
{
    QuarnLookAndFeel lookAndFeel;
    auto paintButton = [&](const juce::String& text)
    {
        juce::TextButton button(text);
        button.setLookAndFeel(&lookAndFeel);
        button.setBounds(0, 0, 40, 28);
        auto image = lwtest::paintToImage(button);
        button.setLookAndFeel(nullptr);
        return image;
    };
    const auto arrow = paintButton(juce::String::fromUTF8("▾"));
    const auto box = paintButton(juce::String::charToString(0xffff));
    EXPECT_FALSE(samePixels(arrow, box));

    juce::TextButton button("x");
    juce::Label label;
    juce::ComboBox combo;
    const auto missing = juce::String::fromUTF8("▾")[0];
    for (const auto& font : { lookAndFeel.getTextButtonFont(button, 28), lookAndFeel.getLabelFont(label), lookAndFeel.getPopupMenuFont(),
                              lookAndFeel.getComboBoxFont(combo) })
        EXPECT_FALSE(GlyphFallbackTypeface::lacksCharacter(*font.getTypefacePtr(), missing));
}
