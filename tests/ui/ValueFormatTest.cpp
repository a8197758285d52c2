// Parameter value texts: what every unit prints, and that typed texts read
// back into the value they show.
#include "engine/ModuleSpec.h"
#include "plugin/PluginProcessor.h"
#include "ui/ValueFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A throwaway parameter of one unit over min..max; the unit is taken as a plain int so a row can
// also pass a number that names no unit, as the row with 99 does.
lw::ParamSpec unitSpec(int unit, float min = 0.0f, float max = 1.0f)
{
    return lw::ParamSpec("p", "P", min, max, min, unit);
}

// A choice parameter over the given labels; per the rows below, a value picks its label by
// rounding and clamping (1.6 shows "An", -1 shows "Aus", 7 of three labels shows "Drei").
lw::ParamSpec choiceSpec(std::vector<std::string> choices)
{
    return lw::ParamSpec::choice("c", "C", std::move(choices), 0);
}

// The expected texts hold ÷, ∞, › and ä, so they are read as UTF-8 to compare equal with the
// juce::String that formatValue returns.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// One expectation: formatting `value` under `spec` must give exactly `text`.
struct FormatRow
{
    lw::ParamSpec spec;
    float value;
    const char* text;
};

// Texts that no unit may accept: blanks, words, non-finite numbers, numbers that overflow a float,
// malformed numbers and hex. Three tests below share them.
const char* const unreadable[] = { "", "   ", "abc", "nan", "inf", "-inf", "1e999", "-1e999", "12abc", "1.2.3", "--1", "e5", "0x10" };
} // namespace

