#pragma once

#include "gui/MouseDriver.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The item with this text in any popup menu window shown inside parent (menus of the
    widgets open in their target's parent), or null. */
juce::Component* findMenuItem (juce::Component& parent, const juce::String& text);

/** Number of menu windows open in parent. */
int openMenuWindows (juce::Component& parent);

/** Moves the pointer onto the item, waits for the menu to take clicks (and a submenu to
    open), then clicks it. False when there is no such item. */
bool clickMenuItem (MouseDriver& mouse, juce::Component& parent, const juce::String& text);

/** Rests the pointer on the item until its submenu opens. False when there is no such item. */
bool hoverMenuItem (MouseDriver& mouse, juce::Component& parent, const juce::String& text);

/** Closes every open menu as a click outside would: the menu reports 0. */
void dismissMenus();
