#include "ToleratedXErrors.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace
{
// frame and property requests fail without a window manager: carry on
int ignore (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void installToleratedXErrorHandler()
{
    XSetErrorHandler (ignore);
}

bool haveDisplay()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != 0;
}
