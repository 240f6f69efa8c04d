/*
 * Feeds made-up pointer, wheel and key input into a window's peer, where the framework picks it up
 * like input from the desktop. Moves, presses, drags and releases go through send, which steps the
 * event clock, remembers the position and publishes the modifiers. dragTo and up start from that
 * remembered position, so a press has to come before them.
 */
#include "MouseDriver.h"

MouseDriver::MouseDriver (juce::Component& w)
    : window (w)
    , now (juce::Time::currentTimeMillis())
{
    jassert (window.getPeer() != nullptr);
}

MouseDriver::~MouseDriver()
{
    // The current modifiers are global, so a button or key left down would leak into the next
    // test.
    juce::ModifierKeys::currentModifiers = {};
}

juce::Point<float> MouseDriver::inPeer (juce::Component& c, juce::Point<float> local) const
{
    return window.getLocalPoint (&c, local);
}

void MouseDriver::send (juce::Point<float> position, juce::ModifierKeys buttons)
{
    // Events are 20 ms apart, so the two presses of doubleClick are 60 ms apart: press, release,
    // arrival, press.
    now += 20;
    last = position;
    juce::ModifierKeys::currentModifiers = keysDown.withFlags (buttons.getRawFlags());
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
            keysDown.withFlags (buttons.getRawFlags()), juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, now);
}

void MouseDriver::move (juce::Component& c, juce::Point<float> local)
{
    send (inPeer (c, local), buttonsDown);
}

void MouseDriver::down (
    juce::Component& c, juce::Point<float> local, juce::ModifierKeys buttons, juce::ModifierKeys keys)
{
    keysDown = keys;
    const auto p = inPeer (c, local);
    send (p, {}); // arrive first, as a real pointer does
    buttonsDown = buttons;
    send (p, buttonsDown);
}

void MouseDriver::dragTo (juce::Component& c, juce::Point<float> local, int steps)
{
    // from is a copy because send overwrites last. With 5 steps from x = 0 to 100 the points are
    // 20, 40, 60, 80 and 100, so the drag ends on the target.
    const auto from = last, to = inPeer (c, local);
    for (int i = 1; i <= steps; ++i)
        send (from + (to - from) * ((float) i / (float) steps), buttonsDown);
}

void MouseDriver::up()
{
    buttonsDown = {};
    // The release still carries the held keys, so keysDown is cleared only after it.
    send (last, {});
    keysDown = {};
    juce::ModifierKeys::currentModifiers = {};
}

void MouseDriver::click (
    juce::Component& c, juce::Point<float> local, juce::ModifierKeys buttons, juce::ModifierKeys keys)
{
    down (c, local, buttons, keys);
    up();
}

void MouseDriver::doubleClick (juce::Component& c, juce::Point<float> local)
{
    click (c, local);
    click (c, local);
}

void MouseDriver::wheel (juce::Component& c, juce::Point<float> local, float deltaY, bool reversed,
                         juce::ModifierKeys keys)
{
    const auto heldKeys = keysDown;
    keysDown = keysDown.withFlags (keys.getRawFlags());
    move (c, local);
    now += 20;
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = false;
    details.isInertial = false;
    if (auto* peer = window.getPeer())
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, last, now, details);
    keysDown = heldKeys;
    // move published the extra keys as current modifiers, so the earlier keys and buttons are put
    // back.
    juce::ModifierKeys::currentModifiers = keysDown.withFlags (buttonsDown.getRawFlags());
}

bool MouseDriver::key (const juce::KeyPress& k)
{
    if (auto* peer = window.getPeer())
        return peer->handleKeyPress (k);
    return false;
}

void MouseDriver::type (const juce::String& text)
{
    for (auto c : text)
        key (juce::KeyPress ((int) c, {}, c));
}

void pumpMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
