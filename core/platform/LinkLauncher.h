#pragma once

#include <juce_core/juce_core.h>

namespace kestrel
{
/** Opens the editor's web links in the user's browser. Only https addresses from the fixed
    list below are opened, and xdg-open is started with an argument vector: the framework's
    own browser launch on Linux builds a shell command line. */
class LinkLauncher
{
public:
    /** Every address the editor may open. */
    static const juce::StringArray& allowedLinks();

    static bool isAllowed (const juce::String& url);

    /** Starts xdg-open (found on PATH) with the address; false when the address is refused or
        the launcher could not be started. Returns at once: the browser runs on its own. */
    static bool open (const juce::String& url);
};
} // namespace kestrel
