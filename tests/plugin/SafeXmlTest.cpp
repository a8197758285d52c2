/*
 * Checks the lw::xml reader against what JUCE writes and against broken or oversized input. Each
 * test feeds text, or a framed binary block, to lw::xml::parse or lw::xml::parseBinaryBlock. It
 * then expects either a tree equivalent to the one written or nullptr, never a partial tree. The
 * local parse helper runs the reader with its default Limits. The limits test passes its own
 * Limits to show where size, element count and nesting depth stop a document.
 */
#include "tests/kit/PluginTestKit.h"
#include "plugin/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
std::unique_ptr<juce::XmlElement> parse(const std::string& text)
{
    // Passes the exact byte count, so the reader is bounded by size() rather than by a terminator,
    // and the default Limits apply.
    return lw::xml::parse(text.data(), text.size());
}
} // namespace

TEST(SafeXml, ReadsWhatJuceWrites)
{
    juce::XmlElement root("LITZENWIRR");
    // The value mixes non-ASCII letters, all five XML special characters, a tab and a newline, so
    // JUCE must escape each one and the reader must undo every escape.
    root.setAttribute("text", juce::String::fromUTF8("Grüße <&> \"quoted\" 'single' – tab\there\nline"));
    root.setAttribute("n", 42);
    auto* child = root.createNewChildElement("PATCH");
    child->createNewChildElement("MODULE")->setAttribute("value", 0.1);
    // The reader must take all three layouts: the default with header and indentation, a single
    // line, and text without the declaration.
    for (const auto& format :
         { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat().withoutHeader() })
    {
        const std::string text = root.toString(format).toStdString();
        const auto read = parse(text);
        ASSERT_NE(read, nullptr) << text;
        // With false the attributes must also appear in the order written, so the reader keeps
        // attribute order.
        EXPECT_TRUE(read->isEquivalentTo(&root, false)) << text;
    }
}

TEST(SafeXml, EntitiesCommentsAndDeclaration)
{
    // A byte-order mark, a declaration and comments before and after the root must all be skipped,
    // every entity in a must be decoded, and the empty attribute b must still exist.
    const auto read = parse(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><A a='&#65;&#x42;&amp;&lt;&gt;&quot;&apos;' b=\"\">t&amp;<!--x--><B/></A>\n<!-- end -->\n");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getStringAttribute("a"), "AB&<>\"'");
    EXPECT_TRUE(read->hasAttribute("b"));
    EXPECT_NE(read->getChildByName("B"), nullptr);
}

