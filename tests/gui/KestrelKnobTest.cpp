#include "gui/KnobTestSupport.h"

#include "core/KestrelParameterBool.h"
#include "core/KestrelParameterChoice.h"
#include "core/KestrelParameterFloat.h"
#include "widgets/KestrelBubbleKnob.h"

namespace
{
using kestrel::KestrelKnob;

// Frames run from 0 to 128, so a value maps to its frame as value * 128, cut down to an integer.
constexpr int frames = 129;

kestrel::UnitSpec percent()
{
    return { kestrel::UnitKind::percent, 0.0f, 1.0f };
}

class KnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<TestWindow>();
        mouse = std::make_unique<MouseDriver> (*window);
        drive.addListener (&host);
    }

    // The host listener is declared after the parameter and is destroyed before it, so it has to
    // be unregistered while both exist.
    void TearDown() override { drive.removeListener (&host); }

    /** A knob as the plug-in window sets one up: bubble mode over the window, large strip. */
    void bind (
        KestrelKnob& k, juce::RangedAudioParameter* p, int mode = KestrelKnob::bubbleMode, int x = 100, int y = 100)
    {
        // Added to the window before attaching, because the padlock goes into the parent the knob
        // has by then.
        window->addAndMakeVisible (k);
        k.setDisplayMode (mode, window.get());
        k.attachParameter (p, largeStrip, frames, x, y);
        k.setPopupPlacement (juce::BubbleComponent::below);
        k.setBubbleAlpha (0.95f);
        // Halves the 132 px frames to a knob of 66 by 66.
        k.useDoubleScaleImages();
    }

    juce::Point<float> centreOf (juce::Component& c) const { return c.getLocalBounds().getCentre().toFloat(); }

    // Changes the value without opening a gesture, so the begin and end counts stay as they were.
    // The knob does not move until the sync call.
    void setFromHost (float v)
    {
        drive.setValueNotifyingHost (v);
        knob.syncFromParameter();
    }

    juce::Image largeStrip = makeNumberedStrip (132, 132, frames);
    // Destruction runs upwards from the knob, so it goes before its listener, its parameter and
    // its window.
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    kestrel::KestrelParameterFloat drive{ juce::ParameterID{ "Drive", 1 }, 0.5f, nullptr, percent() };
    HostView host;
    // Tests that expect the knob to move the parameter pass this to addListeners as both
    // arguments.
    WindowStandIn standIn{ drive };
    KestrelKnob knob;
};

TEST_F (KnobTest, SizeFollowsOneFrameAtHalfScale)
{
    bind (knob, &drive);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (100, 100, 66, 66));
    EXPECT_EQ (knob.getLockIcon().getBounds(), juce::Rectangle<int> (102, 102, 13, 13));
    EXPECT_EQ (knob.getLockIcon().getParentComponent(), window.get());
}

struct FrameCase
{
    float value;
    int frame;
};
void PrintTo (const FrameCase& c, std::ostream* os)
{
    *os << "value " << c.value << " frame " << c.frame;
}
class KnobFrame : public KnobTest, public ::testing::WithParamInterface<FrameCase>
{
};

