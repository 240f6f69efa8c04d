#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class VelmoraAudioProcessor;

/** Sets the framework up once and points the settings folder at a scratch folder. */
void initialiseFuzzing();

/** The scratch folder's settings and news files live under this. */
juce::File fuzzScratchFolder();

/** Prints what failed and aborts, so that libFuzzer keeps the input. */
void fuzzCheck (bool condition, const char* what);

/** The run's one processor, made with the maker's news switch off (no target reaches the
    network). Its model reload after a load runs only for the inputs giveStateFrom picks. */
VelmoraAudioProcessor& fuzzProcessor();

/** Every parameter, the lock list, the preset path and the editor flag to values drawn from
    the input's bytes: a refused load must keep whatever was there, and the same input
    always meets the same state, so a finding replays on its own. Picks one input in
    sixteen, by its bytes, for the processor's model reload. */
void giveStateFrom (VelmoraAudioProcessor& processor, const uint8_t* data, size_t size);

/** What a load of refused input must leave as it was. */
struct StateSnapshot
{
    std::vector<float> values;
    juce::StringArray locks;
    juce::String lockText, presetPath;
    bool editorVisible = false;

    bool operator== (const StateSnapshot& other) const;
    bool operator!= (const StateSnapshot& other) const { return ! operator== (other); }
};

StateSnapshot snapshotOf (const VelmoraAudioProcessor& processor);

/** Aborts unless every parameter is finite and within 0..1, each switch on or off. */
void checkParametersInRange (const VelmoraAudioProcessor& processor);

/** Aborts unless the host state saved now loads back to the same state and then saves to
    the same bytes. */
void checkHostStateRoundTrip (VelmoraAudioProcessor& processor);
