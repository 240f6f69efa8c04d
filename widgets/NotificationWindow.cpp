/*
 * Dims its whole area, shows a panel with the scrollable notification list and hides again on a
 * click. resized() gives the list the width that rows copy when added, so it has to run before
 * addNotification(). updateNotificationLayout() comes last: it fits the panel to the row count and
 * fades the window in.
 */
#include "NotificationWindow.h"

namespace kestrel
{
NotificationWindow::NotificationWindow()
    : listView (juce::String())
{
    setAlwaysOnTop (true);
}

void NotificationWindow::addNotification (const juce::String& title, const juce::String& text,
                                          const juce::String& link, const juce::String& kind)
{
    list.addNotification (title, text, link, kind);
}

void NotificationWindow::clearNotifications()
{
    list.clear();
}

void NotificationWindow::setPanelAnchor (int x, int y)
{
    anchorX = x;
    anchorY = y;
    resized();
}

void NotificationWindow::resized()
{
    panelX = anchorX - panelWidth;
    panelY = anchorY + 24;
    addAndMakeVisible (listView);
    listView.setBounds (panelX + 4, panelY + 4, panelWidth - 6, panelHeight - 8);
    listView.setScrollBarThickness (12);
    list.setBounds (panelX + 6, panelY + 6, panelWidth - 18, NotificationList::rowHeight * list.getNumEntries());
    // The false leaves ownership of the list with this window, so the viewport won't delete it.
    if (listView.getViewedComponent() != &list)
        listView.setViewedComponent (&list, false);
}

void NotificationWindow::updateNotificationLayout()
{
    const auto n = list.getNumEntries();
    // Up to two rows need no scrollbar, so the painted panel is 10 pixels narrower; its height is
    // one or two 64-pixel rows plus 2.
    panelWidthAdjust = n <= 2 ? -10 : 0;
    panelHeight = n < 2 ? 66 : 130;
    listView.setScrollBarsShown (n > 2, false, n > 2, false);
    resized();
    repaint();
    animator.fadeIn (this, 35);
    clickCount = 0;
    clicksToClose = 1;
}

void NotificationWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x73000000));
    const juce::Rectangle<float> panel ((float) panelX + 0.5f, (float) panelY + 0.5f,
                                        (float) (panelWidth + panelWidthAdjust - 1), (float) (panelHeight - 1));
    g.setColour (juce::Colour (0xf2d2d2d2));
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (juce::Colour (0x73969696));
    g.drawRoundedRectangle (panel, 9.0f, 1.0f);
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    ++clickCount;
    if (clickCount >= clicksToClose && isVisible() && getAlpha() > 0.0f)
    {
        // The true argument fades a snapshot in place of the window, so the window itself can be
        // hidden at once.
        animator.animateComponent (this, getBounds(), 0.0f, 35, true, 1.0, 1.0);
        setVisible (false);
    }
}
} // namespace kestrel