// The frame number is truncated, not rounded: 0.9999 * 128 is 127.99 and shows frame 127, so the
// last frame is reached at exactly 1. Both the knob's own count and the painted pixels are
// checked.
TEST_P (KnobFrame, ShowsTheFrameForTheValue)
{
    bind (knob, &drive);
    setFromHost (GetParam().value);
    EXPECT_EQ (knob.getCurrentFrame(), GetParam().frame);
    EXPECT_EQ (frameOnScreen (knob), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P (Table, KnobFrame,
    ::testing::Values (FrameCase{ 0.0f, 0 }, FrameCase{ 0.5f, 64 }, FrameCase{ 0.9999f, 127 }, FrameCase{ 1.0f, 128 }));

TEST_F (KnobTest, DragUpMovesTheParameterInOneGestureAndShowsTheBubble)
{
    bind (knob, &drive);
    knob.addListeners (&standIn, &standIn);
    const auto centre = centreOf (knob);

    mouse->down (knob, centre);
    mouse->dragTo (knob, centre - juce::Point<float> (0.0f, 50.0f));
    EXPECT_TRUE (knob.isUserInteracting());

    auto* bubble = dynamic_cast<KestrelKnob::KestrelBubbleKnob*> (knob.getValueBubble());
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), window.get());
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_EQ (bubble->getText(), knob.getTextFromValue (knob.getValue()));
    // The expected size comes from the measured text, since the font's width can differ between
    // machines.
    const auto textWidth =
        (int) std::ceil (window->lookAndFeel.getSliderPopupFont (knob).getStringWidthFloat (bubble->getText()));
    // Centred under the knob with a gap of 5 px. For a text 30 px wide, x is 100 + (66 - 30 - 20)
    // / 2 = 108 and the width is 51.
    EXPECT_EQ (bubble->getBounds(),
        juce::Rectangle<int> (100 + (66 - textWidth - 20) / 2, 100 + 66 + 5, textWidth + 21, 3 + 22));

    mouse->up();
    EXPECT_FALSE (knob.isUserInteracting());

    // 250 px of travel is the whole range
    EXPECT_NEAR (drive.getValue(), 0.7f, 0.005f);
    // One begin and one end for the whole drag, however many values it sends; a host records that
    // as a single edit.
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    // Uses the knob's real value, as the drag lands near 0.7 and not exactly on it.
    EXPECT_EQ (frameOnScreen (knob), (int) (knob.getValue() * 128));

    pumpMessages (1000); // 500 ms, then a 300 ms fade
    EXPECT_FALSE (bubble->isVisible());
    EXPECT_EQ (bubble->getAlpha(), 0.0f);
}

TEST_F (KnobTest, BubbleFadeInDuringAFadeOutWaitsForTheNextEvent)
{
    bind (knob, &drive);
    mouse->wheel (knob, centreOf (knob), 0.2f);
    auto* bubble = dynamic_cast<KestrelKnob::KestrelBubbleKnob*> (knob.getValueBubble());
    ASSERT_NE (bubble, nullptr);
    pumpMessages (400);
    // The target alpha is 0.95, set in bind, so the bubble is taken as fully shown above 0.9.
    ASSERT_GT (bubble->getAlpha(), 0.9f);

    bubble->fadeOut (false);
    bubble->fadeIn (false); // the fading copy is still on screen: nothing happens
    EXPECT_FALSE (bubble->isVisible());
    pumpMessages (500);
    // Still transparent after the fade has ended: the refused fadeIn was dropped, not queued.
    EXPECT_EQ (bubble->getAlpha(), 0.0f);

    mouse->wheel (knob, centreOf (knob), 0.2f); // the next event fades it in again
    EXPECT_TRUE (bubble->isVisible());
    pumpMessages (400);
    EXPECT_GT (bubble->getAlpha(), 0.9f);
}

TEST_F (KnobTest, PollingDoesNotMoveTheKnobDuringADrag)
{
    bind (knob, &drive);
    knob.addListeners (&standIn, &standIn);
    const auto centre = centreOf (knob);

    mouse->down (knob, centre);
    mouse->dragTo (knob, centre - juce::Point<float> (0.0f, 25.0f));
    const auto dragged = knob.getValue();
    // Written to the parameter directly, so the sync call below is what could pull the knob away
    // from the user's hand.
    drive.setValue (0.1f); // host automation arrives mid-drag
    knob.syncFromParameter();
    EXPECT_EQ (knob.getValue(), dragged);
    mouse->up();

    // Set again after the release, so the check does not depend on what the end of the drag wrote.
    drive.setValue (0.1f);
    knob.syncFromParameter();
    EXPECT_NEAR (knob.getValue(), 0.1, 1.0e-6);
    // 0.1 * 128 is 12.8, which shows frame 12.
    EXPECT_EQ (frameOnScreen (knob), 12);
}

