/*
 * Tests how a patch travels between PatchData, a juce::ValueTree and file text. samplePatch
 * supplies hard values: floats with no short decimal form, an unregistered type and a type name
 * with non-ASCII letters. fromText wraps patchFromFileText and records a failure when the reader
 * refuses. The tests check lossless round trips, the tree and attribute layout, lenient reading
 * inside a PATCH, saturating whole numbers, leading-number decimals and non-finite values. They
 * also check the root rule, refused documents and the file size cap enforced by loadPatchFile.
 */
#include "tests/kit/PluginTestKit.h"
#include "plugin/PatchTree.h"
#include "plugin/Templates.h"
#include "engine/NumberText.h"

#include <cmath>
#include <limits>

namespace
{
// Each field is chosen to catch a lossy writer: 1e-30 and 1/3 must come back bit for bit, and the
// unregistered type and the type with non-ASCII characters must be kept verbatim. The cables carry
// colours 3 and 12, and module 9 sits at a negative x.
PatchData samplePatch()
{
    PatchData p;
    p.modules.push_back({ 0, "output", 990, 2, {} });
    // 2.6f and 1.0f/3.0f have no short exact decimal form, so a writer that rounds to a few digits
    // would fail the bit-for-bit comparison.
    p.modules.push_back({ 4, "vco", 15, 0, { { "form", 2.6f }, { "fine", -6.0f }, { "tiny", 1.0e-30f }, { "third", 1.0f / 3.0f } } });
    p.modules.push_back({ 9, "no-such-type", -45, 7, { { "x", 0.35f } } });
    p.modules.push_back({ 11, "Grün·Ü – ß", 0, 0, {} });
    p.cables.push_back({ 4, "saw", 0, "l", 3 });
    p.cables.push_back({ 9, "out", 4, "voct", 12 });
    return p;
}

// When the reader refuses, the text is logged and an empty PatchData is returned. The callers'
// size assertions then fail with that context instead of dereferencing an empty optional.
PatchData fromText(const std::string& text)
{
    auto p = patchFromFileText(text.data(), text.size());
    EXPECT_TRUE(p.has_value()) << text;
    return p.value_or(PatchData {});
}
} // namespace

TEST(PatchTree, RoundTripKeepsEveryFieldBitForBit)
{
    const PatchData original = samplePatch();
    // Checks the tree path first, then the file-text path, then templates 1 to 5 through text.
    lwtest::expectSamePatch(patchFromTree(patchToTree(original)), original);

    // Through the file text, as a patch file travels.
    const std::string text = patchToFileText(original).toStdString();
    lwtest::expectSamePatch(fromText(text), original);

    // buildTemplate is called twice per iteration and compared, so it must produce the same patch
    // each time.
    for (int i = 1; i < 6; ++i)
        lwtest::expectSamePatch(fromText(patchToFileText(buildTemplate(i)).toStdString()), buildTemplate(i));
}

TEST(PatchTree, TreeLayout)
{
    // Six children: the four modules in push order, then the two cables.
    const auto tree = patchToTree(samplePatch());
    EXPECT_TRUE(tree.hasType("PATCH"));
    EXPECT_EQ(static_cast<int>(tree.getProperty("version")), 1);
    ASSERT_EQ(tree.getNumChildren(), 6);
    const auto output = tree.getChild(0);
    EXPECT_TRUE(output.hasType("MODULE"));
    EXPECT_EQ(output.getProperty("type").toString(), "output");
    EXPECT_EQ(static_cast<int>(output.getProperty("id")), 0);
    // Index 4 is the first cable because every module is written before any cable.
    const auto cable = tree.getChild(4);
    EXPECT_TRUE(cable.hasType("CABLE"));
    // Property indices 0 and 4 pin the writer's attribute order from "from" through "colour".
    EXPECT_EQ(cable.getPropertyName(0).toString(), "from");
    EXPECT_EQ(cable.getPropertyName(4).toString(), "colour");
    // Child 1 is the vco. Its first PARAM value must be stored as a double, not as a string or an
    // int.
    EXPECT_TRUE(tree.getChild(1).getChild(0).getProperty("value").isDouble());
}

