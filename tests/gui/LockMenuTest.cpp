// The lock menus of the three controls, opened and used with real mouse events.
#include "gui/KnobTestSupport.h"
#include "gui/MenuTestSupport.h"

#include "core/KestrelParameterBool.h"
#include "core/KestrelParameterChoice.h"
#include "core/KestrelParameterFloat.h"
#include "widgets/KestrelBox.h"
#include "widgets/KestrelButton.h"

namespace
{
using kestrel::KestrelBox;
using kestrel::KestrelButton;
using kestrel::KestrelKnob;

// Selects which of the fixture's three controls a parameterised case works on. The helpers
// control, isLocked, lockIcon and setLeftHanded turn it into a call on the matching member.
enum class Kind
{
    knob,
    box,
    button
};

// The words become part of gtest case names, which may hold only letters, digits and underscores.
const char* kindName (Kind k)
{
    return k == Kind::knob ? "Knob" : k == Kind::box ? "Box" : "Button";
}

juce::Image plainImage (juce::Colour c, int w = 60, int h = 60)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    // The Graphics is a temporary that ends with this statement, so drawing is finished before the
    // image is returned.
    juce::Graphics (image).fillAll (c);
    return image;
}

// Takes the place of the window behind the controls. Messages are kept in order of arrival, and
// clicks and changes are counted, so a test can tell whether a menu press also operated the
// control.
struct Recorder : juce::ActionListener, juce::Button::Listener, juce::ComboBox::Listener
{
    void actionListenerCallback (const juce::String& m) override { messages.add (m); }
    void buttonClicked (juce::Button*) override { ++clicks; }
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    juce::StringArray messages;
    int clicks = 0, changes = 0;
};

// Puts a knob, a box and a button on one real window, each bound to its own parameter, with a
// single Recorder listening to them.
class LockMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip returns from SetUp here, before window and mouse exist. gtest then passes over
        // the test body but still calls TearDown, which therefore has to cope with empty pointers.
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<TestWindow>();
        mouse = std::make_unique<MouseDriver> (*window);

        window->addAndMakeVisible (knob);
        // In bubble mode a held knob has a value bubble, which is how LockMenuPress recognises
        // that the knob was pressed.
        knob.setDisplayMode (KestrelKnob::bubbleMode, window.get());
        // 129 frames are numbered 0 to 128, within the 255 that the red channel can hold.
        knob.attachParameter (&drive, makeNumberedStrip (132, 132, 129), 129, 100, 100);
        knob.useDoubleScaleImages();
        // The knob gets no slider listener, so the recorder hears only action messages from it.
        knob.addListeners (nullptr, &recorder);

        window->addAndMakeVisible (box);
        // Item IDs start at 1 because juce::ComboBox keeps 0 for "nothing selected".
        for (int i = 0; i < mode.choices.size(); ++i)
            box.addItemWithImage (mode.choices[i], i + 1, {});
        box.attachParameter (&mode, 300, 110, 150, 30);
        box.addListeners (&recorder, &recorder);

        window->addAndMakeVisible (button);
        button.attachParameter (&toggle, plainImage (juce::Colours::darkgrey), plainImage (juce::Colours::orange), 520,
                                110);
        // At scale 2 the 60 pixel pictures make a button of 30 by 30, the size the padlock test
        // expects.
        button.setImageScale (2);
        button.addListeners (&recorder, &recorder);
    }

    void TearDown() override
    {
        // Open menus go first, then the mouse driver, which was built on the window, and the
        // window last. The controls are members and outlive it; its destructor detaches them as
        // children.
        dismissMenus();
        mouse.reset();
        window.reset();
    }

    juce::Component& control (Kind k)
    {
        // The casts give the branches a common type, since the conditional operator cannot join
        // three different widget classes by itself.
        return k == Kind::knob ? static_cast<juce::Component&> (knob)
                               : k == Kind::box ? static_cast<juce::Component&> (box) : button;
    }
    bool isLocked (Kind k) const
    {
        return k == Kind::knob ? knob.isLocked() : k == Kind::box ? box.isLocked() : button.isLocked();
    }
    juce::ImageComponent& lockIcon (Kind k)
    {
        return k == Kind::knob ? knob.getLockIcon() : k == Kind::box ? box.getLockIcon() : button.getLockIcon();
    }
    void setLeftHanded (Kind k, bool on)
    {
        if (k == Kind::knob)
            knob.setLeftHanded (on);
        else if (k == Kind::box)
            box.setLeftHanded (on);
        else
            button.setLeftHanded (on);
    }

    // Leaves the menu open for the caller. The messages pumped at the end give it time to appear
    // before a test searches it.
    void rightClick (Kind k)
    {
        mouse->pause();
        auto& c = control (k);
        mouse->click (c, c.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
        pumpMessages (50);
    }

    /** Picks a lock entry of the open menu; the knob keeps them in a submenu. */
    bool choose (Kind k, const juce::String& item)
    {
        // The hover opens the submenu. If it fails, the caller's ASSERT_TRUE ends the test before
        // anything is clicked.
        if (k == Kind::knob && ! hoverMenuItem (*mouse, *window, "Parameter Lock"))
            return false;
        return clickMenuItem (*mouse, *window, item);
    }

    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    // The parameters and the recorder are declared before the controls, so they are destroyed
    // after the controls that were given their addresses.
    kestrel::KestrelParameterFloat drive { juce::ParameterID { "Drive", 1 }, 0.5f, nullptr,
                                           { kestrel::UnitKind::percent, 0.0f, 1.0f } };
    kestrel::KestrelParameterChoice mode { juce::ParameterID { "Mode", 1 }, 0.0f, nullptr, { "One", "Two", "Three" } };
    kestrel::KestrelParameterBool toggle { juce::ParameterID { "Toggle", 1 }, false, nullptr, { "Off", "On" } };
    Recorder recorder;
    KestrelKnob knob;
    KestrelBox box;
    KestrelButton button;
};

