#pragma once

#include "gui/KnobTestSupport.h"

/** Keeps a component's pixels as a PNG among the test artefacts. */
void saveScreenshot (juce::Component& c, const juce::String& name, juce::Rectangle<int> area = {});

/** Counts change messages. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};

/** Components other than `except` that the parent shows (the animator's fading copies). */
int visibleSiblings (juce::Component& parent, const juce::Component& except);

/** Whether clicks on the component itself stop there. */
bool takesClicks (const juce::Component& c);
