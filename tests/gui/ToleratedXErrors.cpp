#include "ToleratedXErrors.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstdio>

namespace
{
int logAndContinue (Display*, XErrorEvent* e)
{
    std::fprintf (stderr, "tolerated X error %d (request %d)\n", (int) e->error_code, (int) e->request_code);
    return 0;
}
} // namespace

void installToleratedXErrorHandler()
{
    XSetErrorHandler (logAndContinue);
}

bool haveDisplay()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != 0;
}
