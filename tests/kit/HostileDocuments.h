#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Large documents built to find reading costs that grow faster than the text:
// many attributes on one element, many siblings, many parameters, many
// distinct names, and one huge value. Shared by the load benchmark, the fuzz
// corpus and the reader's tests.
namespace lwtest::hostile
{
// Every document fits in a patch file and, wrapped by asState, in a host state.
constexpr size_t maxDocumentBytes = 4 * 1024 * 1024 - 64;

// <PATCH a0="1" a1="1" …/>
std::string oneElementWithAttributes(size_t count);
// <PATCH> with `count` MODULE children.
std::string siblingModules(size_t count);
// <PATCH> with one MODULE holding `count` PARAM children.
std::string paramsInOneModule(size_t count);
// <PATCH> with `count` empty children.
std::string emptySiblings(size_t count);
// <PATCH> whose children carry `count` different attribute names between them.
std::string distinctAttributeNames(size_t count);
// <PATCH> whose one attribute value makes the document `bytes` long.
std::string longValue(size_t bytes);

// A patch document wrapped as the root of a host state.
std::string asState(const std::string& patchText);

struct Document
{
    std::string name;
    std::string patchText;
};

// Each kind above at the largest count that fits in maxDocumentBytes (and the
// sizes a slow reader first shows at).
std::vector<Document> largeDocuments();
} // namespace lwtest::hostile
