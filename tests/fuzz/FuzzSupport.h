#pragma once

#include <juce_core/juce_core.h>

/** Sets the framework up once and points the settings folder at a scratch folder. */
void initialiseFuzzing();

/** The scratch folder's settings and news files live under this. */
juce::File fuzzScratchFolder();