TEST(FormatValue, EveryUnitPrintsItsText)
{
    using U = lw::Unit;
    const auto onOff = choiceSpec({ "Aus", "An" });
    const auto three = choiceSpec({ "Eins", "Zwei", "Drei" });
    // Each row is checked on its own; the loop keeps going past a failure, so one run reports
    // every wrong text.
    const FormatRow rows[] = {
        { unitSpec(U::number), 0.5f, "0.50" },
        { unitSpec(U::percent), 0.25f, "25 %" },
        { unitSpec(U::percent, -1.0f), 0.25f, "+25 %" },
        { unitSpec(U::percent, -1.0f), -0.25f, "-25 %" },
        { unitSpec(U::percent, -1.0f), 0.004f, "0 %" },
        { unitSpec(U::hertz), 9.99f, "9.99 Hz" },
        { unitSpec(U::hertz), 10.0f, "10.0 Hz" },
        { unitSpec(U::hertz), 440.0f, "440 Hz" },
        { unitSpec(U::hertz), 1200.0f, "1.20 kHz" },
        { unitSpec(U::hertz), 20000.0f, "20.0 kHz" },
        { unitSpec(U::seconds), 0.005f, "5.0 ms" },
        { unitSpec(U::seconds), 0.25f, "250 ms" },
        { unitSpec(U::seconds), 2.0f, "2.00 s" },
        { unitSpec(U::decibels), 3.0f, "+3.0 dB" },
        { unitSpec(U::decibels), 0.0f, "0.0 dB" },
        { unitSpec(U::decibels), -15.0f, "-15.0 dB" },
        { unitSpec(U::semitones), 7.0f, "+7 HT" },
        { unitSpec(U::semitones), -0.5f, "-0.50 HT" },
        { unitSpec(U::semitones), 0.0f, "0 HT" },
        { unitSpec(U::octaves), 1.0f, "+1 Okt" },
        { unitSpec(U::octaves), -2.0f, "-2 Okt" },
        { unitSpec(U::volts), 6.0f, "+6.00 V" },
        { unitSpec(U::volts), -10.0f, "-10.00 V" },
        { onOff, 1.6f, "An" },
        { onOff, -1.0f, "Aus" },
        { three, 7.0f, "Drei" },
        { unitSpec(U::choice), 1.0f, "" },
        { unitSpec(U::integer), 2.5f, "2" },
        { unitSpec(U::integer), 1.5f, "2" },
        { unitSpec(U::bpm), 120.0f, "120.0 BPM" },
        { unitSpec(U::ratio), 4.0f, "4.0:1" },
        { unitSpec(U::divider), 4.0f, "÷4.0" },
        { unitSpec(U::divider), 16.0f, "÷16" },
        { unitSpec(U::divider), 12.5f, "÷12.5" },
        { unitSpec(U::gain), 1.0f, "+0.0 dB" },
        { unitSpec(U::gain), 0.5f, "-6.0 dB" },
        { unitSpec(U::gain), 1.4f, "+2.9 dB" },
        { unitSpec(U::gain), 0.0f, "-∞ dB" },
        { unitSpec(U::gain), 0.0005f, "-66.0 dB" },
        { unitSpec(U::pan, -1.0f), 0.01f, "Mitte" },
        { unitSpec(U::pan, -1.0f), -0.35f, "L 35" },
        { unitSpec(U::pan, -1.0f), 1.0f, "R 100" },
        { unitSpec(U::waveform, 0.0f, 3.0f), 0.0f, "Sinus" },
        { unitSpec(U::waveform, 0.0f, 3.0f), 0.5f, "Sin›Dre" },
        { unitSpec(U::waveform, 0.0f, 3.0f), 1.03f, "Dreieck" },
        { unitSpec(U::waveform, 0.0f, 3.0f), 2.5f, "Säg›Rec" },
        { unitSpec(U::waveform, 0.0f, 3.0f), 2.98f, "Rechteck" },
        { unitSpec(U::waveform, 0.0f, 3.0f), 3.0f, "Rechteck" },
        { unitSpec(U::cents), 12.4f, "+12 ct" },
        { unitSpec(U::cents), -3.6f, "-4 ct" },
        { unitSpec(U::cents), 0.2f, "0 ct" },
        { unitSpec(U::cents), 0.5f, "+0 ct" },
        { unitSpec(99), 0.5f, "0.50" },
        // A gain just below unity rounds to zero from below: no "+" before the minus.
        { unitSpec(U::gain), 0.9955f, "-0.0 dB" },
        { unitSpec(U::decibels), -0.03f, "-0.0 dB" },
        // Integer texts never show "-0".
        { unitSpec(U::percent), -0.004f, "0 %" },
        { unitSpec(U::percent, -1.0f), -0.004f, "0 %" },
        { unitSpec(U::octaves), -0.3f, "0 Okt" },
        { unitSpec(U::semitones), -0.003f, "0 HT" },
        { unitSpec(U::integer), -0.4f, "0" },
        { unitSpec(U::cents), -0.4f, "0 ct" },
        { unitSpec(U::hertz), 440.4f, "440 Hz" },
        // The centre reaches up to the number 0.02; the float 0.02f lies just below it.
        { unitSpec(U::pan, -1.0f), 0.02f, "Mitte" },
        { unitSpec(U::pan, -1.0f), -0.02f, "Mitte" },
        { unitSpec(U::pan, -1.0f), 0.0201f, "R 2" },
        { unitSpec(U::pan, -1.0f), -0.0201f, "L 2" },
        // Morph positions outside the shapes show the nearest end.
        { unitSpec(U::waveform, 0.0f, 3.0f), -1.5f, "Sinus" },
        { unitSpec(U::waveform, 0.0f, 3.0f), 7.0f, "Rechteck" },
    };
    // The message names unit and value, since the row itself is not printed.
    for (const auto& row : rows)
        EXPECT_EQ(formatValue(row.spec, row.value), utf8(row.text)) << "unit " << row.spec.unit << " value " << row.value;
}

// Zero, negative zero and NaN all get no sign; only a value above zero gets "+".
TEST(FormatValue, SignPrefixOnlyForPositiveValues)
{
    EXPECT_EQ(signPrefix(0.1f), "+");
    EXPECT_EQ(signPrefix(0.0f), "");
    EXPECT_EQ(signPrefix(-0.0f), "");
    EXPECT_EQ(signPrefix(-2.0f), "");
    EXPECT_EQ(signPrefix(std::nanf("")), "");
}

