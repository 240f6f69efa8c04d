#pragma once

/** Without a window manager, X requests about window frames fail; a test host
    that is not a framework application would die of the default X error handler. */
void installToleratedXErrorHandler();

/** True when a display is there to open windows on. */
bool haveDisplay();
