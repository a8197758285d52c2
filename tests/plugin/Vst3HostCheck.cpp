// Loads the built VST3 bundle through JUCE's own VST3 host, as a DAW would:
// checks the factory's classes, plays notes at several rates and block sizes
// while automating "voices" and "volume", and moves the state between two
// hosted instances.
//
//   vst3_host_check /absolute/path/Litzenwirr.vst3

#include "engine/ModuleSpec.h"
#include "plugin/Templates.h"
#include "tests/kit/ConsoleChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using lwtest::check;

// JUCE's assertions, in this program or in the loaded plug-in's log, count as failures.
class FailOnAssertion : public juce::Logger
{
    // Every message is echoed to stderr, and only those containing JUCE's assertion text add to
    // the shared failure count. main prints that count and turns it into the exit code. main
    // installs this logger before any hosting and removes it before returning.
    void logMessage(const juce::String& message) override
    {
        std::fprintf(stderr, "%s\n", message.toRawUTF8());
        if (message.contains("JUCE Assertion failure"))
            ++lwtest::consoleFailures;
    }
};

// Searches the hosted parameters one by one, by the name the host sees, asking for up to 100
// characters. Returns the first match, or nullptr when no parameter has that name.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName(100) == name)
            return p;
    return nullptr;
}

// True only when every module type in template 1 has a registered spec. main demands audible
// output only then, so a build lacking one of those types is not failed for silence.
bool templateOneRegistered()
{
    for (const auto& m : buildTemplate(1).modules)
        if (lw::findSpec(m.type) == nullptr)
            return false;
    return true;
}