// Each row types `text` into a box and expects `value`. Bare numbers are read in the unit the box
// currently shows, so the same "2" means 2 kHz or 2 Hz depending on `shown`.
TEST(ValueFromText, ReadsTypedTextsInTheirUnits)
{
    using U = lw::Unit;
    // Typed into a box that shows `shown`, the parameter's minimum unless the row names it.
    struct Row
    {
        lw::ParamSpec spec;
        const char* text;
        float value;
        // Defaults from `spec`, which is declared first and so is already set when this
        // initialiser runs; reordering the members would read an unset spec.
        float shown = spec.min;
    };
    const auto onOff = choiceSpec({ "Aus", "An" });
    // Shared by the bare-number rows, whose `shown` values switch the printed unit between ms and
    // s.
    const auto seconds = unitSpec(U::seconds, 0.0f, 10.0f);
    // Shared by the bare-number rows; 1200 and 20000 show kHz, while 440 and 9.99 show Hz.
    const auto hertz = unitSpec(U::hertz, 0.0f, 20000.0f);
    // "-6.0 dB" on a gain reads as 10^(-6/20) = 0.5011872; "0" on a gain is 0 dB, so 1.0. "1,5 s"
    // shows a decimal comma read as a point. With shown 0.01 the box says "10 ms", so "20" is 20
    // ms = 0.02.
    const Row rows[] = {
        { unitSpec(U::seconds, 0.0f, 10.0f), "300 ms", 0.3f },
        { unitSpec(U::seconds, 0.0f, 10.0f), "300ms", 0.3f },
        { unitSpec(U::seconds, 0.0f, 10.0f), "2.00 s", 2.0f },
        { unitSpec(U::seconds, 0.0f, 10.0f), "1,5 s", 1.5f },
        { unitSpec(U::hertz, 0.0f, 20000.0f), "1.20 kHz", 1200.0f },
        { unitSpec(U::hertz, 0.0f, 20000.0f), "440 hz", 440.0f },
        { unitSpec(U::hertz, 0.0f, 20000.0f), " 440 ", 440.0f },
        { unitSpec(U::decibels, -60.0f, 12.0f), "-15.0 dB", -15.0f },
        { unitSpec(U::decibels, -60.0f, 12.0f), "+3", 3.0f },
        { unitSpec(U::gain, 0.0f, 2.0f), "-6.0 dB", 0.5011872f },
        { unitSpec(U::gain, 0.0f, 2.0f), "-∞ dB", 0.0f },
        { unitSpec(U::gain, 0.0f, 2.0f), "-∞", 0.0f },
        { unitSpec(U::gain, 0.0f, 2.0f), "0", 1.0f },
        { unitSpec(U::pan, -1.0f), "L 35", -0.35f },
        { unitSpec(U::pan, -1.0f), "R 20", 0.2f },
        // Reads back as 0.02f, which shows "Mitte" since 0.02f is below the number 0.02.
        { unitSpec(U::pan, -1.0f), "R 2", 0.02f },
        { unitSpec(U::pan, -1.0f), "Mitte", 0.0f },
        { unitSpec(U::pan, -1.0f), "-50", -0.5f },
        { unitSpec(U::divider, 1.0f, 32.0f), "÷4.0", 4.0f },
        { unitSpec(U::divider, 1.0f, 32.0f), "16", 16.0f },
        { unitSpec(U::semitones, -24.0f, 24.0f), "+7 HT", 7.0f },
        { unitSpec(U::octaves, -3.0f, 3.0f), "-2 Okt", -2.0f },
        { unitSpec(U::volts, -10.0f, 10.0f), "+6.00 V", 6.0f },
        { unitSpec(U::cents, -100.0f, 100.0f), "-4 ct", -4.0f },
        { unitSpec(U::bpm, 20.0f, 300.0f), "120.0 BPM", 120.0f },
        { unitSpec(U::ratio, 1.0f, 20.0f), "4.0:1", 4.0f },
        { unitSpec(U::percent), "60 %", 0.6f },
        { unitSpec(U::percent), "60", 0.6f },
        { unitSpec(U::percent, -1.0f), "+25 %", 0.25f },
        { unitSpec(U::integer, 0.0f, 16.0f), "7", 7.0f },
        { unitSpec(U::number, 0.0f, 1.0f), "1e-1", 0.1f },
        { onOff, "An", 1.0f },
        { onOff, "aus", 0.0f },
        { onOff, "1", 1.0f },
        { unitSpec(U::waveform, 0.0f, 3.0f), "Säge", 2.0f },
        { unitSpec(U::waveform, 0.0f, 3.0f), "Sin›Dre", 0.5f },
        { unitSpec(U::waveform, 0.0f, 3.0f), "1.25", 1.25f },
        // Out of range: the nearest end.
        { unitSpec(U::seconds, 0.0f, 10.0f), "99 s", 10.0f },
        { unitSpec(U::pan, -1.0f), "L 500", -1.0f },
        // A bare number counts in the unit the box shows at that moment; a typed unit still wins.
        { seconds, "20", 0.02f, 0.01f },     // "10 ms"
        { seconds, "2,5", 0.0025f, 0.005f }, // "5.0 ms"
        { seconds, "300", 0.3f, 0.25f },     // "250 ms"
        { seconds, "0.25", 0.25f, 2.0f },    // "2.00 s"
        { seconds, "2 s", 2.0f, 0.01f },
        { seconds, "300 ms", 0.3f, 2.0f },
        { seconds, "20000", 10.0f, 0.01f }, // 20 s, limited to the range
        { hertz, "2", 2000.0f, 1200.0f },   // "1.20 kHz"
        { hertz, "0.5", 500.0f, 20000.0f }, // "20.0 kHz"
        { hertz, "2", 2.0f, 440.0f },       // "440 Hz"
        { hertz, "12", 12.0f, 9.99f },      // "9.99 Hz"
        { hertz, "300 Hz", 300.0f, 1200.0f },
        { hertz, "2 kHz", 2000.0f, 440.0f },
        { unitSpec(U::percent), "60", 0.6f, 0.25f },
        { unitSpec(U::percent, -1.0f), "-50", -0.5f, -0.25f },
        { unitSpec(U::decibels, -60.0f, 12.0f), "-6", -6.0f, 3.0f },
        { unitSpec(U::gain, 0.0f, 2.0f), "-6", 0.5011872f, 0.0f }, // "-∞ dB"
        { unitSpec(U::gain, 0.0f, 2.0f), "0", 1.0f, 0.5f },
        { unitSpec(U::cents, -100.0f, 100.0f), "-4", -4.0f, 12.0f },
        { unitSpec(U::semitones, -24.0f, 24.0f), "7", 7.0f, -0.5f },
        { unitSpec(U::volts, -10.0f, 10.0f), "-2.5", -2.5f, 6.0f },
        { unitSpec(U::bpm, 20.0f, 300.0f), "90", 90.0f, 120.0f },
        { unitSpec(U::pan, -1.0f), "20", 0.2f, -0.35f }, // "L 35"
    };
    for (const auto& row : rows)
    {
        // Pairs what the box showed with what was typed, so a failure says which state of the box
        // misread the text.
        const auto where = formatValue(row.spec, row.shown) + " \"" + utf8(row.text) + "\"";
        const auto value = valueFromText(row.spec, utf8(row.text), row.shown);
        // ASSERT returns from the test here, so the next line never dereferences an empty
        // optional.
        ASSERT_TRUE(value.has_value()) << where;
        EXPECT_NEAR(*value, row.value, 1e-6f) << where;
    }
}

