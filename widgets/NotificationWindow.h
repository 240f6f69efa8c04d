#pragma once

#include "widgets/NotificationList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** A transparent layer over the whole editor that dims it and holds the notifications panel,
    a small rounded list that drops down from the anchor the header bar gives. A click on the
    dimmed area closes it; a click on a row does not. */
class NotificationWindow : public juce::Component
{
public:
    NotificationWindow();

    void addNotification (const juce::String& title, const juce::String& text, const juce::String& link,
                          const juce::String& kind);
    void clearNotifications();
    /** Sizes the panel for its rows and fades the layer in. */
    void updateNotificationLayout();
    void setPanelAnchor (int x, int y);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::ComponentAnimator animator;
    juce::Viewport listView;
    NotificationList list;
    int panelWidth = 300;
    int panelHeight = 72;
    int panelWidthAdjust = 0;
    int panelX = 1, panelY = 1;
    int clickCount = 0;
    int clicksToClose = 1;
    int anchorX = 0, anchorY = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};
} // namespace kestrel
