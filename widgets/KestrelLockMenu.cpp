/*
 * Builds the lock entries of a control's menu and turns the chosen id into a call of the control's
 * own setter plus an action message. It keeps no state: the caller supplies the present lock state
 * and the ids, and has to pass the same ids to addItems and handleResult for a choice to be
 * recognised. The button swap is independent of the menu.
 */
#include "KestrelLockMenu.h"

namespace kestrel
{
namespace
{
// Solid padlocks on a 448 x 512 view box, filled black so the caller can recolour them.
constexpr const char* closedPadlockSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 448 512\" width=\"448\" height=\"512\">"
    "<path fill=\"#000000\" d=\"M80 224V144A144 144 0 0 1 368 144V224H304V144A80 80 0 0 0 144 144V224Z\"/>"
    "<path fill=\"#000000\" d=\"M48 224H400A48 48 0 0 1 448 272V464A48 48 0 0 1 400 512H48A48 48 0 0 1 0 464V272"
    "A48 48 0 0 1 48 224Z\"/></svg>";

// The same lock with its shackle swung open: the right leg stops short of the body.
constexpr const char* openPadlockSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 448 512\" width=\"448\" height=\"512\">"
    "<path fill=\"#000000\" d=\"M80 224V144A144 144 0 0 1 368 144V168H304V144A80 80 0 0 0 144 144V224Z\"/>"
    "<path fill=\"#000000\" d=\"M48 224H400A48 48 0 0 1 448 272V464A48 48 0 0 1 400 512H48A48 48 0 0 1 0 464V272"
    "A48 48 0 0 1 48 224Z\"/></svg>";
} // namespace

std::unique_ptr<juce::Drawable> KestrelLockMenu::createPadlockIcon (bool closed)
{
    const auto* svg = closed ? closedPadlockSvg : openPadlockSvg;
    // The drawing is parsed afresh on each call and belongs to the caller. JUCE returns null if it
    // cannot read the data.
    return juce::Drawable::createFromImageData (svg, std::strlen (svg));
}

void KestrelLockMenu::addItems (juce::PopupMenu& menu, const juce::Component& control, bool locked, Ids ids)
{
    // the icon shows the present state: the closed padlock stands beside "Unlock"
    auto icon = createPadlockIcon (locked);
    // The replacement matches black exactly, so it depends on the fill colour written in the SVG
    // text. A null icon is tolerated, and the entry then has no picture.
    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, control.findColour (juce::Label::textColourId));

    juce::PopupMenu::Item item (locked ? "Unlock" : "Lock");
    item.setID (locked ? ids.unlock : ids.lock).setEnabled (true).setImage (std::move (icon));
    menu.addItem (std::move (item));
    menu.addSeparator();
    menu.addItem (ids.lockAll, "Lock All");
    menu.addItem (ids.unlockAll, "Unlock All");
}

juce::ModifierKeys KestrelLockMenu::swapButtons (juce::ModifierKeys mods, bool leftHanded) noexcept
{
    if (! leftHanded)
        return mods;

    constexpr auto left = juce::ModifierKeys::leftButtonModifier;
    constexpr auto right = juce::ModifierKeys::rightButtonModifier;
    // Read before the flags are cleared, since the answer would be lost afterwards. Keyboard
    // modifiers survive: Shift with the left button becomes Shift with the right one. With
    // leftHanded set, modifiers without a button also come out as the right button, so this is
    // meant for real presses.
    const auto rightPressed = mods.isRightButtonDown();
    mods = mods.withoutFlags (left | right | juce::ModifierKeys::middleButtonModifier);
    return mods.withFlags (rightPressed ? left : right);
}
bool KestrelLockMenu::handleResult (int itemId, Ids ids, juce::ActionBroadcaster& control,
                                    const std::function<void (bool)>& setLocked)
{
    // The control changes its state before the message goes out, so a listener that asks for the
    // lock state finds the new one. The two "All" entries below send a message and leave this
    // control's state to whoever receives it.
    if (itemId == ids.lock || itemId == ids.unlock)
    {
        setLocked (itemId == ids.lock);
        control.sendActionMessage (lockUpdateMessage);
    }
    else if (itemId == ids.lockAll)
        control.sendActionMessage (lockAllMessage);
    else if (itemId == ids.unlockAll)
        control.sendActionMessage (unlockAllMessage);
    else
        return false;
    return true;
}
} // namespace kestrel