//==============================================================================
enum class Outcome
{
    // A lock menu is open once the mouse button has been released.
    menu,
    // The control itself reacted while the mouse button was still held: a value bubble, an open
    // list or a changed toggle state.
    press,
    // Neither of these, and no click has reached the recorder.
    nothing
};

// One row of the press table: what is pressed on which control, under which settings, and what
// should come of it. Setting lockMenu to false affects the box and the button; the knob has no
// such switch in this test.
struct PressCase
{
    Kind kind;
    bool rightButton, ctrl, leftHanded, lockMenu;
    Outcome outcome;
};

// Row 10 becomes "BoxRightNoLockMenu_10". The index keeps names unique even if two rows spell the
// same words.
std::string pressCaseName (const ::testing::TestParamInfo<PressCase>& info)
{
    const auto& p = info.param;
    return std::string (kindName (p.kind)) + (p.rightButton ? "Right" : "Left") + (p.ctrl ? "Ctrl" : "")
           + (p.leftHanded ? "LeftHanded" : "") + (p.lockMenu ? "" : "NoLockMenu") + "_"
           + std::to_string (info.index);
}

class LockMenuPress : public LockMenuTest, public ::testing::WithParamInterface<PressCase>
{
};

// Looks twice at each press: while the button is held, for the control's own reaction, and after
// the release, for a menu.
TEST_P (LockMenuPress, OpensTheMenuPressesOrDoesNothing)
{
    const auto p = GetParam();
    setLeftHanded (p.kind, p.leftHanded);
    if (! p.lockMenu)
    {
        box.setLockMenuEnabled (false);
        button.setLockMenuEnabled (false);
    }
    const auto toggleBefore = button.getToggleState();

    auto& c = control (p.kind);
    mouse->down (c, c.getLocalBounds().getCentre().toFloat(),
                 p.rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier,
                 p.ctrl ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys());
    // Read before mouse->up, so the toggle has to change on the press and not on the release, and
    // the bubble is still there to be seen.
    const auto pressed = p.kind == Kind::knob  ? knob.getValueBubble() != nullptr
                         : p.kind == Kind::box ? box.isPopupActive()
                                               : button.getToggleState() != toggleBefore;
    mouse->up();
    pumpMessages (50);

    // Either entry counts as the lock menu. The knob keeps its lock entries in a submenu, so its
    // top level is recognised by "Parameter Lock".
    const auto menuShown = findMenuItem (*window, "Lock All") != nullptr
                           || findMenuItem (*window, "Parameter Lock") != nullptr;
    EXPECT_EQ (menuShown, p.outcome == Outcome::menu);
    EXPECT_EQ (pressed, p.outcome == Outcome::press);
    // A real press on the button may count as a click, so only the other outcomes demand zero.
    if (p.outcome != Outcome::press)
    {
        EXPECT_EQ (recorder.clicks, 0);
    }
    dismissMenus();
    EXPECT_TRUE (recorder.messages.isEmpty()); // dismissing sends nothing
    EXPECT_FALSE (isLocked (p.kind));
}

