#pragma once

#include <juce_core/juce_core.h>

/** A finished child process: exit code (or -1 if it crashed or hung) and its output. */
struct ModuleRun
{
    int exitCode = -1;
    juce::String output;

    static ModuleRun run (const juce::StringArray& command, int timeoutMs = 120000);
    /** velmora-render; a run that writes audio is given testSeed unless it names a seed, so
        two renders of the same settings give the same samples. */
    static ModuleRun render (const juce::StringArray& arguments);

    /** The seed of the tests' renders; an in-process reference takes it too. */
    static constexpr int testSeed = 1;

    /** "key<TAB>value" lines, as velmora-render --info prints them. */
    juce::StringPairArray fields() const;
};

/** A scratch file in the test output folder. */
juce::File testOutputFile (const juce::String& name);
