#pragma once

// Checks for the programs that run outside the test framework (the hosting
// and screenshot checks): every failed check is printed and counted.
#include <juce_core/juce_core.h>

#include <cstdio>

namespace lwtest
{
inline int consoleFailures = 0;

inline void check(bool ok, const juce::String& what)
{
    if (! ok)
    {
        ++consoleFailures;
        std::fprintf(stderr, "FAILED: %s\n", what.toRawUTF8());
    }
}
} // namespace lwtest
