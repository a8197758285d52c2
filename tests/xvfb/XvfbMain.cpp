// Test entry point for the tests that need a display (Xvfb): one JUCE
// initialiser, X errors ignored, JUCE's assertions turned into failures.
#include "XErrorGuard.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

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
    ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    // Connects JUCE to the display, which installs JUCE's own handler; ours goes last.
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();
    FailOnAssertion logger;
    juce::Logger::setCurrentLogger(&logger);
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger(nullptr);
    return result;
}