// Each unit number from 0 up to cents must refuse both the shared unreadable texts and texts that
// mix units or drop their number.
TEST(ValueFromText, RefusesTextItCannotReadInEveryUnit)
{
    // Unit words without a number, two units at once, a pan side with a sign or none, "Mitte" with
    // a number, and morph pairs that are not neighbours.
    const char* const misfits[] = { "300 Hz ms", "L", "R -5", "Mitte 3", "÷", "dB", "-∞ ms", "Sinus›Dreieck", "Sin›Rec", "ms" };
    for (int unit = 0; unit <= lw::Unit::cents; ++unit)
    {
        auto spec = unitSpec(unit, -100.0f, 100.0f);
        // A choice spec gets labels, so the misfits are tested against real words it could match.
        if (unit == lw::Unit::choice)
            spec.choices = { "Aus", "An" };
        for (const char* text : unreadable)
            EXPECT_FALSE(valueFromText(spec, utf8(text), spec.min).has_value()) << "unit " << unit << " \"" << text << "\"";
        for (const char* text : misfits)
            EXPECT_FALSE(valueFromText(spec, utf8(text), spec.min).has_value()) << "unit " << unit << " \"" << text << "\"";
    }
    // A gain so loud its value overflows is not a value.
    EXPECT_FALSE(valueFromText(unitSpec(lw::Unit::gain, 0.0f, 2.0f), "1e30 dB", 1.0f).has_value());
}