TEST_F (KnobTest, WheelOnAContinuousParameterNudgesItInOneGesture)
{
    bind (knob, &drive);
    knob.addListeners (&standIn, &standIn);
    mouse->wheel (knob, centreOf (knob), 0.5f);
    // The wheel adds 0.15 of the range per unit of delta: 0.5 * 0.15 = 0.075 on top of the default
    // 0.5.
    EXPECT_NEAR (drive.getValue(), 0.575f, 0.001f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (frameOnScreen (knob), (int) (knob.getValue() * 128));
}

TEST_F (KnobTest, DoubleClickAndAltClickReturnToTheDefault)
{
    bind (knob, &drive);
    knob.addListeners (&standIn, &standIn);
    const auto centre = centreOf (knob);

    setFromHost (0.2f);
    mouse->doubleClick (knob, centre);
    EXPECT_FLOAT_EQ (drive.getValue(), 0.5f);
    EXPECT_EQ (frameOnScreen (knob), 64);
    EXPECT_EQ (host.begins, host.ends);

    // Alt alone resets the value, and Alt with Shift must do the same, although Shift alone opens
    // the editor.
    for (const auto keys : { juce::ModifierKeys (juce::ModifierKeys::altModifier),
             juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier) })
    {
        mouse->pause();
        setFromHost (0.9f);
        // The counts run on through the whole test, so each pass compares with its own starting
        // number.
        const auto beginsBefore = host.begins;
        mouse->down (knob, centre, juce::ModifierKeys::leftButtonModifier, keys);
        mouse->dragTo (knob, centre - juce::Point<float> (0.0f, 40.0f)); // an alt-click starts no drag
        mouse->up();
        // Had the 40 px drag counted, the value would be 0.16 higher; an exact 0.5 proves that it
        // did not.
        EXPECT_FLOAT_EQ (drive.getValue(), 0.5f);
        EXPECT_EQ (host.begins, beginsBefore + 1);
        EXPECT_EQ (host.begins, host.ends);
        EXPECT_EQ (knob.getEditBubble(), nullptr); // shift did not open the editor
    }
}

TEST_F (KnobTest, ShiftClickOpensTheEditorAndTypedTextSetsTheParameterInOneGesture)
{
    bind (knob, &drive);
    knob.addListeners (&standIn, &standIn);
    setFromHost (0.3f);

    const auto beforeValue = knob.getValue();
    mouse->click (knob, centreOf (knob), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (knob.getValue(), beforeValue); // no drag
    EXPECT_EQ (host.begins, 0);

    auto* editor = knob.getValueEditor();
    ASSERT_NE (editor, nullptr);
    pumpMessages (400);
    EXPECT_TRUE (knob.getEditBubble()->isVisible());
    EXPECT_NEAR (knob.getEditBubble()->getAlpha(), 0.95f, 0.01f);
    // Below the knob with a 5 px gap: 100 + 66 + 5 = 171, and as wide as the knob.
    EXPECT_EQ (knob.getEditBubble()->getBounds(), juce::Rectangle<int> (100, 171, 66, 28));
    EXPECT_EQ (editor->getText(), drive.getText (drive.getValue(), 12));
    // The whole text is selected, so typing replaces it. Without this, "25%" would be added to the
    // old value.
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), editor->getText().length());
    // The typed keys go to the focused component, so the rest of the test has no meaning without
    // focus.
    ASSERT_TRUE (editor->hasKeyboardFocus (false));

    mouse->type ("25%");
    EXPECT_EQ (editor->getText(), "25%");
    const auto valuesBefore = host.values.size();
    EXPECT_TRUE (mouse->key (juce::KeyPress (juce::KeyPress::returnKey)));
    pumpMessages (50); // the editor posts its Return to the listener

    EXPECT_FLOAT_EQ (drive.getValue(), 0.25f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    // One value reaches the host for the entry, with no intermediate steps.
    EXPECT_EQ (host.values.size(), valuesBefore + 1);
    // The entry is replaced by the parameter's own formatting and selected again, ready for the
    // next number.
    EXPECT_EQ (editor->getText(), drive.getText (0.25f, 12));
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), editor->getText().length());

    // the knob follows on the window's next poll
    knob.syncFromParameter();
    EXPECT_EQ (frameOnScreen (knob), 32);

    // text the parameter cannot read: whatever its own parser gives
    mouse->type ("abc");
    mouse->key (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);
    EXPECT_FLOAT_EQ (drive.getValue(), drive.getValueForText ("abc"));
    EXPECT_EQ (editor->getText(), drive.getText (drive.getValue(), 12));

    // Escape: gone after 250 ms and the fade
    mouse->key (juce::KeyPress (juce::KeyPress::escapeKey));
    // 150 ms is inside the 250 ms delay, so the editor must still be showing. The next pump goes
    // past both the delay and the fade.
    pumpMessages (150);
    EXPECT_TRUE (knob.getEditBubble()->isVisible());
    pumpMessages (700);
    EXPECT_FALSE (knob.getEditBubble()->isVisible());
    EXPECT_EQ (knob.getEditBubble()->getAlpha(), 0.0f);
}

