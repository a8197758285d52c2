/*
 * Builds large XML patch texts of several shapes, each from a single count, to drive the reader
 * with many attributes, siblings, parameters, distinct names or one huge value. largeDocuments
 * puts each shape at fixed counts and, through a bisection that rebuilds the document at each
 * probe, at the largest count whose text still fits the byte budget left after the host-state
 * wrapper.
 */
#include "tests/kit/HostileDocuments.h"

#include <functional>

namespace lwtest::hostile
{
namespace
{
// Short, distinct attribute names: a0 … a9, aa … and so on in base 36.
std::string shortName(size_t index)
{
    // Index 0 gives "a0", 36 gives "a10": the digits of the index in base 36, behind a leading
    // "a".
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name;
    // A do-while, so index 0 still produces one digit.
    do
    {
        name.insert(name.begin(), digits[index % 36]);
        index /= 36;
    } while (index != 0);
    return "a" + name;
}

// The largest count in [1, limit] whose document fits in `budget` bytes,
// found by bisection.
size_t largestFitting(const std::function<std::string(size_t)>& make, size_t budget, size_t limit)
{
    // low starts at 1 and is returned as it stands when no larger count fits, so the result is
    // never below 1.
    size_t low = 1;
    size_t high = limit;
    while (low < high)
    {
        // mid rounds up so that setting low = mid always moves it: with low 4 and high 5, mid is
        // 5, whereas rounding down would give 4 and loop forever.
        const size_t mid = low + (high - low + 1) / 2;
        // The whole document is built at each probe, about log2(limit) builds: 20 for a limit of 1
        // << 20.
        if (make(mid).size() <= budget)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}
} // namespace

std::string oneElementWithAttributes(size_t count)
{
    std::string s = "<PATCH";
    for (size_t i = 0; i < count; ++i)
        s += " " + shortName(i) + "=\"1\"";
    return s + "/>";
}

std::string siblingModules(size_t count)
{
    std::string s = "<PATCH version=\"1\">";
    for (size_t i = 0; i < count; ++i)
        s += "<MODULE id=\"" + std::to_string(i + 1) + "\" type=\"vco\"/>";
    return s + "</PATCH>";
}

std::string paramsInOneModule(size_t count)
{
    std::string s = "<PATCH version=\"1\"><MODULE id=\"1\" type=\"vco\" x=\"0\" row=\"0\">";
    // Every PARAM has the same id, so the reader sees one parameter repeated count times.
    for (size_t i = 0; i < count; ++i)
        s += "<PARAM id=\"tune\" value=\"0\"/>";
    return s + "</MODULE></PATCH>";
}

std::string emptySiblings(size_t count)
{
    std::string s = "<PATCH>";
    for (size_t i = 0; i < count; ++i)
        s += "<A/>";
    return s + "</PATCH>";
}

std::string distinctAttributeNames(size_t count)
{
    constexpr size_t perElement = 8;
    std::string s = "<PATCH>";
    // Names are spread eight to an element: a count of 20 gives three elements carrying 8, 8 and 4
    // attributes.
    for (size_t i = 0; i < count; i += perElement)
    {
        s += "<A";
        for (size_t k = i; k < count && k < i + perElement; ++k)
            s += " " + shortName(k) + "=\"\"";
        s += "/>";
    }
    return s + "</PATCH>";
}

std::string longValue(size_t bytes)
{
    const std::string head = "<PATCH a=\"";
    const std::string tail = "\"/>";
    // The fixed frame is 13 bytes; a request smaller than that leaves fill at 0 and a 13-byte
    // document.
    const size_t fill = bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0;
    return head + std::string(fill, 'x') + tail;
}

std::string asState(const std::string& patchText)
{
    return "<LITZENWIRR>" + patchText + "</LITZENWIRR>";
}

std::vector<Document> largeDocuments()
{
    using Maker = std::function<std::string(size_t)>;
    // Leave room for the state's root element around each patch.
    const size_t budget = maxDocumentBytes - asState("").size();
    std::vector<Document> docs;
    auto add = [&docs](const std::string& kind, const Maker& make, size_t count) {
        docs.push_back({ kind + "-" + std::to_string(count), make(count) });
    };
    auto addLargest
        = [&](const std::string& kind, const Maker& make, size_t limit) { add(kind, make, largestFitting(make, budget, limit)); };
    // Fixed counts sit next to each largest one, so a slowdown already shows at these moderate
    // sizes.
    add("attributes", oneElementWithAttributes, 50000);
    addLargest("attributes", oneElementWithAttributes, 1u << 20);
    add("modules", siblingModules, 100000);
    addLargest("modules", siblingModules, 1u << 20);
    add("params", paramsInOneModule, 120000);
    addLargest("params", paramsInOneModule, 1u << 20);
    add("empty-elements", emptySiblings, 200001);
    addLargest("empty-elements", emptySiblings, 1u << 21);
    addLargest("distinct-names", distinctAttributeNames, 1u << 20);
    // The value fills the document to exactly the budget, so once wrapped by asState it is exactly
    // maxDocumentBytes long.
    add("long-value", longValue, budget);
    return docs;
}
} // namespace lwtest::hostile
