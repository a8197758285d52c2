#include "XErrorGuard.h"

#include <X11/Xlib.h>

namespace
{
int ignore(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void ignoreXErrors()
{
    XSetErrorHandler(ignore);
}
