/*
 * Helpers for panel tests: one counts a parent's other visible children, the other asks whether a
 * component itself takes clicks.
 */
#include "gui/PanelTestSupport.h"

int visibleSiblings (juce::Component& parent, const juce::Component& except)
{
    int n = 0;
    for (auto* c : parent.getChildren())
        if (c != &except && c->isVisible())
            ++n;
    return n;
}

bool takesClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}
