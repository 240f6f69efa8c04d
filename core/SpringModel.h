#pragma once

#include <juce_core/juce_core.h>

/** One modelled spring unit. The data pointers refer to resources compiled into the
    module: a record never owns them, and copies are cheap (the strings are shared).
    A default-constructed record is what SharedData::getSpringModel gives out of range. */
struct SpringModel
{
    juce::String name;             // also the "Spring Type" item text
    juce::String springCountLabel; // e.g. "3 Springs", shown beside the name
    juce::String description;      // shown in the spring information window
    float emphasisFrequency = 0.0f; // Hz
    float wetGain = 1.0f;           // linear gain of the convolved signal
    const void* impulseResponseData = nullptr; // WAV
    juce::uint64 impulseResponseSize = 0;
    const void* noiseData = nullptr; // FLAC
    juce::uint64 noiseSize = 0;
    const void* pictureData = nullptr; // PNG, 750 x 340
    juce::uint64 pictureSize = 0;
    double displayGain = 1.0;        // waveform view gain
    float shortLength = 0.5f;        // "Short" decay: end as a fraction of the response
    float shortFadeOut = 0.9f;       // fade-out as a fraction of the trimmed response
    float shortFadeOutCurve = 0.7f;  // 0.5 is a linear fade
};
