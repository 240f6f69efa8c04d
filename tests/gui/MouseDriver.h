#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sends real mouse and key events through a desktop window's peer, with their own clock
    so that double-clicks happen only when asked for. Positions are in the coordinates of
    the component given. Keyboard modifiers live in the framework's current modifiers,
    as the windowing layer keeps them. */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& windowOnDesktop);
    ~MouseDriver();

    void move (juce::Component& c, juce::Point<float> local);
    void down (juce::Component& c, juce::Point<float> local,
        juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys keys = {});
    void dragTo (juce::Component& c, juce::Point<float> local, int steps = 5);
    void up();
    void click (juce::Component& c, juce::Point<float> local,
        juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys keys = {});
    void doubleClick (juce::Component& c, juce::Point<float> local);
    /** keys: modifiers held for this turn only (ctrl, alt, …). */
    void wheel (juce::Component& c, juce::Point<float> local, float deltaY, bool reversed = false,
                juce::ModifierKeys keys = {});
    bool key (const juce::KeyPress& k);
    void type (const juce::String& text);

    /** Moves the event clock on, so the next click is not part of a double-click. */
    void pause (int ms = 1000) { now += ms; }

private:
    juce::Point<float> inPeer (juce::Component& c, juce::Point<float> local) const;
    void send (juce::Point<float> position, juce::ModifierKeys buttons);

    juce::Component& window;
    juce::int64 now;
    juce::Point<float> last;
    juce::ModifierKeys buttonsDown, keysDown;
};

/** Pumps the message loop for this long (timers, animations, asynchronous messages). */
void pumpMessages (int ms);