TEST_F (KnobTest, ADragClosesTheEditorAtOnce)
{
    bind (knob, &drive);
    knob.addListeners (&standIn, &standIn);
    const auto centre = centreOf (knob);
    mouse->click (knob, centre, juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    pumpMessages (400);
    ASSERT_TRUE (knob.getEditBubble()->isVisible());

    mouse->pause();
    mouse->down (knob, centre);
    mouse->dragTo (knob, centre - juce::Point<float> (0.0f, 20.0f));
    // Checked without pumping messages, so the editor must be hidden by the drag itself and not by
    // a timer or fade.
    EXPECT_FALSE (knob.getEditBubble()->isVisible());
    mouse->up();
}

// The bubble is centred under a knob at x 200. A 30 px knob has its centre at 215, so the 50 px
// minimum starts at 190. An 80 px knob gives its own width, or with the fixed width 240 - 25 =
// 215.
struct EditWidthCase
{
    int knobWidth;
    bool fixed;
    int x, width;
};
void PrintTo (const EditWidthCase& c, std::ostream* os)
{
    *os << "knob " << c.knobWidth << (c.fixed ? " fixed" : "") << " at " << c.x << " width " << c.width;
}
class EditBubbleWidth : public KnobTest, public ::testing::WithParamInterface<EditWidthCase>
{
};

TEST_P (EditBubbleWidth, FollowsTheKnobWithAFiftyPixelFloor)
{
    const auto p = GetParam();
    window->addAndMakeVisible (knob);
    knob.setDisplayMode (KestrelKnob::bubbleMode, window.get());
    // A single frame at full scale makes the knob 40 px high, which puts the bubble at 100 + 40 +
    // 5 = 145.
    knob.attachParameter (&drive, makeNumberedStrip (p.knobWidth, 40, 1), 1, 200, 100);
    if (p.fixed)
        knob.setFixedEditBubbleWidth();
    ASSERT_EQ (knob.getWidth(), p.knobWidth);

    knob.showValueEditor();
    EXPECT_EQ (knob.getEditBubble()->getBounds(), juce::Rectangle<int> (p.x, 145, p.width, 28));
    EXPECT_EQ (knob.getValueEditor()->getBounds(), juce::Rectangle<int> (0, -2, p.width, 28));
}

INSTANTIATE_TEST_SUITE_P (Table, EditBubbleWidth,
    ::testing::Values (EditWidthCase{ 30, false, 190, 50 }, EditWidthCase{ 80, false, 200, 80 },
        EditWidthCase{ 80, true, 215, 50 }, EditWidthCase{ 30, true, 190, 50 }));

TEST_F (KnobTest, PopupBelowOnlyStaysBelowNearTheBottomAndGoesAfterRelease)
{
    // Leaves 4 px between the knob's bottom edge and the window's. The popup must stay below even
    // there, instead of flipping to the side with more room.
    bind (knob, &drive, KestrelKnob::popupMode, 300, window->getHeight() - 70);
    const auto centre = centreOf (knob);
    mouse->down (knob, centre);
    auto* popup = knob.getValuePopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->isVisible());
    EXPECT_EQ (popup->getParentComponent(), window.get());
    EXPECT_GE (popup->getY(), knob.getBottom());
    mouse->dragTo (knob, centre - juce::Point<float> (0.0f, 10.0f));
    EXPECT_GE (knob.getValuePopup()->getY(), knob.getBottom());
    mouse->up();

    pumpMessages (200);
    // The knob is asked again instead of using the earlier pointer, because the popup is deleted
    // when its time is up and the pointer would dangle.
    EXPECT_NE (knob.getValuePopup(), nullptr);
    pumpMessages (600);
    EXPECT_EQ (knob.getValuePopup(), nullptr); // deleted by its own timer
}

