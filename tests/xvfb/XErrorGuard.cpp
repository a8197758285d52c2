// Bare Xvfb answers some of JUCE's requests with errors (BadAtom) that Xlib's
// default handler turns into an exit; these tests only need them ignored. The
// handler goes in once JUCE has connected to the display and set its own.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

extern "C"
{
    // Declared here rather than through Xlib.h, whose macros clash with JUCE names.
    typedef int (*XErrorHandlerFn)(void*, void*);
    XErrorHandlerFn XSetErrorHandler(XErrorHandlerFn);
}

namespace
{
int ignoreXError(void*, void*)
{
    return 0;
}

class IgnoreXErrors : public ::testing::Environment
{
    void SetUp() override
    {
        juce::Desktop::getInstance().getDisplays();
        XSetErrorHandler(ignoreXError);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new IgnoreXErrors);
} // namespace