namespace
{
// How far a value may be from the one its text was printed from: half a step
// of the text's last digit, in the parameter's own scale.
double displayTolerance(const lw::ParamSpec& spec, const juce::String& text)
{
    // The first run of digits and points in the text, e.g. "1.20" from "1.20 kHz". The sign and
    // unit are ignored, since only the count of decimals matters.
    const auto number = text.substring(text.indexOfAnyOf("0123456789")).initialSectionContainingOnly("0123456789.");
    // Digits after the point: "1.20" gives 2, "440" gives 0.
    const int decimals = number.containsChar('.') ? number.length() - 1 - number.indexOfChar('.') : 0;
    double scale = 1.0;
    // Percent and pan print the value times 100, so one printed step is 0.01 of the value. For "L
    // 35" the bound is 0.5·1·0.01 = 0.005.
    if (spec.unit == lw::Unit::percent || spec.unit == lw::Unit::pan)
        scale = 0.01;
    else if (text.endsWith(" ms"))
        scale = 0.001;
    else if (text.endsWith(" kHz"))
        scale = 1000.0;
    // Half a step of the last digit in the value's scale: "1.20 kHz" allows 0.5·0.01·1000 = 5 Hz.
    // The slight widening lets a value exactly half a step away still pass after float rounding.
    return 0.5 * std::pow(10.0, -decimals) * scale * (1.0 + 1e-5) + 1e-7;
}
} // namespace

// Every parameter of every module type: the text of a value reads back to
// that value within what the text shows.
TEST(ValueFromText, EveryRegisteredParameterReadsItsOwnText)
{
    // Counts round trips, so the final check fails if the registry yields almost nothing to test.
    int checked = 0;
    for (const auto& module : lw::registry())
        for (const auto& spec : module.params)
        {
            // Both ends, the default and four points inside the range; the centre is added only
            // when it lies strictly inside.
            std::vector<float> values = { spec.min, spec.max, spec.defaultValue };
            for (float f : { 0.1f, 0.37f, 0.5f, 0.83f })
                values.push_back(spec.min + f * (spec.max - spec.min));
            if (spec.centre > spec.min && spec.centre < spec.max)
                values.push_back(spec.centre);
            for (float v : values)
            {
                const auto text = formatValue(spec, v);
                const auto where = module.id + "." + spec.id + " " + std::to_string(v) + " \"" + text.toStdString() + "\"";
                const auto read = valueFromText(spec, text, v);
                ASSERT_TRUE(read.has_value()) << where;
                ++checked;
                // For these the text spans a range that the half-digit rule does not describe:
                // gain is logarithmic, choices and morphs round, and "Mitte" covers ±0.02. So the
                // check is that the read value prints the same text.
                if (spec.unit == lw::Unit::choice || spec.unit == lw::Unit::waveform || spec.unit == lw::Unit::gain || text == "Mitte")
                {
                    EXPECT_EQ(formatValue(spec, *read), text) << where;
                    continue;
                }
                EXPECT_NEAR(*read, v, displayTolerance(spec, text)) << where;
            }
            // Read while the box shows the default, as a fresh value box would.
            for (const char* text : unreadable)
                EXPECT_FALSE(valueFromText(spec, utf8(text), spec.defaultValue).has_value())
                    << module.id << "." << spec.id << " \"" << text << "\"";
        }
    // More than 1000 round trips, so an empty or shrunken registry cannot pass unnoticed.
    EXPECT_GT(checked, 1000);
}

