#pragma once

#include "gui/KnobTestSupport.h"
#include "gui/Screenshot.h"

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
