// Times reading the large hostile documents, once as a patch file and once
// as a host state, and prints whether each was accepted.
//
//   load_bench [name-filter]

#include "tests/kit/HostileDocuments.h"
#include "plugin/PatchTree.h"
#include "plugin/PluginProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
// A single timed call with no repeats, so each figure is one wall-clock sample from the steady
// clock.
template <typename Load>
double millisecondsFor(Load&& load)
{
    const auto start = std::chrono::steady_clock::now();
    load();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The text framed like juce::AudioProcessor::copyXmlToBinary.
juce::MemoryBlock stateBlock(const std::string& text)
{
    // Writes the marker, then the text length, then the text and a terminating zero byte, in the
    // layout named above.
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}
} // namespace

int main(int argc, char** argv)
{
    const char* filter = argc > 1 ? argv[1] : "";
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf("%-28s %9s %10s %8s %10s %8s\n", "document", "bytes", "file ms", "file", "state ms", "state");
    for (const auto& doc : lwtest::hostile::largeDocuments())
    {
        // An empty filter matches every name, since strstr finds the empty string at the start.
        if (std::strstr(doc.name.c_str(), filter) == nullptr)
            continue;
        bool fileAccepted = false;
        const double fileMs
            = millisecondsFor([&] { fileAccepted = patchFromFileText(doc.patchText.data(), doc.patchText.size()).has_value(); });

        // A fresh processor for each document, so an earlier load cannot shift the baseline module
        // count.
        LitzenwirrProcessor processor;
        const auto before = processor.engine.snapshot().modules.size();
        const auto block = stateBlock(lwtest::hostile::asState(doc.patchText));
        const double stateMs = millisecondsFor([&] { processor.setStateInformation(block.getData(), static_cast<int>(block.getSize())); });
        // Acceptance is judged by the module count changing, so a state that loads with the same
        // count as before prints as "kept".
        const bool stateChanged = processor.engine.snapshot().modules.size() != before;

        std::printf("%-28s %9zu %10.1f %8s %10.1f %8s\n", doc.name.c_str(), doc.patchText.size(), fileMs, fileAccepted ? "read" : "refused",
                    stateMs, stateChanged ? "loaded" : "kept");
        std::fflush(stdout);
    }
    return 0;
}