constexpr auto menu = Outcome::menu, press = Outcome::press, nothing = Outcome::nothing;

// Left-handed use swaps the roles of the two mouse buttons. Ctrl with the left button opens the
// menu on the box and the button but stays an ordinary press on the knob. With the lock menu off,
// a right or Ctrl click does nothing, while a plain left click on the box still opens its list.
INSTANTIATE_TEST_SUITE_P (
    Table, LockMenuPress,
    ::testing::Values (PressCase { Kind::knob, true, false, false, true, menu },
                       PressCase { Kind::knob, false, false, false, true, press },
                       PressCase { Kind::knob, false, true, false, true, press },
                       PressCase { Kind::knob, false, false, true, true, menu },
                       PressCase { Kind::knob, true, false, true, true, press },
                       PressCase { Kind::box, true, false, false, true, menu },
                       PressCase { Kind::box, false, true, false, true, menu },
                       PressCase { Kind::box, false, false, false, true, press },
                       PressCase { Kind::box, false, false, true, true, menu },
                       PressCase { Kind::box, true, false, true, true, press },
                       PressCase { Kind::box, true, false, false, false, nothing },
                       PressCase { Kind::box, false, true, false, false, nothing },
                       PressCase { Kind::box, false, false, false, false, press },
                       PressCase { Kind::button, true, false, false, true, menu },
                       PressCase { Kind::button, false, true, false, true, menu },
                       PressCase { Kind::button, false, false, false, true, press },
                       PressCase { Kind::button, false, false, true, true, menu },
                       PressCase { Kind::button, true, false, true, true, press },
                       PressCase { Kind::button, true, false, false, false, nothing },
                       PressCase { Kind::button, false, true, false, false, nothing }),
    pressCaseName);

//==============================================================================
class LockMenuUse : public LockMenuTest, public ::testing::WithParamInterface<Kind>
{
};

// Takes one control through Lock and Unlock by way of its menu, then through both lock-all
// results, and compares the whole message history at the end.
TEST_P (LockMenuUse, LockAndUnlockShowThePadlockAndTellTheWindow)
{
    const auto k = GetParam();

    rightClick (k);
    EXPECT_EQ (findMenuItem (*window, "Unlock"), nullptr);
    ASSERT_TRUE (choose (k, "Lock"));
    pumpMessages (50);
    EXPECT_TRUE (isLocked (k));
    EXPECT_TRUE (lockIcon (k).isVisible());
    EXPECT_EQ (openMenuWindows (*window), 0);
    EXPECT_EQ (recorder.messages, juce::StringArray ("LockParameterUpdate"));

    // the padlock follows the control out of sight and back
    control (k).setVisible (false);
    // isVisible reads the icon's own flag and not its parent's, so the control must pass its
    // visibility on. The button's padlock is a child of the window and would otherwise stay on
    // screen alone.
    EXPECT_FALSE (lockIcon (k).isVisible());
    control (k).setVisible (true);
    EXPECT_TRUE (lockIcon (k).isVisible());

    rightClick (k);
    if (k == Kind::knob)
    {
        ASSERT_TRUE (hoverMenuItem (*mouse, *window, "Parameter Lock"));
    }
    // A locked control offers "Unlock" in place of "Lock".
    EXPECT_EQ (findMenuItem (*window, "Lock"), nullptr);
    ASSERT_TRUE (clickMenuItem (*mouse, *window, "Unlock"));
    pumpMessages (50);
    EXPECT_FALSE (isLocked (k));
    EXPECT_FALSE (lockIcon (k).isVisible());

    // the window locks every control; the one that asked changes nothing itself
    const auto lockAll = k == Kind::box ? (int) KestrelBox::lockAllItem : (int) KestrelButton::lockAllItem;
    // The id after lockAll asks for everything to be unlocked. The results are handed over
    // directly, without opening a menu, and the knob is driven with the button's id.
    for (const auto id : { lockAll, lockAll + 1 })
    {
        if (k == Kind::knob)
            knob.handleMenuResult (id);
        else if (k == Kind::box)
            box.handleMenuResult (id);
        else
            button.handleMenuResult (id);
    }
    pumpMessages (50);
    EXPECT_FALSE (isLocked (k));
    // Locking and unlocking send the same "LockParameterUpdate", so the message does not say which
    // of the two happened; the receiver has to read the control's state.
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "LockParameterUpdate", "LockParameterUpdate",
                                                       "LockParameterAll", "unLockParameterAll" }));
    EXPECT_EQ (recorder.clicks, 0);
    EXPECT_EQ (recorder.changes, 0);
}

