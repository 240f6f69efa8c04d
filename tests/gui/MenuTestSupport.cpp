/*
 * Finds, hovers, clicks and closes popup menus for GUI tests. Menus are recognised by
 * accessibility role among the direct children of a given parent, so they must be shown inside
 * that component. Hovering and clicking move the system pointer and the simulated mouse together,
 * then pump messages so the menu can react.
 */
#include "gui/MenuTestSupport.h"

namespace
{
bool isMenuWindow (juce::Component& c)
{
    if (auto* handler = c.getAccessibilityHandler())
        return handler->getRole() == juce::AccessibilityRole::popupMenu;
    return false;
}
/** Menus also poll the system pointer: it must stand where the events say the mouse is. */
void warpPointerTo (juce::Component& c, juce::Point<float> local)
{
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (c.localPointToGlobal (local));
}
} // namespace

// Matches the exact accessible title and returns the first hit, or null. Items of a submenu are
// found only once its window is visible.
juce::Component* findMenuItem (juce::Component& parent, const juce::String& text)
{
    for (auto* window : parent.getChildren())
    {
        if (! window->isVisible() || ! isMenuWindow (*window))
            continue;
        for (auto* item : window->getChildren())
            if (auto* handler = item->getAccessibilityHandler())
                if (handler->getTitle() == text)
                    return item;
    }
    return nullptr;
}

// An open submenu counts as well, so a menu with one submenu showing gives 2.
int openMenuWindows (juce::Component& parent)
{
    int n = 0;
    for (auto* window : parent.getChildren())
        if (window->isVisible() && isMenuWindow (*window))
            ++n;
    return n;
}

bool clickMenuItem (MouseDriver& mouse, juce::Component& parent, const juce::String& text)
{
    auto* item = findMenuItem (parent, text);
    if (item == nullptr)
        return false;
    const auto centre = item->getLocalBounds().getCentre().toFloat();
    warpPointerTo (*item, centre);
    mouse.move (*item, centre);
    pumpMessages (300); // a menu ignores releases for its first 250 ms; submenus open on hover
    // Looked up again because the menu may have closed or changed during the pump, leaving the old
    // pointer dangling.
    if ((item = findMenuItem (parent, text)) == nullptr)
        return false;
    mouse.click (*item, item->getLocalBounds().getCentre().toFloat());
    pumpMessages (50);
    return true;
}

bool hoverMenuItem (MouseDriver& mouse, juce::Component& parent, const juce::String& text)
{
    auto* item = findMenuItem (parent, text);
    if (item == nullptr)
        return false;
    warpPointerTo (*item, item->getLocalBounds().getCentre().toFloat());
    mouse.move (*item, item->getLocalBounds().getCentre().toFloat());
    pumpMessages (300);
    return true;
}

void dismissMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // Moves the pointer away so it does not rest on the next menu.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 0.0f, 0.0f });
    pumpMessages (50);
}