// Version 2 is accepted, and a comment and unknown elements are skipped. "7abc" reads as 7, and
// missing x and row become 0. A PARAM without a value reads as 0, and a missing colour or "blue"
// gives colour 0. Cables naming module 1, which is absent, are still kept.
TEST(PatchTree, ReaderIsLenientInsideAPatch)
{
    const PatchData p = fromText(R"(<?xml version="1.0" encoding="UTF-8"?>
<PATCH version="2">
  <CABLE from="1" fromPort="saw" to="0" toPort="l"/>
  <!-- a comment -->
  <NOTE text="later extension"><MODULE id="99" type="hidden"/></NOTE>
  <MODULE id="7abc" type="vco">
    <PARAM id="form" value="0.35"/>
    <PARAM id="fine"/>
    <OTHER id="x" value="1"/>
  </MODULE>
  <CABLE from="1" fromPort="saw" to="2" toPort="in" colour="blue"/>
</PATCH>)");
    // Only the direct MODULE child counts. The MODULE nested inside NOTE is not picked up, and
    // neither is OTHER as a parameter.
    ASSERT_EQ(p.modules.size(), 1u);
    EXPECT_EQ(p.modules[0].id, 7);
    EXPECT_EQ(p.modules[0].x, 0);
    EXPECT_EQ(p.modules[0].row, 0);
    ASSERT_EQ(p.modules[0].params.size(), 2u);
    EXPECT_TRUE(lwtest::sameFloat(p.modules[0].params[0].value, 0.35f));
    // The PARAM without a value attribute stays in the list with 0.0 rather than being dropped.
    EXPECT_EQ(p.modules[0].params[1].value, 0.0f);
    ASSERT_EQ(p.cables.size(), 2u);
    EXPECT_EQ(p.cables[0].colour, 0);
    EXPECT_EQ(p.cables[1].colour, 0);
    EXPECT_EQ(p.cables[1].toPort, "in");
}

// lw::readLeadingInt skips leading whitespace, takes one optional sign and then digits, and stops
// at the first other character; magnitudes beyond int32 clamp to its limits. "7e5" stops at 'e'
// and gives 7, "--3" has no digit after its one sign and gives 0, and "0.44E999988079071" stops at
// '.' and gives 0.
TEST(PatchTree, WholeNumbersSaturateInsteadOfWrapping)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    } cases[] = {
        { "7abc", 7 },
        { "  -12", -12 },
        { "+5", 5 },
        { "blue", 0 },
        { "", 0 },
        { "2147483647", 2147483647 },
        { "2147483648", std::numeric_limits<int32_t>::max() },
        { "-2147483648", std::numeric_limits<int32_t>::min() },
        { "-99999999999999999999", std::numeric_limits<int32_t>::min() },
        { "99999999999999999999999", std::numeric_limits<int32_t>::max() },
        { "\t\n 42", 42 },
        { "7e5", 7 },
        { "0.44E999988079071", 0 },
        { "--3", 0 },
    };
    // The text is streamed so a failure names the input.
    for (const Case& c : cases)
        EXPECT_EQ(lw::readLeadingInt(c.text), c.expected) << c.text;
}

// Each value sits in a PARAM of an unregistered type, so no default replaces it and the parsed
// float is seen directly. "1.5.3" stops at the second dot, and "5e" and "5e+" drop the incomplete
// exponent. "0x10" reads the 0 and stops at 'x', and "1e-400" underflows to 0. The long
// zero-padded mantissa is brought back to exactly 1e-6f by e70, and the 39-digit integer is read
// as float max.
TEST(PatchTree, DecimalValuesReadTheirLeadingNumber)
{
    struct Case
    {
        const char* text;
        float expected;
    } cases[] = {
        { "0.35", 0.35f },
        { "  0.35\t", 0.35f },
        { "7abc", 7.0f },
        { "5.", 5.0f },
        { ".5", 0.5f },
        { "-.5", -0.5f },
        { "+2", 2.0f },
        { "--2", 0.0f },
        { "1.5.3", 1.5f },
        { "5e", 5.0f },
        { "5e+", 5.0f },
        { "2e3", 2000.0f },
        { "2E-3", 0.002f },
        { "0x10", 0.0f },
        { "blue", 0.0f },
        { ".", 0.0f },
        { "", 0.0f },
        { "1e-400", 0.0f },
        { "0.44E-999988079071", 0.0f },
        { "0.0000000000000000000000000000000000000000000000000000000000000000000000000001e70", 1e-6f },
        { "340282346638528859811704183484516925440", std::numeric_limits<float>::max() },
    };
    for (const Case& c : cases)
    {
        const std::string text
            = std::string(R"(<PATCH><MODULE id="1" type="no-such-type"><PARAM id="a" value=")") + c.text + R"("/></MODULE></PATCH>)";
        const PatchData p = fromText(text);
        ASSERT_EQ(p.modules.size(), 1u);
        // Every case here is finite, so none may be dropped.
        ASSERT_EQ(p.modules[0].params.size(), 1u) << c.text;
        EXPECT_EQ(p.modules[0].params[0].value, c.expected) << c.text;
    }
}

// Each bad value is NaN, an infinity or out of float range: 1e39 exceeds float max, as does the
// 401-digit number. For an unregistered type the entry is removed. For a registered type the first
// parameter takes its spec default.
TEST(PatchTree, NonFiniteParameterValuesTakeTheDefault)
{
    // A 1 followed by 400 zeros, far beyond float range. The string outlives the loop, so its
    // c_str() stays valid there.
    const std::string hugeMantissa = "1" + std::string(400, '0');
    for (const char* bad : { "nan", "inf", "-inf", "1e999", "-1e400", "0.44E999988079071", "-0.44E999988079071", "1e99999999999999999999",
                             " Infinity", "-NaNx", "1e39", hugeMantissa.c_str() })
    {
        const std::string text = std::string(R"(<PATCH><MODULE id="1" type="no-such-type"><PARAM id="a" value=")") + bad
                                 + R"("/><PARAM id="b" value="0.5"/></MODULE></PATCH>)";
        const PatchData p = fromText(text);
        ASSERT_EQ(p.modules.size(), 1u);
        // Without a registered type there is no default to take: the entry goes.
        ASSERT_EQ(p.modules[0].params.size(), 1u) << bad;
        // The finite "b" entry must survive, showing that only the bad entry goes.
        EXPECT_EQ(p.modules[0].params[0].id, "b");
    }
    // With a registered type, the parameter's default.
    for (const lw::ModuleSpec& spec : lw::registry())
    {
        // Types without parameters have nothing to check.
        if (spec.params.empty())
            continue;
        const std::string text
            = R"(<PATCH><MODULE id="1" type=")" + spec.id + R"("><PARAM id=")" + spec.params[0].id + R"(" value="nan"/></MODULE></PATCH>)";
        const PatchData p = fromText(text);
        ASSERT_EQ(p.modules[0].params.size(), 1u);
        EXPECT_EQ(p.modules[0].params[0].value, spec.params[0].defaultValue) << spec.id;
    }
}

