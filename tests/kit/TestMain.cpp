// Test entry point: one JUCE initialiser for the whole run, and JUCE's
// assertions turned into failures of the test that triggered them.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
class FailOnAssertion : public juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        if (message.contains("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    FailOnAssertion logger;
    juce::Logger::setCurrentLogger(&logger);
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger(nullptr);
    return result;
}
