#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a component's pixels (an area of it, or all of it) as a PNG among the test artefacts. */
void saveScreenshot (juce::Component& c, const juce::String& name, juce::Rectangle<int> area = {});
