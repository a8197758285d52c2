/*
 * Reads XML text into a juce::XmlElement tree under fixed limits and refuses everything outside a
 * small subset: elements, attributes, comments, the five named and the numeric character
 * references, a fixed three-byte prefix and an XML declaration. parse first checks the size
 * against limits.maxBytes, the UTF-8 encoding and raw control characters, then runs one Reader
 * over the text; parseBinaryBlock unwraps a processor state block and hands its text to parse. Any
 * failure yields null, never a partial tree.
 */
#include "plugin/SafeXml.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lw::xml
{
namespace
{
constexpr uint32_t binaryMagic = 0x21324356; // juce::AudioProcessor's XML block marker

// ASCII letters, '_' and ':' only; a name starting with a non-ASCII byte is refused.
bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Encodes a code point that readReference has already limited to 1..0x10FFFF outside the
// surrogates; for example 0xE9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
    else
    {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// A single forward pass over the text; elements are built as they close over
// an explicit stack, so no input can make it recurse.
class Reader
{
public:
    // The Reader keeps a reference to the limits, so it must not outlive the Limits passed in.
    Reader(const char* text, size_t size, const Limits& l) : p(text), end(text + size), limits(l) {}

    std::unique_ptr<juce::XmlElement> read()
    {
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        skipSpace();
        // The declaration is skipped unread only when "<?xml" is followed by white space, so a
        // processing instruction such as "<?xml-foo" falls to the refusal below.
        if (startsWith("<?xml") && end - p > 5 && isSpace(static_cast<unsigned char>(p[5])))
            if (! skipPast("?>"))
                return nullptr;
        if (! skipMisc() || p == end || *p != '<')
            return nullptr;

        // Each pass consumes one piece, text, a comment, an end tag or a start tag; the loop ends
        // when the root closes, or straight after a self-closing root.
        do
        {
            if (p == end)
                return nullptr;
            if (*p != '<')
            {
                // Text content carries nothing in these documents: skip it.
                while (p != end && *p != '<')
                {
                    // References in text are checked for form but their decoded value is
                    // discarded.
                    if (*p != '&')
                        ++p;
                    else if (! readReference(nullptr))
                        return nullptr;
                }
                continue;
            }
            if (startsWith("<!--"))
            {
                if (! skipComment())
                    return nullptr;
                continue;
            }
            if (startsWith("</"))
            {
                if (open.empty())
                    return nullptr;
                p += 2;
                const char* nameStart = p;
                if (! readName())
                    return nullptr;
                // An end tag must match the innermost open element exactly, case included.
                if (open.back().element->getTagName() != juce::String::fromUTF8(nameStart, static_cast<int>(p - nameStart)))
                    return nullptr;
                skipSpace();
                if (p == end || *p != '>')
                    return nullptr;
                ++p;
                closeElement();
                continue;
            }
            // Anything else starting with "<!" or "<?" (document types,
            // CDATA, processing instructions) is refused.
            ++p;
            if (p == end || ! isNameStart(static_cast<unsigned char>(*p)))
                return nullptr;
            // Example with maxDepth 3: a start tag met while three elements are open is refused,
            // so nesting stops at three levels.
            if (++elementCount > limits.maxElements || static_cast<int>(open.size()) >= limits.maxDepth)
                return nullptr;
            const char* nameStart = p;
            if (! readName() || ! countName(nameStart))
                return nullptr;
            auto element = std::make_unique<juce::XmlElement>(juce::String::fromUTF8(nameStart, static_cast<int>(p - nameStart)));
            bool selfClosing = false;
            if (! readAttributes(*element, selfClosing))
                return nullptr;
            // The raw pointer stays valid after the move because unlinked owns the element until
            // its parent closes.
            juce::XmlElement* raw = element.get();
            unlinked.push_back(std::move(element));
            // Its children will start at the next index of unlinked.
            if (! selfClosing)
                open.push_back({ raw, unlinked.size() });
        } while (! open.empty());

        // After the root only white space and comments may follow, up to the end of input.
        if (! skipMisc() || p != end || unlinked.size() != 1)
            return nullptr;
        return std::move(unlinked.front());
    }

private:
    struct OpenElement
    {
        juce::XmlElement* element;
        size_t firstChild; // index of its first child in `unlinked`
    };

    const char* p;
    const char* end;
    const Limits& limits;
    size_t elementCount = 0;
    // Elements not yet handed to their parent, in document order; each open
    // element's children follow it. JUCE appends a child by walking the
    // parent's whole list, so children are linked at once when their parent
    // closes, each in constant time.
    std::vector<std::unique_ptr<juce::XmlElement>> unlinked;
    std::vector<OpenElement> open;
    // Views into the input text, valid for the Reader's lifetime; element and attribute names are
    // counted together.
    std::unordered_set<std::string_view> names;

    // Links the closing element's children by prepending from last to first, so their order is
    // kept: with unlinked [A, b1, b2] and firstChild 1, b2 then b1 are prepended, A's children are
    // b1, b2, and unlinked shrinks to [A].
    void closeElement()
    {
        const OpenElement closing = open.back();
        open.pop_back();
        for (size_t i = unlinked.size(); i > closing.firstChild; --i)
            closing.element->prependChildElement(unlinked[i - 1].release());
        unlinked.resize(closing.firstChild);
    }

    // Notes the name that ends at p; false once the document has too many.
    bool countName(const char* nameStart)
    {
        names.insert(std::string_view(nameStart, static_cast<size_t>(p - nameStart)));
        return names.size() <= limits.maxDistinctNames;
    }

    bool startsWith(const char* s) const
    {
        const size_t n = std::strlen(s);
        return static_cast<size_t>(end - p) >= n && std::memcmp(p, s, n) == 0;
    }

    void skipSpace()
    {
        while (p != end && isSpace(static_cast<unsigned char>(*p)))
            ++p;
    }

    // Leaves p just past the marker; false when the marker never appears.
    bool skipPast(const char* marker)
    {
        const size_t n = std::strlen(marker);
        for (; static_cast<size_t>(end - p) >= n; ++p)
            if (std::memcmp(p, marker, n) == 0)
            {
                p += n;
                return true;
            }
        return false;
    }

    bool skipComment()
    {
        // Called only after startsWith("<!--") has matched these four characters.
        p += 4;
        return skipPast("-->");
    }

    // Whitespace and comments, as allowed before and after the root element.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (! startsWith("<!--"))
                return true;
            if (! skipComment())
                return false;
        }
    }

    bool readName()
    {
        const char* start = p;
        if (p == end || ! isNameStart(static_cast<unsigned char>(*p)))
            return false;
        while (p != end && isNameChar(static_cast<unsigned char>(*p)))
            ++p;
        // A name longer than limits.maxNameLength fails after it has been scanned.
        return static_cast<size_t>(p - start) <= limits.maxNameLength;
    }

    // Decodes one "&...;" reference at p into `out` (or just checks it).
    bool readReference(std::string* out)
    {
        // The name between '&' and ';' may be at most 11 characters, since the scan stops 12 bytes
        // past the '&'.
        const char* semicolon = p + 1;
        while (semicolon != end && *semicolon != ';' && semicolon - p < 12)
            ++semicolon;
        if (semicolon == end || *semicolon != ';')
            return false;
        const std::string name(p + 1, semicolon);
        uint32_t cp = 0;
        if (name == "amp")
            cp = '&';
        else if (name == "lt")
            cp = '<';
        else if (name == "gt")
            cp = '>';
        else if (name == "quot")
            cp = '"';
        else if (name == "apos")
            cp = '\'';
        else if (name.size() >= 2 && name[0] == '#')
        {
            // Only a lower-case x marks hex; "&#X41;" fails on the 'X'.
            const bool hex = name[1] == 'x';
            const size_t first = hex ? 2 : 1;
            // "&#x;" has no digits and fails here.
            if (first >= name.size())
                return false;
            for (size_t i = first; i < name.size(); ++i)
            {
                const char c = name[i];
                uint32_t digit = 0;
                if (c >= '0' && c <= '9')
                    digit = static_cast<uint32_t>(c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    digit = static_cast<uint32_t>(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F')
                    digit = static_cast<uint32_t>(c - 'A' + 10);
                else
                    return false;
                cp = cp * (hex ? 16u : 10u) + digit;
                // Checked after every digit, so cp never exceeds 0x10FFFF before the next multiply
                // and cannot wrap; "&#65;" and "&#x41;" both give 65.
                if (cp > 0x10FFFF)
                    return false;
            }
            // NUL and surrogate code points are refused.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
        }
        else
            return false;
        if (out != nullptr)
            appendUtf8(*out, cp);
        p = semicolon + 1;
        return true;
    }

    // Loops until '>' or '/>'; count is the number of attributes read so far.
    bool readAttributes(juce::XmlElement& element, bool& selfClosing)
    {
        for (size_t count = 0;; ++count)
        {
            // Lets the check below require white space before each attribute, including the first
            // one after the tag name.
            const char* before = p;
            skipSpace();
            if (p == end)
                return false;
            if (*p == '>')
            {
                ++p;
                return true;
            }
            if (*p == '/')
            {
                ++p;
                selfClosing = true;
                if (p == end || *p != '>')
                    return false;
                ++p;
                return true;
            }
            if (p == before)
                return false; // attributes are separated by white space
            // The attribute that would exceed limits.maxAttributesPerElement refuses the document
            // rather than being dropped.
            if (count == limits.maxAttributesPerElement)
                return false;
            const char* nameStart = p;
            if (! readName() || ! countName(nameStart))
                return false;
            const auto name = juce::String::fromUTF8(nameStart, static_cast<int>(p - nameStart));
            skipSpace();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            std::string value;
            while (p != end && *p != quote)
            {
                // A raw '<' in a value is not XML.
                if (*p == '<')
                    return false;
                if (*p == '&')
                {
                    if (! readReference(&value))
                        return false;
                    continue;
                }
                value += *p++;
            }
            if (p == end)
                return false;
            ++p;
            // A repeated attribute name refuses the whole document.
            if (element.hasAttribute(name))
                return false;
            element.setAttribute(juce::Identifier(name), juce::String::fromUTF8(value.data(), static_cast<int>(value.size())));
        }
    }
};
} // namespace

// Accepts well-formed UTF-8 only: lead bytes 0xC0, 0xC1 and above 0xF4 fail, as do truncated
// sequences, overlong three- and four-byte forms, surrogates and code points above 0x10FFFF.
bool isValidUtf8(const char* text, size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < size)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF)
        {
            extra = 1;
            cp = c & 0x1Fu;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            extra = 2;
            cp = c & 0x0Fu;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            extra = 3;
            cp = c & 0x07u;
        }
        else
            return false;
        // Fails when fewer than extra bytes remain after the lead byte.
        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parse(const char* text, size_t size, const Limits& limits)
{
    // Null text, empty input or text over limits.maxBytes is refused before any scan.
    if (text == nullptr || size == 0 || size > limits.maxBytes)
        return nullptr;
    if (! isValidUtf8(text, size))
        return nullptr;
    // Raw control characters other than tab and line ends are not XML.
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        // This also refuses NUL bytes, which the UTF-8 check lets through.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return nullptr;
    }
    return Reader(text, size, limits).read();
}

std::unique_ptr<juce::XmlElement> parseBinaryBlock(const void* data, int sizeInBytes, const Limits& limits)
{
    // A block needs an 8-byte header, the marker and a little-endian text length, and at least one
    // text byte.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto readLE = [bytes](int offset)
    {
        return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8)
               | (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
    };
    if (readLE(0) != binaryMagic)
        return nullptr;
    const uint32_t stated = readLE(4);
    // The text runs for the stated length or the bytes present, whichever is shorter: a 20-byte
    // block stating 100 gives 12.
    size_t length = std::min(static_cast<size_t>(sizeInBytes - 8), static_cast<size_t>(stated));
    const char* text = reinterpret_cast<const char*>(bytes + 8);
    // The writer ends the text with a zero byte; the text stops there.
    if (const void* zero = std::memchr(text, 0, length))
        length = static_cast<size_t>(static_cast<const char*>(zero) - text);
    // Size and the other limits are checked again by parse on the trimmed text.
    return parse(text, length, limits);
}
} // namespace lw::xml
