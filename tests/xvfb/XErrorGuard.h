#pragma once

// Bare Xvfb answers some of JUCE's requests with errors (BadAtom) that Xlib's
// default handler turns into an exit; these tests only need them ignored.
void ignoreXErrors();