// The root is matched as PATCH in any letter case; the lengths 8 and 15 are the exact byte counts.
// A different root refuses the document even when it wraps a PATCH, and so do an empty buffer and
// a null pointer of size 0.
TEST(PatchTree, FileRootMustBePatchInAnyCase)
{
    EXPECT_TRUE(patchFromFileText("<patch/>", 8).has_value());
    EXPECT_TRUE(patchFromFileText("<Patch></Patch>", 15).has_value());
    const std::string foreign = R"(<LITZENWIRR><PATCH/></LITZENWIRR>)";
    EXPECT_FALSE(patchFromFileText(foreign.data(), foreign.size()).has_value());
    EXPECT_FALSE(patchFromFileText("", 0).has_value());
    EXPECT_FALSE(patchFromFileText(nullptr, 0).has_value());
}

// Inputs that crash, hang or leak through JUCE 7.0.5's own parser.
TEST(PatchTree, HostileFilesAreRefused)
{
    // Every case must be refused outright rather than read leniently: DOCTYPE, a processing
    // instruction after the declaration, CDATA, text bytes inside PATCH, and the deep nestings.
    // deeplyNested(33) is refused while deeplyNested(32) below is read, which pins the depth limit
    // between them.
    const std::string cases[] = {
        "<A><P$<?n?>x",
        "<PATCH><MODULE type=\"\xC3\"/></PATCH>",
        "<PATCH><MODULE type=\"\xF0\x9F\"/></PATCH>",
        "<PATCH type=\"\xED\xA0\x80\"/>",
        "<PATCH type=\"\xC0\xAF\"/>",
        "<PATCH>\xFF</PATCH>",
        "<!DOCTYPE PATCH SYSTEM \"/etc/passwd\"><PATCH>&xxe;</PATCH>",
        "<?xml version=\"1.0\"?><?evil x?><PATCH/>",
        "<PATCH><![CDATA[x]]></PATCH>",
        lwtest::deeplyNested(30000),
        lwtest::deeplyNested(33),
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(patchFromFileText(text.data(), text.size()).has_value()) << text.substr(0, 40);
    const std::string nested = lwtest::deeplyNested(32);
    EXPECT_TRUE(patchFromFileText(nested.data(), nested.size()).has_value());
}

TEST(PatchTree, PatchFilesAreReadWithinTheSizeCap)
{
    // Template 1 is written out and must load back unchanged.
    juce::TemporaryFile good(".litzenwirr");
    ASSERT_TRUE(good.getFile().replaceWithText(patchToFileText(buildTemplate(1))));
    const auto loaded = loadPatchFile(good.getFile());
    ASSERT_TRUE(loaded.has_value());
    lwtest::expectSamePatch(*loaded, buildTemplate(1));

    juce::TemporaryFile huge(".litzenwirr");
    std::string big = "<PATCH>";
    // The PATCH tags add 15 bytes to maxPatchFileBytes spaces. The file is over the cap even
    // though it is otherwise an empty patch.
    big.append(maxPatchFileBytes, ' ');
    big += "</PATCH>";
    ASSERT_TRUE(huge.getFile().replaceWithData(big.data(), big.size()));
    EXPECT_FALSE(loadPatchFile(huge.getFile()).has_value());

    juce::TemporaryFile doctype(".litzenwirr");
    ASSERT_TRUE(doctype.getFile().replaceWithText(R"(<!DOCTYPE PATCH SYSTEM "/etc/hostname"><PATCH/>)"));
    // A DOCTYPE is refused through the file path too, not only through patchFromFileText.
    EXPECT_FALSE(loadPatchFile(doctype.getFile()).has_value());

    // A missing file and a directory both yield nullopt rather than a patch.
    EXPECT_FALSE(loadPatchFile(juce::File("/nonexistent/file.litzenwirr")).has_value());
    EXPECT_FALSE(loadPatchFile(juce::File::getSpecialLocation(juce::File::tempDirectory)).has_value());
}

// The writer's attribute order and value kinds, in the tree and in the XML
// text: whole numbers as ints ("15", never "15.0"), parameter values as doubles.
TEST(PatchTree, AttributesInWriterOrderWithTheirKinds)
{
    // One module with one parameter and one cable give the four elements checked below.
    PatchData p;
    p.modules.push_back({ 4, "vco", 15, 2, { { "form", 0.5f } } });
    p.cables.push_back({ 4, "saw", 0, "l", 3 });

    enum Kind
    {
        integer,
        text,
        real
    };
    struct Attribute
    {
        const char* name;
        Kind kind;
        const char* written;
    };
    struct Element
    {
        const char* type;
        std::vector<Attribute> attributes;
    };
    // The order matches the trees and elements arrays: root, module, its parameter, cable.
    const Element expected[] = {
        { "PATCH", { { "version", integer, "1" } } },
        { "MODULE", { { "id", integer, "4" }, { "type", text, "vco" }, { "x", integer, "15" }, { "row", integer, "2" } } },
        { "PARAM", { { "id", text, "form" }, { "value", real, "0.5" } } },
        { "CABLE",
          { { "from", integer, "4" },
            { "fromPort", text, "saw" },
            { "to", integer, "0" },
            { "toPort", text, "l" },
            { "colour", integer, "3" } } },
    };

    const auto root = patchToTree(p);
    // Child 0 is the module and child 1 the cable, because modules are written first.
    const juce::ValueTree trees[] = { root, root.getChild(0), root.getChild(0).getChild(0), root.getChild(1) };
    // JUCE's parser reads the text back so the literal attribute strings can be compared. 0.5 is
    // chosen because it prints exactly as "0.5".
    const auto xml = juce::parseXML(patchToFileText(p));
    ASSERT_NE(xml, nullptr);
    const juce::XmlElement* elements[]
        = { xml.get(), xml->getChildElement(0), xml->getChildElement(0)->getChildElement(0), xml->getChildElement(1) };
    for (size_t e = 0; e < std::size(expected); ++e)
    {
        const Element& want = expected[e];
        SCOPED_TRACE(want.type);
        const juce::ValueTree& tree = trees[e];
        ASSERT_TRUE(tree.hasType(want.type));
        // Comparing the property count shows that no extra attribute is written.
        ASSERT_EQ(tree.getNumProperties(), static_cast<int>(want.attributes.size()));
        ASSERT_NE(elements[e], nullptr);
        ASSERT_EQ(elements[e]->getTagName().toStdString(), want.type);
        ASSERT_EQ(elements[e]->getNumAttributes(), static_cast<int>(want.attributes.size()));
        for (size_t a = 0; a < want.attributes.size(); ++a)
        {
            const Attribute& attribute = want.attributes[a];
            const int i = static_cast<int>(a);
            EXPECT_EQ(tree.getPropertyName(i).toString().toStdString(), attribute.name);
            const juce::var& value = tree.getProperty(attribute.name);
            // Exactly one of isInt, isString and isDouble must hold, matching the expected kind.
            EXPECT_EQ(value.isInt(), attribute.kind == integer) << attribute.name;
            EXPECT_EQ(value.isString(), attribute.kind == text) << attribute.name;
            EXPECT_EQ(value.isDouble(), attribute.kind == real) << attribute.name;
            EXPECT_EQ(elements[e]->getAttributeName(i).toStdString(), attribute.name);
            // Ints are written without a decimal part, so x appears as "15", not "15.0".
            EXPECT_EQ(elements[e]->getAttributeValue(i).toStdString(), attribute.written) << attribute.name;
        }
    }
}