// The host parameters read their own texts; text they cannot read leaves them
// where they are, also through the slider attachment a value box uses.
TEST(ValueFromText, VolumeAndMacroParametersReadTheirTexts)
{
    LitzenwirrProcessor processor;
    // Typed while the parameter shows `shown`: a bare number counts in that unit.
    struct Row
    {
        const char* id;
        float shown;
        const char* text;
        float value;
    };
    // "-99 dB" reads as -36, the bottom of the volume range. "25" with the macro showing 5 % is a
    // bare percent, so 0.25.
    const Row rows[] = {
        { "volume", 0.0f, "-6.0 dB", -6.0f }, { "volume", -20.0f, "-6", -6.0f }, { "volume", 0.0f, "+3.5 dB", 3.5f },
        { "volume", 0.0f, "-99 dB", -36.0f }, { "makro1", 0.5f, "60 %", 0.6f },  { "makro1", 0.05f, "25", 0.25f },
        { "makro8", 0.5f, "100 %", 1.0f },    { "makro8", 0.5f, "0 %", 0.0f },
    };
    for (const auto& row : rows)
    {
        juce::RangedAudioParameter* param = processor.apvts.getParameter(row.id);
        ASSERT_NE(param, nullptr) << row.id;
        // Set first, because a bare number is read in the unit that the parameter currently shows.
        param->setValueNotifyingHost(param->convertTo0to1(row.shown));
        // getValueForText answers in 0..1; convertFrom0to1 maps it back to dB or to the macro's
        // own scale.
        EXPECT_NEAR(param->convertFrom0to1(param->getValueForText(utf8(row.text))), row.value, 1e-4f) << row.id << " " << row.text;
        // What the parameter prints it reads back.
        const auto shown = param->getText(param->convertTo0to1(row.value), 0);
        // Looser than the line above, since getText rounds to its printed digits.
        EXPECT_NEAR(param->convertFrom0to1(param->getValueForText(shown)), row.value, 0.01f) << row.id << " " << shown;
    }

    for (const char* id : { "volume", "makro1", "makro5" })
    {
        auto* param = processor.apvts.getParameter(id);
        // A normalised value, so `before` is something other than an end of the range.
        param->setValueNotifyingHost(0.3f);
        const float before = param->getValue();
        juce::Slider slider;
        // Ties the slider to the parameter, so the slider's text reading goes through the
        // parameter as in a value box.
        juce::SliderParameterAttachment attachment(*param, slider);
        for (const char* text : unreadable)
        {
            // Unreadable text returns the parameter's current normalised value rather than some
            // default.
            EXPECT_EQ(param->getValueForText(utf8(text)), before) << id << " \"" << text << "\"";
            EXPECT_DOUBLE_EQ(slider.getValueFromText(utf8(text)), slider.getValue()) << id << " \"" << text << "\"";
        }
        // Reading the texts moved neither the parameter nor, through the attachment, the slider.
        EXPECT_EQ(param->getValue(), before);
    }
}