TEST(SafeXml, MalformedDocumentsAreRefused)
{
    // Each entry must be refused as a whole: unclosed, mismatched or extra roots, trailing text,
    // repeated, unquoted or unseparated attributes, unknown, zero, out-of-range or unterminated
    // entities, bad names and control bytes, an unfinished declaration, DOCTYPE, processing
    // instructions, CDATA and an over-long attribute name.
    const std::string cases[] = {
        "",
        "   ",
        "<A>",
        "<A></B>",
        "</A>",
        "<A/><B/>",
        "<A/>trailing",
        "<A a=\"1\" a=\"2\"/>",
        "<A a=1/>",
        "<A a=\"1\"b=\"2\"/>",
        "<A a=\"<\"/>",
        "<A a=\"&unknown;\"/>",
        "<A a=\"&#0;\"/>",
        "<A a=\"&#xD800;\"/>",
        "<A a=\"&#x110000;\"/>",
        "<A a=\"&#;\"/>",
        "<A a=\"&amp\"/>",
        "<A>&bogus;</A>",
        "<A><!-- unterminated </A>",
        "<1A/>",
        "<A\x01/>",
        "<A>\x7F\x01</A>",
        "<?xml version=\"1.0\"",
        "<!DOCTYPE A><A/>",
        "<A><!DOCTYPE A></A>",
        "<A><?pi?></A>",
        "<A><![CDATA[<B/>]]></A>",
        "<A " + std::string(200, 'a') + "=\"1\"/>",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(parse(text), nullptr) << text;
}

TEST(SafeXml, Utf8Validation)
{
    struct Case
    {
        const char* bytes;
        bool valid;
    } cases[] = {
        { "plain", true },
        { "\xC3\xA4", true },
        { "\xE2\x80\x93", true },
        { "\xF0\x9F\x8E\xB9", true },
        { "\xC3", false },
        { "\xC0\xAF", false },
        { "\xE0\x80\xAF", false },
        { "\xED\xA0\x80", false },
        { "\xF4\x90\x80\x80", false },
        { "\xF8\x88\x80\x80\x80", false },
        { "\x80", false },
        { "\xE2\x28\xA1", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lw::xml::isValidUtf8(c.bytes, std::strlen(c.bytes)), c.valid) << c.bytes;
}

TEST(SafeXml, LimitsOnSizeDepthAndCount)
{
    lw::xml::Limits limits;
    // "<A>" plus 50 spaces plus "</A>" is 57 bytes and fits under 64; with 60 spaces it is 67
    // bytes and is refused.
    limits.maxBytes = 64;
    const std::string small = "<A>" + std::string(50, ' ') + "</A>";
    EXPECT_NE(lw::xml::parse(small.data(), small.size(), limits), nullptr);
    const std::string large = "<A>" + std::string(60, ' ') + "</A>";
    EXPECT_EQ(lw::xml::parse(large.data(), large.size(), limits), nullptr);

    // Resetting to default Limits first keeps the 64-byte cap from carrying over; with maxElements
    // 3, a root with three children is four elements and is refused.
    limits = {};
    limits.maxElements = 3;
    EXPECT_NE(parse("<A><B/><C/></A>"), nullptr);
    const std::string four = "<A><B/><C/><D/></A>";
    EXPECT_EQ(lw::xml::parse(four.data(), four.size(), limits), nullptr);

    // Nesting: the default allows 32 levels.
    EXPECT_NE(parse(lwtest::deeplyNested(32)), nullptr);
    EXPECT_EQ(parse(lwtest::deeplyNested(33)), nullptr);
    // Input far past the depth limit, and a long run of bare '<', must both come back as nullptr.
    EXPECT_EQ(parse(lwtest::deeplyNested(30000)), nullptr);
    EXPECT_EQ(parse(std::string(100000, '<')), nullptr);
}

TEST(SafeXml, BinaryBlockFraming)
{
    juce::XmlElement root("LITZENWIRR");
    root.setAttribute("a", 1);
    juce::MemoryBlock block;
    // copyXmlToBinary frames the text as a four-byte marker, then a four-byte little-endian
    // length, then the text; the checks below alter those header bytes.
    juce::AudioProcessor::copyXmlToBinary(root, block);
    auto read = lw::xml::parseBinaryBlock(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEquivalentTo(&root, false));

    // A stated length beyond the data is cut to the data.
    auto* bytes = static_cast<unsigned char*>(block.getData());
    bytes[4] = 0xFF;
    bytes[5] = 0xFF;
    bytes[6] = 0xFF;
    bytes[7] = 0x7F;
    EXPECT_NE(lw::xml::parseBinaryBlock(block.getData(), static_cast<int>(block.getSize())), nullptr);
    // A wrong marker, a short block and a stated length that cuts the text are refused.
    bytes[0] ^= 1;
    EXPECT_EQ(lw::xml::parseBinaryBlock(block.getData(), static_cast<int>(block.getSize())), nullptr);
    bytes[0] ^= 1;
    // Eight bytes hold only the header and no text.
    EXPECT_EQ(lw::xml::parseBinaryBlock(block.getData(), 8), nullptr);
    EXPECT_EQ(lw::xml::parseBinaryBlock(block.getData(), -1), nullptr);
    EXPECT_EQ(lw::xml::parseBinaryBlock(nullptr, 100), nullptr);
    // A stated length of 10 keeps only the first ten bytes of text, which cannot close the root
    // element.
    bytes[4] = 10;
    bytes[5] = bytes[6] = bytes[7] = 0;
    EXPECT_EQ(lw::xml::parseBinaryBlock(block.getData(), static_cast<int>(block.getSize())), nullptr);
}