TEST_F (KnobTest, DiscreteWheelStepsThroughThePositionsAndStopsAtTheEnds)
{
    kestrel::KestrelParameterChoice mode (juce::ParameterID{ "Mode", 1 }, 0.0f, nullptr, { "A", "B", "C" });
    HostView modeHost;
    mode.addListener (&modeHost);
    WindowStandIn modeWindow (mode);
    bind (knob, &mode);
    knob.addListeners (&modeWindow, &modeWindow);
    // Three choices have two steps between them, so the interval is 1 / (3 - 1).
    EXPECT_DOUBLE_EQ (knob.getInterval(), 0.5);

    struct Notch
    {
        float deltaY;
        bool reversed;
        float expected;
    };
    // The sign of the delta decides the direction, and anything not above zero steps down: a delta
    // of 0 takes 1.0 to 0.5. The reversed flag turns an upward notch into a step down. The third
    // and last notches push against an end and leave the value there.
    const Notch notches[] = { { 1.0f, false, 0.5f }, { 1.0f, false, 1.0f }, { 1.0f, false, 1.0f },
        { 0.0f, false, 0.5f }, { 1.0f, true, 0.0f }, { -1.0f, false, 0.0f } };
    for (const auto& n : notches)
    {
        mouse->wheel (knob, centreOf (knob), n.deltaY, n.reversed);
        EXPECT_FLOAT_EQ (mode.getValue(), n.expected);
        EXPECT_EQ (frameOnScreen (knob), (int) (n.expected * 128));
    }
    // A notch that is stopped at an end still opens and closes a gesture, so six notches give six
    // of each.
    EXPECT_EQ (modeHost.begins, 6);
    EXPECT_EQ (modeHost.ends, 6);
    mode.removeListener (&modeHost);
}

TEST_F (KnobTest, DiscreteParameterPositionsAreTheStepsThemselves)
{
    kestrel::KestrelParameterChoice mode (juce::ParameterID{ "Mode", 1 }, 0.0f, nullptr, { "A", "B", "C", "D" });
    kestrel::KestrelParameterChoice single (juce::ParameterID{ "One", 1 }, 0.0f, nullptr, { "only" });
    kestrel::KestrelParameterBool toggle (juce::ParameterID{ "Toggle", 1 }, false, nullptr, { "Off", "On" });
    bind (knob, &mode);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 1.0 / 3.0);
    mode.setValue (2.0f / 3.0f);
    knob.syncFromParameter();
    EXPECT_EQ (frameOnScreen (knob), 85); // 2/3 of 128

    KestrelKnob boolKnob, singleKnob;
    bind (boolKnob, &toggle);
    EXPECT_DOUBLE_EQ (boolKnob.getInterval(), 1.0);
    bind (singleKnob, &single, KestrelKnob::bubbleMode, 300, 100);
    // A single choice has no steps, and 1 / (1 - 1) has no value, so the interval is 0.
    EXPECT_DOUBLE_EQ (singleKnob.getInterval(), 0.0);
    mouse->wheel (singleKnob, centreOf (singleKnob), 1.0f); // nothing to step to, and no division by zero
    EXPECT_DOUBLE_EQ (singleKnob.getValue(), 0.0);
    EXPECT_EQ (frameOnScreen (singleKnob), 0);
}

TEST_F (KnobTest, LeftHandedSwapsDragAndMenuButtons)
{
    bind (knob, &drive);
    knob.addListeners (&standIn, &standIn);
    knob.setLeftHanded (true);
    const auto centre = centreOf (knob);

    mouse->down (knob, centre, juce::ModifierKeys::rightButtonModifier);
    mouse->dragTo (knob, centre - juce::Point<float> (0.0f, 25.0f));
    mouse->up();
    // 25 px of the 250 px range adds 0.1 to the default 0.5. The drag runs on the right button
    // here, and the next check proves that it opened no menu.
    EXPECT_NEAR (drive.getValue(), 0.6f, 0.005f);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    mouse->pause();
    mouse->click (knob, centre, juce::ModifierKeys::leftButtonModifier);
    EXPECT_NEAR (drive.getValue(), 0.6f, 0.005f);
    // An open popup menu counts as a modal component, which is how its presence is detected.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lets the dismissed menu finish closing before the fixture is torn down.
    pumpMessages (100);
}

