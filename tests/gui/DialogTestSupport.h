#pragma once

#include "gui/MouseDriver.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The modal component of type T once one shows up, or null after ms. */
template <typename T>
T* waitForModal (int ms = 3000)
{
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (auto* c = dynamic_cast<T*> (juce::Component::getCurrentlyModalComponent()))
            return c;
        pumpMessages (20);
    }
    return nullptr;
}

/** The first descendant of type T (that match accepts), depth first, or null. */
template <typename T>
T* findChild (juce::Component& parent, std::function<bool (T&)> match = {})
{
    for (auto* c : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (c); t != nullptr && (!match || match (*t)))
            return t;
        if (auto* deeper = findChild<T> (*c, match))
            return deeper;
    }
    return nullptr;
}

/** Clicks a dialog's button by its text, with a real pointer on the dialog's own window. */
inline void clickButton (juce::Component& dialog, const juce::String& text)
{
    auto* button =
        findChild<juce::TextButton> (dialog, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
    ASSERT_NE (button, nullptr) << text;
    MouseDriver mouse (*dialog.getTopLevelComponent());
    mouse.click (*button, button->getLocalBounds().getCentre().toFloat());
    pumpMessages (100);
}
