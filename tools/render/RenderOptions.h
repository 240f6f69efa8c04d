#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <utility>

namespace velmora::tools
{
/** velmora-render's command line. */
struct RenderOptions
{
    juce::File module;
    juce::File input;          // empty: the demo phrase
    juce::File output;
    juce::File stateIn;
    juce::File stateOut;
    std::vector<std::pair<juce::String, juce::String>> sets; // "Name=value"
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 0.0;
    double demoSeconds = 6.0;
    double warmupSeconds = 2.0; // silent blocks while the plug-in loads its responses, as a host's idle time
    std::optional<juce::int64> seed; // every random generator of the plug-in starts from it
    double hostBypassFrom = -1.0;    // seconds into the render: the host's own bypass is on from here
    double hostBypassTo = -1.0;      // to here
    bool listParameters = false;
    bool showInfo = false;

    /** Parses argv (without the program name); on failure returns nothing and says why. */
    static std::optional<RenderOptions> parse (const juce::StringArray& args, juce::String& error);
    static juce::String usage();
};
} // namespace velmora::tools