namespace
{
// Sets the process's number locale to German, as Linux hosts do for a German
// user, and restores the one before.
class GermanNumberLocale
{
public:
    // The current name is copied into a string before switching, because the pointer setlocale
    // returns may be overwritten by the next call. `active` stays false when the German locale is
    // not installed.
    GermanNumberLocale() : before(std::setlocale(LC_NUMERIC, nullptr)) { active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr; }

    // Restores the saved locale even when an ASSERT leaves the test early.
    ~GermanNumberLocale() { std::setlocale(LC_NUMERIC, before.c_str()); }

    bool active = false;

private:
    std::string before;
};

// One value's text and read-back, taken under the C locale for comparison under German.
struct ShownValue
{
    const lw::ParamSpec* spec;
    float value;
    juce::String text;
    std::optional<float> readBack;
};
} // namespace

// Under a locale with a decimal comma every text is the same as in the C
// locale, and typed texts with a point still read as points.
TEST(ValueText, IgnoresTheProcessNumberLocale)
{
    // Every text is gathered before the locale changes, so the later comparison has a C-locale
    // reference.
    std::vector<ShownValue> shown;
    for (const auto& module : lw::registry())
        for (const auto& spec : module.params)
            for (float f : { 0.0f, 0.013f, 0.37f, 0.5f, 1.0f })
            {
                // 0.013 adds a small value near the bottom, where the number of printed decimals
                // often changes.
                const float v = spec.min + f * (spec.max - spec.min);
                const auto text = formatValue(spec, v);
                shown.push_back({ &spec, v, text, valueFromText(spec, text, v) });
            }
    // The host parameters format through their own path, so their texts are taken before the
    // switch too.
    LitzenwirrProcessor processor;
    auto* volume = processor.apvts.getParameter("volume");
    auto* macro = processor.apvts.getParameter("makro1");
    const auto volumeText = volume->getText(volume->convertTo0to1(-6.5f), 0);
    const auto macroText = macro->getText(macro->convertTo0to1(0.25f), 0);

    GermanNumberLocale german;
    // Fails rather than skips, since a missing locale would make every check below pass without
    // testing anything.
    ASSERT_TRUE(german.active) << "the locale de_DE.UTF-8 is missing; scripts/setup.sh generates it";
    // Proves the C library now writes a comma, so any printf-style formatting in the code under
    // test would show it.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    for (const auto& s : shown)
    {
        // The same text as in the C locale, and the same read-back value or the same refusal.
        EXPECT_EQ(formatValue(*s.spec, s.value), s.text) << s.spec->id << " " << s.value;
        EXPECT_EQ(valueFromText(*s.spec, s.text, s.value), s.readBack) << s.spec->id << " \"" << s.text << "\"";
    }
    const auto seconds = unitSpec(lw::Unit::seconds, 0.0f, 10.0f);
    EXPECT_EQ(formatValue(unitSpec(lw::Unit::hertz), 9.99f), utf8("9.99 Hz"));
    EXPECT_EQ(formatValue(unitSpec(lw::Unit::divider, 1.0f, 32.0f), 12.5f), utf8("÷12.5"));
    // Under German numbers, "2.5 s" and "2,5 s" typed at a box showing 10 ms both read as 2.5 s.
    EXPECT_EQ(valueFromText(seconds, "2.5 s", 0.01f), 2.5f);
    EXPECT_EQ(valueFromText(seconds, "2,5 s", 0.01f), 2.5f);

    EXPECT_EQ(volume->getText(volume->convertTo0to1(-6.5f), 0), volumeText);
    // A point, not a comma, even though the process locale would use a comma.
    EXPECT_EQ(volumeText, utf8("-6.5 dB"));
    EXPECT_NEAR(volume->convertFrom0to1(volume->getValueForText("-6.5 dB")), -6.5f, 1e-4f);
    EXPECT_EQ(macro->getText(macro->convertTo0to1(0.25f), 0), macroText);
    // The host macro reads a point-decimal percent as 0.605, not as 60 or 605.
    EXPECT_NEAR(macro->convertFrom0to1(macro->getValueForText("60.5 %")), 0.605f, 1e-4f);
}
