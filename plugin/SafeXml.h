#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// A strict reader for the documents this program writes (host state, patch
// files). Text from outside is untrusted, so it never reaches JUCE's own XML
// parser: the reader takes only well-formed UTF-8 of bounded size and nesting,
// with no document type, no processing instruction besides the XML
// declaration, and no CDATA. Anything else yields nullptr.
namespace lw::xml
{
// Reading takes time linear in the text's length: these bounds keep the cost
// of each element and name small (JUCE looks attributes up by walking a list
// and pools names in one sorted array) and refuse an oversized document early.
struct Limits
{
    size_t maxBytes = 4 * 1024 * 1024;
    int maxDepth = 32;
    // A full rack needs about 26,000: 513 modules of the type with the most
    // parameters and inputs, every parameter written and every input cabled.
    size_t maxElements = 32768;
    // Our elements carry at most five attributes.
    size_t maxAttributesPerElement = 16;
    // Each new name enters JUCE's global string pool, whose insertion cost
    // grows with its size; our documents use about twenty.
    size_t maxDistinctNames = 256;
    size_t maxNameLength = 128;
};

std::unique_ptr<juce::XmlElement> parse(const char* text, size_t size, const Limits& limits = {});

// The document inside a block written by juce::AudioProcessor::copyXmlToBinary.
std::unique_ptr<juce::XmlElement> parseBinaryBlock(const void* data, int sizeInBytes, const Limits& limits = {});

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool isValidUtf8(const char* text, size_t size);
} // namespace lw::xml