INSTANTIATE_TEST_SUITE_P (Controls, LockMenuUse, ::testing::Values (Kind::knob, Kind::box, Kind::button),
                          [] (const ::testing::TestParamInfo<Kind>& info) { return kindName (info.param); });

//==============================================================================
TEST_F (LockMenuTest, BoxOrButtonDeletedUnderItsOpenMenuIsLeftAlone)
{
    // The fixture's controls are members and cannot be deleted during a test, so this one makes
    // its own, placed lower in the window.
    auto heapBox = std::make_unique<KestrelBox>();
    auto heapButton = std::make_unique<KestrelButton>();
    window->addAndMakeVisible (*heapBox);
    heapBox->addItemWithImage ("Only", 1, {});
    heapBox->attachParameter (&mode, 300, 300, 150, 30);
    heapBox->addListeners (&recorder, &recorder);
    window->addAndMakeVisible (*heapButton);
    heapButton->attachParameter (&toggle, plainImage (juce::Colours::grey), plainImage (juce::Colours::red), 520, 300);
    heapButton->setImageScale (2);
    heapButton->addListeners (&recorder, &recorder);

    for (auto* c : { static_cast<juce::Component*> (heapBox.get()), static_cast<juce::Component*> (heapButton.get()) })
    {
        mouse->pause();
        mouse->click (*c, c->getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
        pumpMessages (50);
        ASSERT_EQ (openMenuWindows (*window), 1);
        // The control is destroyed while its menu still waits for an answer, and c must not be
        // used after this. In the second round heapBox is already empty, so the comparison fails
        // and the button is reset.
        if (c == heapBox.get())
            heapBox.reset();
        else
            heapButton.reset();
        // Gives the menu time to close and a late menu result the chance to arrive, which must
        // reach neither the deleted control nor the recorder.
        pumpMessages (100);
        EXPECT_EQ (openMenuWindows (*window), 0);
    }
    EXPECT_TRUE (recorder.messages.isEmpty());
}

// Without the lock menu the two widgets settle in opposite states: the button reports locked even
// after setLocked (false), the box unlocked even after setLocked (true).
TEST_F (LockMenuTest, ButtonWithoutTheLockMenuStaysLocked)
{
    button.setLockMenuEnabled (false);
    button.setLocked (false);
    EXPECT_TRUE (button.isLocked());
    EXPECT_FALSE (button.getLockIcon().isVisible()); // and never shows a padlock

    box.setLockMenuEnabled (false);
    box.setLocked (true);
    EXPECT_FALSE (box.isLocked());
    // Delivers the menu result by hand, since a right click opens no menu in this state.
    box.handleMenuResult (KestrelBox::lockItem);
    EXPECT_FALSE (box.isLocked());
    pumpMessages (50);
    EXPECT_EQ (recorder.messages, juce::StringArray ("LockParameterUpdate")); // sent in any case
}

TEST_F (LockMenuTest, ButtonPadlockSitsInTheParentOverTheCorner)
{
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (520, 110, 30, 30));
    EXPECT_EQ (button.getLockIcon().getParentComponent(), window.get());
    // In window coordinates: the button's corner (520, 110) moved by (2, 2). The box's padlock is
    // its own child, so the same offset appears there as plain (2, 2).
    EXPECT_EQ (button.getLockIcon().getBounds(), juce::Rectangle<int> (522, 112, 13, 13));
    EXPECT_EQ (box.getLockIcon().getParentComponent(), &box);
    EXPECT_EQ (box.getLockIcon().getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
    box.setPictureLockIconPosition();
    EXPECT_EQ (box.getLockIcon().getBounds(), juce::Rectangle<int> (10, 35, 13, 13));
}
} // namespace