// The factory as the VST3 SDK sees it.
void checkFactory(const juce::File& bundle)
{
    // This is the bundle layout for 64-bit Linux: for Name.vst3 the library is
    // Name.vst3/Contents/x86_64-linux/Name.so.
    const auto so = bundle.getChildFile("Contents/x86_64-linux").getChildFile(bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_LOCAL keeps
    // the plug-in's symbols from resolving references in later loads.
    void* handle = dlopen(so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    check(handle != nullptr, "dlopen " + so.getFullPathName());
    if (handle == nullptr)
        return;
    using Entry = bool (*)(void*);
    using Exit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    // ModuleEntry must succeed before the factory is used, and ModuleExit runs only after every
    // factory reference has been released.
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<Exit>(dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory"));
    check(entry != nullptr && exit != nullptr && getFactory != nullptr, "module entry points");
    // When ModuleEntry returns false, the library is closed without ModuleExit, matching an entry
    // that never completed.
    if (entry == nullptr || exit == nullptr || getFactory == nullptr || ! entry(handle))
    {
        dlclose(handle);
        return;
    }
    // A null factory skips the class checks but still pairs the successful ModuleEntry with
    // ModuleExit.
    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo info;
        factory->getFactoryInfo(&info);
        check(std::strcmp(info.vendor, "Quarnklang") == 0, juce::String("factory vendor ") + juce::String(info.vendor));
        check(info.email[0] == 0, "factory e-mail is empty");
        // Expected are the processor class and the controller class, in the order of the
        // categories array below.
        check(factory->countClasses() == 2, "two classes");

        Steinberg::IPluginFactory2* factory2 = nullptr;
        // queryInterface adds a reference only on success, which the release below balances. On
        // failure factory2 stays nullptr and the class loop does not run.
        factory->queryInterface(Steinberg::IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
        check(factory2 != nullptr, "IPluginFactory2");
        const char* categories[] = { "Audio Module Class", "Component Controller Class" };
        for (int i = 0; factory2 != nullptr && i < 2; ++i)
        {
            Steinberg::PClassInfo2 c;
            factory2->getClassInfo2(i, &c);
            const juce::String which = "class " + juce::String(i) + ": ";
            check(std::strcmp(c.name, "Litzenwirr") == 0, which + juce::String(c.name));
            check(std::strcmp(c.category, categories[i]) == 0, which + juce::String(c.category));
            check(std::strcmp(c.subCategories, "Instrument|Synth") == 0, which + juce::String(c.subCategories));
            check(c.classFlags == 2, which + "flags " + juce::String(c.classFlags));
            check(std::strcmp(c.vendor, "Quarnklang") == 0, which + juce::String(c.vendor));
            check(std::strcmp(c.version, "1.3.0") == 0, which + juce::String(c.version));
            // The SDK that JUCE 7.0.5 carries.
            check(std::strcmp(c.sdkVersion, "VST 3.7.2") == 0, which + juce::String(c.sdkVersion));
            // Printed whether or not the checks passed, so a failing run shows what the factory
            // reported.
            std::printf("%s%s, %s, %s, %s %s, %s\n", which.toRawUTF8(), c.name, c.category, c.subCategories, c.vendor, c.version,
                        c.sdkVersion);
        }
        // Both interface references are released before ModuleExit, and ModuleExit runs before
        // dlclose unmaps the code.
        if (factory2 != nullptr)
            factory2->release();
        factory->release();
    }
    exit();
    dlclose(handle);
}

// Renders `seconds` of a chord that is struck and released, automating voices
// and volume between blocks; every sample must be finite and normal or zero.
double play(juce::AudioPluginInstance& instance, double rate, int blockSize, double seconds, juce::Random& random)
{
    // The second name holds a non-ASCII letter, so it is built from UTF-8 rather than from a
    // narrow literal.
    auto* voices = findParameter(instance, "Stimmen");
    auto* volume = findParameter(instance, juce::String::fromUTF8("Lautstärke"));
    check(voices != nullptr && volume != nullptr, juce::String::fromUTF8("parameters \"Stimmen\" and \"Lautstärke\" are visible"));

    // JUCE processes in place over one buffer that carries both input and output channels, so the
    // buffer needs the larger of the two counts.
    const int channels = std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, blockSize);
    // Example: 0.4 s at 44100 Hz gives 17640 samples and a strike period of 6615 samples.
    const auto total = static_cast<juce::int64>(seconds * rate);
    const auto period = static_cast<juce::int64>(0.15 * rate);
    double energy = 0.0;
    bool bad = false;
    juce::int64 automationCountdown = 0;
    // start advances by whole blocks, so the last block may run past total. At 4096 samples and
    // 44100 Hz, 5 blocks render 20480 samples for a total of 17640.
    for (juce::int64 start = 0; start < total && ! bad; start += blockSize)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = start + i;
            // Each period strikes the chord at its start and releases it half a period later, at
            // sample 3307 of the period at 44100 Hz. The chord is raised by (t / period) % 5
            // semitones, the same offset for its on and off. For example, the third strike has t /
            // period = 2 and plays 50, 54, 57, 61, 64.
            if (t % period == 0)
                for (int note : { 48, 52, 55, 59, 62 })
                    midi.addEvent(juce::MidiMessage::noteOn(1, note + static_cast<int>((t / period) % 5), 0.9f), i);
            if (t % period == period / 2)
                for (int note : { 48, 52, 55, 59, 62 })
                    midi.addEvent(juce::MidiMessage::noteOff(1, note + static_cast<int>((t / period) % 5)), i);
        }
        // The countdown starts at 0, so the first block already sets both parameters. nextInt(8) /
        // 7 gives one of eight evenly spaced values from 0 to 1. The next change comes after 1 to
        // 2048 / blockSize blocks: 1 to 4 blocks at size 512, every block at 4096.
        if (--automationCountdown <= 0 && voices != nullptr && volume != nullptr)
        {
            voices->setValue(static_cast<float>(random.nextInt(8)) / 7.0f);
            volume->setValue(random.nextFloat());
            automationCountdown = 1 + random.nextInt(std::max(1, 2048 / blockSize));
        }
        // Cleared before each call so the instrument's input channels carry silence and stale
        // output cannot be mistaken for new output.
        buffer.clear();
        instance.processBlock(buffer, midi);
        // The break leaves only the current channel. Later channels of that block are still
        // checked, and then bad ends the block loop.
        for (int c = 0; c < instance.getTotalNumOutputChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const float v = buffer.getSample(c, i);
                // Zero classifies as FP_ZERO, not FP_SUBNORMAL, so silence passes while any
                // subnormal sample fails.
                if (! std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL)
                {
                    check(false, "sample " + juce::String(v) + " at " + juce::String(start + i) + ", " + juce::String(rate) + " Hz, block "
                                     + juce::String(blockSize));
                    bad = true;
                    break;
                }
                energy += static_cast<double>(v) * v;
            }
    }
    // Divided by the nominal sample count, clamped to 1 so a render shorter than one sample cannot
    // divide by zero. Samples rendered past total still add to energy.
    return energy / static_cast<double>(std::max<juce::int64>(1, total));
}

