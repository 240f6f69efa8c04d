#pragma once

#include <juce_core/juce_core.h>

namespace velmora::testing
{
/** Runs the build's asset generator to make the named assets in dir. */
inline bool runGenerator (const juce::File& dir, const juce::StringArray& names)
{
    juce::StringArray args { VELMORA_ASSETS_TOOL, "--out", dir.getFullPathName() };
    args.addArray (names);
    juce::ChildProcess child;
    if (! child.start (args, juce::ChildProcess::wantStdErr))
        return false;
    const auto errors = child.readAllProcessOutput();
    return child.waitForProcessToFinish (120000) && child.getExitCode() == 0;
}

/** A fresh, empty folder under the system's temporary folder. */
inline juce::File scratchFolder (const juce::String& name)
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("velmora-" + name + "-" + juce::String (juce::Time::getCurrentTime().toMilliseconds())
                                  + "-" + juce::String (juce::Random::getSystemRandom().nextInt()));
    dir.createDirectory();
    return dir;
}
} // namespace velmora::testing