TEST_F (KnobTest, MenuResultsLockAndReport)
{
    bind (knob, &drive);
    knob.addListeners (&standIn, &standIn);
    // Feeds results straight to the handler, so no menu has to be opened. Locking through the menu
    // also protects the knob from randomising.
    knob.handleMenuResult (1);
    EXPECT_TRUE (knob.isLocked());
    EXPECT_TRUE (knob.isRandomLocked());
    knob.handleMenuResult (2);
    knob.handleMenuResult (3);
    knob.handleMenuResult (4);
    knob.handleMenuResult (99);
    EXPECT_FALSE (knob.isLocked());
    pumpMessages (50);
    // Five results are handled but four messages are expected, in this order: an unknown result
    // must be ignored without a message.
    EXPECT_EQ (standIn.messages,
        juce::StringArray ({ "LockParameterUpdate", "LockParameterUpdate", "LockParameterAll", "unLockParameterAll" }));
}

TEST_F (KnobTest, MeterModeTakesNoMouseInput)
{
    bind (knob, &drive, KestrelKnob::meterMode);
    knob.addListeners (&standIn, &standIn);
    EXPECT_FALSE (knob.isEnabled());
    EXPECT_FALSE (knob.isLockMenuEnabled());
    const auto centre = centreOf (knob);

    // A value other than the default 0.5, so that a double-click reset would be noticed.
    setFromHost (0.3f);
    mouse->down (knob, centre);
    mouse->dragTo (knob, centre - juce::Point<float> (0.0f, 40.0f));
    mouse->up();
    mouse->doubleClick (knob, centre);
    mouse->click (knob, centre, juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    mouse->click (knob, centre, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FLOAT_EQ (drive.getValue(), 0.3f);
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (knob.getValuePopup(), nullptr);
    EXPECT_EQ (knob.getValueBubble(), nullptr);
    EXPECT_EQ (knob.getEditBubble(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// The padlock needs a parameter, a lock and a visible knob together. With no parameter the lock
// request is refused, so such a knob does not report itself as locked either.
struct LockCase
{
    bool withParameter; // binding switches the lock menu on
    bool lock;
    bool knobVisible;
    bool iconVisible;
};
void PrintTo (const LockCase& c, std::ostream* os)
{
    *os << (c.withParameter ? "bound" : "unbound") << (c.lock ? " locked" : " unlocked")
        << (c.knobVisible ? " visible" : " hidden") << " -> " << (c.iconVisible ? "padlock" : "none");
}
class KnobPadlock : public KnobTest, public ::testing::WithParamInterface<LockCase>
{
};

TEST_P (KnobPadlock, ShowsOnlyForALockedVisibleKnobWithTheLockMenu)
{
    const auto p = GetParam();
    bind (knob, p.withParameter ? &drive : nullptr);
    knob.setLocked (p.lock);
    // The padlock is a child of the window and not of the knob, so hiding the knob does not hide
    // it by itself; the knob has to pass its visibility on.
    knob.setVisible (p.knobVisible);
    EXPECT_EQ (knob.getLockIcon().isVisible(), p.iconVisible);
    EXPECT_EQ (knob.isLocked(), p.withParameter && p.lock);

    knob.setVisible (true); // shown again: a locked knob shows its padlock again
    EXPECT_EQ (knob.getLockIcon().isVisible(), p.withParameter && p.lock);
}

INSTANTIATE_TEST_SUITE_P (Table, KnobPadlock,
    ::testing::Values (LockCase{ true, true, true, true }, LockCase{ true, true, false, false },
        LockCase{ true, false, true, false }, LockCase{ false, true, true, false },
        LockCase{ false, false, true, false }));

TEST_F (KnobTest, EveryKnobSharesOnePadlockImage)
{
    KestrelKnob other;
    bind (knob, &drive);
    bind (other, &drive, KestrelKnob::bubbleMode, 300, 100);
    const auto a = knob.getLockIcon().getImage(), b = other.getLockIcon().getImage();
    // The image may be unavailable, but then it must be so for both knobs, and there are no pixels
    // to compare.
    EXPECT_EQ (a.isValid(), b.isValid());
    if (a.isValid())
    {
        // Compares the address of the pixel data, not the picture: equal copies would fail.
        EXPECT_EQ (a.getPixelData(), b.getPixelData());
    }
}

TEST_F (KnobTest, RandomLockSwitchedOffStaysRandomLocked)
{
    bind (knob, &drive);
    knob.setRandomLockEnabled (false);
    EXPECT_TRUE (knob.isRandomLocked());
    // Locking and unlocking once must not clear the random lock, which here comes from the
    // switched-off setting and not from the lock.
    knob.setLocked (true);
    knob.setLocked (false);
    EXPECT_FALSE (knob.isLocked());
    EXPECT_TRUE (knob.isRandomLocked());
}

TEST_F (KnobTest, WithoutAParameterTheKnobShowsNaAndHalfway)
{
    bind (knob, nullptr, KestrelKnob::labelMode);
    EXPECT_EQ (knob.getTextFromValue (0.3), "na");
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 0.001);
    EXPECT_FALSE (knob.isEditValueEnabled());
    // With no parameter to read, the sync must leave the value at its halfway default.
    knob.syncFromParameter();
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
}

TEST_F (KnobTest, LabelModeShowsTheNameThenTheValueOnHover)
{
    window->addAndMakeVisible (knob);
    knob.setDisplayMode (KestrelKnob::labelMode, window.get());
    knob.attachParameter (&drive, largeStrip, frames, 100, 100);
    knob.useDoubleScaleImages();
    // (132 + 10) / 2 + 16 high, the label under the frame
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (100, 100, 66, 87));
    // The label starts 3 px under the 66 px frame and ends 2 px above the knob's bottom edge at
    // 87.
    EXPECT_EQ (knob.getValueLabel().getBounds(), juce::Rectangle<int> (0, 69, 66, 16));
    EXPECT_EQ (knob.getValueLabel().getText(), "Drive");

    mouse->move (knob, centreOf (knob));
    pumpMessages (400);
    // The hover text is limited to 4 characters, where the editor allows 12.
    EXPECT_EQ (knob.getValueLabel().getText(), drive.getText (drive.getValue(), 4));
}

TEST_F (KnobTest, ClosingTheWindowWithEveryPopupOpenIsClean)
{
    // The knobs are members of the derived window, so they are destroyed before the base window
    // that is their parent, as happens in a plug-in window that owns its controls.
    struct PluginWindowLike : TestWindow
    {
        KestrelKnob a, b;
    };
    auto owner = std::make_unique<PluginWindowLike>();
    MouseDriver ownMouse (*owner);
    for (auto* k : { &owner->a, &owner->b })
    {
        owner->addAndMakeVisible (*k);
        k->attachParameter (&drive, largeStrip, frames, k == &owner->a ? 100 : 300, 100);
        k->setDisplayMode (k == &owner->a ? KestrelKnob::bubbleMode : KestrelKnob::popupMode, owner.get());
        k->useDoubleScaleImages();
    }

    // a value bubble mid-fade, the editor open, a popup waiting for its timer, a menu open
    ownMouse.click (
        owner->a, centreOf (owner->a), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);
    ownMouse.pause();
    ownMouse.click (owner->a, centreOf (owner->a));
    ownMouse.pause();
    ownMouse.click (owner->b, centreOf (owner->b));
    // Long enough for the value bubble to pass its 500 ms wait and start fading, while the popup's
    // own timer has not yet run out.
    pumpMessages (600);
    ownMouse.pause();
    ownMouse.click (owner->a, centreOf (owner->a), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    owner.reset();
    // Timers, fades and menu callbacks that were pending when the window went away get their
    // chance to run here. One that still used a deleted knob would show up now.
    pumpMessages (800);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (KnobTest, APopupParentDeletedBeforeTheKnobIsNotTouched)
{
    auto panel = std::make_unique<juce::Component>();
    window->addAndMakeVisible (*panel);
    panel->setBounds (window->getLocalBounds());
    bind (knob, &drive);
    // The knob stays in the window, but its bubbles now go into the panel, so the panel can be
    // deleted while the knob lives on.
    knob.setDisplayMode (KestrelKnob::bubbleMode, panel.get());
    mouse->wheel (knob, centreOf (knob), 0.5f);
    ASSERT_NE (knob.getValueBubble(), nullptr);

    // Deleting a component detaches its children without deleting them. The bubble survives with
    // no parent, and the knob must notice that the panel is gone.
    panel.reset();
    mouse->wheel (knob, centreOf (knob), 0.5f);
    knob.showValueEditor();
    pumpMessages (800);
    // There is no value to compare: getting here without a crash is the result.
    SUCCEED();
}
} // namespace