std::unique_ptr<juce::AudioPluginInstance> instantiate(juce::VST3PluginFormat& format, const juce::PluginDescription& d, double rate,
                                                       int block)
{
    juce::String error;
    // On failure the instance is null and error holds the format's message, which the check
    // reports.
    auto instance = format.createInstanceFromDescription(d, rate, block, error);
    check(instance != nullptr, "instantiate: " + error);
    if (instance != nullptr)
    {
        // Buses are enabled before prepareToPlay so the instance is prepared with the layout it
        // will process.
        instance->enableAllBuses();
        instance->prepareToPlay(rate, block);
    }
    return instance;
}
} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means a missing argument; exit code 1 means a failed check.
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s /absolute/path/Plugin.vst3\n", argv[0]);
        return 2;
    }
    // Keeps JUCE's message manager alive for all of main, since JUCE's plug-in hosting runs on it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    FailOnAssertion logger;
    // Installed before any plug-in is loaded, so assertions raised during scanning and
    // instantiation are counted too.
    juce::Logger::setCurrentLogger(&logger);
    // A relative argument resolves against the working directory; an absolute one replaces it.
    const juce::File bundle(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));

    {
        // This scope destroys the format and every hosted instance before checkFactory loads and
        // unloads the same library on its own.
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, bundle.getFullPathName());
        // The scan must yield exactly one description. Only an empty result stops the run, since
        // types[0] is read next.
        check(types.size() == 1, "one plug-in type in " + bundle.getFullPathName());
        if (types.isEmpty())
            return 1;
        const auto& d = *types[0];
        std::printf("found %s by %s, version %s, %s, instrument %d\n", d.name.toRawUTF8(), d.manufacturerName.toRawUTF8(),
                    d.version.toRawUTF8(), d.category.toRawUTF8(), d.isInstrument ? 1 : 0);
        check(d.name == "Litzenwirr" && d.manufacturerName == "Quarnklang" && d.version == "1.3.0", "description");
        check(d.isInstrument, "is an instrument");

        const bool shouldSound = templateOneRegistered();
        // A fixed seed repeats the same automation on every run, so a failing rate and block size
        // can be reproduced.
        juce::Random random(7);
        // Three rates by five block sizes give fifteen fresh instances. Sizes 1 and 70 make the
        // plug-in handle blocks that are tiny or not a power of two.
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int block : { 1, 32, 70, 512, 4096 })
            {
                auto instance = instantiate(format, d, rate, block);
                if (instance == nullptr)
                    return 1;
                check(instance->acceptsMidi() && ! instance->producesMidi(), "MIDI in, no MIDI out");
                const double meanSquare = play(*instance, rate, block, 0.4, random);
                std::printf("%6.0f Hz, block %4d: rms %.6f\n", rate, block, std::sqrt(meanSquare));
                // A mean square above 1e-8 is an rms above 1e-4.
                if (shouldSound)
                    check(meanSquare > 1.0e-8, "the start patch sounds at " + juce::String(rate) + " Hz, block " + juce::String(block));
                // Each instance is released before it is destroyed at the end of the iteration, as
                // a host would do.
                instance->releaseResources();
            }

        // State: one instance's blob restores another to the same state.
        auto a = instantiate(format, d, 48000.0, 512);
        // Both instances share rate and block size, so nothing in the state can differ for that
        // reason.
        auto b = instantiate(format, d, 48000.0, 512);
        if (a == nullptr || b == nullptr)
            return 1;
        // These values go through the host notification path, as host automation would.
        findParameter(*a, "Stimmen")->setValueNotifyingHost(3.0f / 7.0f);
        findParameter(*a, juce::String::fromUTF8("Lautstärke"))->setValueNotifyingHost(0.25f);
        findParameter(*a, "Makro 5")->setValueNotifyingHost(0.125f);
        // play re-randomises "Stimmen" and the volume parameter, so afterwards only "Makro 5"
        // keeps its set value. That is why the checks below compare a with b and test only "Makro
        // 5" against a fixed value.
        play(*a, 48000.0, 512, 0.1, random);
        juce::MemoryBlock first, second;
        // Getting the state, setting it on b and getting it again must give identical bytes. That
        // shows serialising is deterministic and restoring loses nothing.
        a->getStateInformation(first);
        b->setStateInformation(first.getData(), static_cast<int>(first.getSize()));
        b->getStateInformation(second);
        check(first.getSize() > 0 && first == second, "state blob survives a round trip byte for byte");
        for (const char* name : { "Stimmen", "Makro 5" })
            check(std::abs(findParameter(*a, name)->getValue() - findParameter(*b, name)->getValue()) < 1.0e-6f,
                  juce::String("restored ") + name);
        // "Makro 5" is untouched by play, so its value must still be the 0.125 set above.
        check(std::abs(findParameter(*b, "Makro 5")->getValue() - 0.125f) < 1.0e-3f, "Makro 5 restored to 0.125");
        // Garbage from a host changes nothing.
        const char garbage[] = "<A><P$<?n?>x";
        // sizeof counts the terminating NUL too. b must reject the data and keep the state it had
        // after the round trip.
        b->setStateInformation(garbage, static_cast<int>(sizeof garbage));
        juce::MemoryBlock third;
        b->getStateInformation(third);
        check(third == second, "a broken state changes nothing");
    }

    // Runs after the hosting scope above has destroyed every hosted instance.
    checkFactory(bundle);
    // Cleared before the local logger is destroyed at the end of main, so JUCE never logs through
    // a dead object.
    juce::Logger::setCurrentLogger(nullptr);
    // printf ignores the extra argument when the chosen format has no conversion.
    std::printf(lwtest::consoleFailures == 0 ? "all hosting checks passed\n" : "%d hosting checks failed\n", lwtest::consoleFailures);
    return lwtest::consoleFailures == 0 ? 0 : 1;
}
