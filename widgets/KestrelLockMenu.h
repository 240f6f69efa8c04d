#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace kestrel
{
/** What the knob, the selector box and the image button share for parameter locks: the
    menu entries with their padlock icons, the messages that tell the window, and the
    left-handed reading of a press. Message thread only. */
class KestrelLockMenu
{
public:
    static constexpr const char* lockUpdateMessage = "LockParameterUpdate";
    static constexpr const char* lockAllMessage = "LockParameterAll";
    static constexpr const char* unlockAllMessage = "unLockParameterAll";

    /** Result ids of the four entries (they differ between the controls). */
    struct Ids
    {
        int lock, unlock, lockAll, unlockAll;
    };

    /** "Lock" (open padlock) or, when locked, "Unlock" (closed padlock), a separator, "Lock All"
        and "Unlock All". The icons take the control's label text colour. */
    static void addItems (juce::PopupMenu& menu, const juce::Component& control, bool locked, Ids ids);

    /** Acts on a lock entry picked from the menu: locks or unlocks the control (through
        setLocked) and tells the window. False when the id is none of the four. */
    static bool handleResult (int itemId, Ids ids, juce::ActionBroadcaster& control,
                              const std::function<void (bool)>& setLocked);

    /** The padlock drawn in black on its 448 x 512 view box, closed or open. */
    static std::unique_ptr<juce::Drawable> createPadlockIcon (bool closed);

    /** The modifiers a press stands for: with leftHanded, a right-button press reads as the
        left button and any other press as the right one. */
    static juce::ModifierKeys swapButtons (juce::ModifierKeys mods, bool leftHanded) noexcept;
};
} // namespace kestrel
