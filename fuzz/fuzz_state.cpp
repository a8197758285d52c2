// Host state blobs into setStateInformation. The first byte picks whether the
// rest is handed over as it is or framed like a saved state first, so the
// fuzzer reaches the document reader without having to guess the framing.
#include "plugin/PluginProcessor.h"

#include <cstddef>
#include <cstdlib>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Torn down by an exit handler registered after JUCE's own statics exist,
    // so it runs before they are destroyed.
    static LitzenwirrProcessor* processor = []
    {
        juce::initialiseJuce_GUI();
        auto* made = new LitzenwirrProcessor();
        std::atexit(
            []
            {
                delete processor;
                juce::shutdownJuce_GUI();
            });
        return made;
    }();
    if (size == 0)
        return 0;
    const bool frame = (data[0] & 1) != 0;
    ++data;
    --size;
    if (frame)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt(static_cast<int>(size));
        out.write(data, size);
        out.writeByte(0);
        out.flush();
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    }
    else
        processor->setStateInformation(data, static_cast<int>(size));

    // Whatever was accepted must save, and the saved state must restore.
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    juce::MemoryBlock again;
    processor->getStateInformation(again);
    if (saved != again)
        __builtin_trap();
    return 0;
}
