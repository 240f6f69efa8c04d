#include "FuzzSupport.h"

#include <juce_events/juce_events.h>
#include <cstdlib>
#include <unistd.h>

juce::File fuzzScratchFolder()
{
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("velmora-fuzz-" + juce::String ((int) getpid()));
    return folder;
}

void initialiseFuzzing()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fuzzScratchFolder().createDirectory();
    setenv ("HOME", fuzzScratchFolder().getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", fuzzScratchFolder().getChildFile ("share").getFullPathName().toRawUTF8(), 1);
    static juce::ScopedJuceInitialiser_GUI juceInit;
}
