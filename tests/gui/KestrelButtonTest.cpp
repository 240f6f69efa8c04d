/*
 * Checks an image button in its two roles: bound to a bool parameter, where a press flips the
 * state, and as an action button, which lights on the press and goes dark shortly after the
 * release. The fixture puts one button in a test window, and each test first picks a role, by a
 * helper or by attaching the parameter itself. Input then goes through the window's peer or the
 * mouse driver, and results are read from the toggle state, the recorded clicks and the rendered
 * centre pixel. The two images are plain colours, so that one pixel tells which of them was drawn.
 */
#include "gui/KnobTestSupport.h"
#include "gui/MenuTestSupport.h"

#include "core/KestrelParameterBool.h"
#include "widgets/KestrelButton.h"

namespace
{
using kestrel::KestrelButton;

juce::Image plainImage (juce::Colour c, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (c);
    return image;
}

// Both colours are fully opaque, so a rendered pixel can be compared exactly, with no rounding
// from alpha.
const auto offColour = juce::Colour (0xff203040), onColour = juce::Colour (0xffe08020);

// Stores the toggle state as it is at the moment of the callback. The size of the list is the
// number of clicks, and its contents show that the state had already changed when the listener was
// told.
struct Clicks : juce::Button::Listener
{
    void buttonClicked (juce::Button* b) override { states.push_back (b->getToggleState()); }
    std::vector<bool> states;
};

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<TestWindow>();
        mouse = std::make_unique<MouseDriver> (*window);
        // The button gets its parent before any image or parameter is attached, because the
        // padlock is placed in the parent when there is one and in the button itself otherwise.
        window->addAndMakeVisible (button);
    }

    // The Ctrl-click test ends with its menu still open, so menus are closed here while the window
    // and button still exist.
    void TearDown() override { dismissMenus(); }

    void makeParameterButton()
    {
        // At scale 2 the 80 by 44 images give a button of 40 by 22 at (200, 100).
        button.attachParameter (&bypass, plainImage (offColour, 80, 44), plainImage (onColour, 80, 44), 200, 100);
        button.setImageScale (2);
        button.addListeners (&clicks, nullptr);
    }

    void makeActionButton()
    {
        button.setupWithListener (plainImage (offColour, 62, 50), plainImage (onColour, 62, 50), 200, 100, &clicks);
        button.setImageScale (2);
    }

    // Renders the button into an image instead of reading the display, so other windows cannot
    // disturb the result.
    juce::Colour colourOnScreen()
    {
        return button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (button.getWidth() / 2,
                                                                                     button.getHeight() / 2);
    }

    juce::Point<float> centre() const { return button.getLocalBounds().getCentre().toFloat(); }

    void wheel (float dx, float dy)
    {
        // The pointer is put over the button first, so that the wheel event that follows has the
        // button under it.
        mouse->move (button, centre());
        juce::MouseWheelDetails details { dx, dy, false, false, false };
        // The peer expects coordinates relative to the window, hence the conversion from the
        // button's own space.
        window->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                             window->getLocalPoint (&button, centre()),
                                             juce::Time::currentTimeMillis(), details);
    }

    // Members are destroyed from the bottom up: the button goes first, while its listener, its
    // parameter and its parent window are still alive. Keep it last.
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    kestrel::KestrelParameterBool bypass { juce::ParameterID { "Bypass", 1 }, false, nullptr, { "Off", "On" } };
    Clicks clicks;
    KestrelButton button;
};

// Scales 0 and 4 are out of range and fall back to 1. Scale 3 shows the rounding: 100 / 3 gives
// 33.
struct ScaleCase
{
    int scale, expectedScale, width, height;
};
class ButtonScale : public ButtonTest, public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P (ButtonScale, SizeIsTheImageOverTheScale)
{
    const auto p = GetParam();
    button.attachParameter (&bypass, plainImage (offColour, 100, 100), plainImage (onColour, 100, 100), 40, 60);
    button.setImageScale (p.scale);
    EXPECT_EQ (button.getImageScale(), p.expectedScale);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (40, 60, p.width, p.height));
    // The padlock sits 2 px inside the button's corner, so (40, 60) becomes (42, 62), and keeps
    // its 13 px size whatever the image scale.
    EXPECT_EQ (button.getLockIcon().getBounds(), juce::Rectangle<int> (42, 62, 13, 13));
    EXPECT_EQ (button.getLockIcon().getParentComponent(), window.get());
    EXPECT_EQ (colourOnScreen(), offColour);
}

INSTANTIATE_TEST_SUITE_P (Table, ButtonScale,
                          ::testing::Values (ScaleCase { 0, 1, 100, 100 }, ScaleCase { 4, 1, 100, 100 },
                                             ScaleCase { 2, 2, 50, 50 }, ScaleCase { 3, 3, 33, 33 }));

TEST_F (ButtonTest, WithoutAParentThePadlockSitsInTheButton)
{
    KestrelButton loose;
    loose.attachParameter (&bypass, plainImage (offColour, 40, 40), plainImage (onColour, 40, 40), 0, 0);
    EXPECT_EQ (loose.getLockIcon().getParentComponent(), &loose);
    // With the button as parent the same 2 px inset is measured from the button's own origin.
    EXPECT_EQ (loose.getLockIcon().getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
}

TEST_F (ButtonTest, ParameterButtonFlipsOnThePressAndShowsOnlyItsState)
{
    makeParameterButton();
    EXPECT_EQ (button.getTitle(), "Bypass");
    EXPECT_TRUE (button.isLockMenuEnabled());

    // Press and release are sent separately, so the checks between them prove that the press alone
    // does the work.
    mouse->down (button, centre());
    EXPECT_EQ (clicks.states, std::vector<bool> ({ true })); // on the press, not the release
    EXPECT_EQ (colourOnScreen(), onColour);
    mouse->up();

    mouse->pause();
    mouse->down (button, centre());
    EXPECT_EQ (clicks.states, std::vector<bool> ({ true, false }));
    EXPECT_EQ (colourOnScreen(), offColour); // held down, but off
    mouse->up();
    pumpMessages (150);
    EXPECT_FALSE (button.getToggleState()); // a parameter button has no release timer
}

struct SyncCase
{
    float value;
    bool on;
};
class ButtonSync : public ButtonTest, public ::testing::WithParamInterface<SyncCase>
{
};

// The threshold is exclusive: exactly 0.5 leaves the button off and 0.51 turns it on. Following
// the parameter must not reach the click listener, or a value coming from the host would look like
// a user action.
TEST_P (ButtonSync, FollowsTheParameterAboveOneHalf)
{
    makeParameterButton();
    bypass.setValue (GetParam().value);
    button.syncFromParameter();
    EXPECT_EQ (button.getToggleState(), GetParam().on);
    EXPECT_TRUE (clicks.states.empty());
}

INSTANTIATE_TEST_SUITE_P (Table, ButtonSync,
                          ::testing::Values (SyncCase { 0.0f, false }, SyncCase { 0.5f, false },
                                             SyncCase { 0.51f, true }, SyncCase { 1.0f, true }));

TEST_F (ButtonTest, ActionButtonLightsWhilePressedAndGoesDarkAfterRelease)
{
    makeActionButton();
    EXPECT_FALSE (button.isLockMenuEnabled());
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (200, 100, 31, 25));

    mouse->down (button, centre());
    EXPECT_EQ (clicks.states.size(), 1u);
    EXPECT_EQ (colourOnScreen(), onColour);
    pumpMessages (150);
    EXPECT_TRUE (button.getToggleState()); // lit while held
    mouse->up();
    // Still lit directly after the release, because going dark needs the message loop to run.
    EXPECT_TRUE (button.getToggleState());
    pumpMessages (150);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (colourOnScreen(), offColour);
    // Going dark changes the state without a second click, so one press and release counts once.
    EXPECT_EQ (clicks.states.size(), 1u);

    // right-click on an action button: nothing
    mouse->pause();
    mouse->click (button, centre(), juce::ModifierKeys::rightButtonModifier);
    pumpMessages (50);
    EXPECT_EQ (clicks.states.size(), 1u);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (openMenuWindows (*window), 0);
}

TEST_F (ButtonTest, ActionButtonReleasedWithCtrlStaysLit)
{
    makeActionButton();
    mouse->down (button, centre());
    // released while Ctrl is held
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    // The modifier state is global to the process. It is set so that code asking for the current
    // modifiers also sees Ctrl, and reset below so that it does not leak into later events.
    juce::ModifierKeys::currentModifiers = ctrl;
    // Sent by hand so that Ctrl can be part of the release. The modifiers carry Ctrl but no mouse
    // button, which is what makes the peer treat the event as a button release.
    window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                         window->getLocalPoint (&button, centre()), ctrl,
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation,
                                         juce::Time::currentTimeMillis() + 60000);
    juce::ModifierKeys::currentModifiers = {};
    pumpMessages (150);
    EXPECT_TRUE (button.getToggleState());

    mouse->pause (120000);
    // A plain click on the lit button ends dark again and adds the second click.
    mouse->click (button, centre());
    pumpMessages (150);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks.states.size(), 2u);
}

// A positive dy or a negative dx turns the button on, and the opposite signs turn it off. A click
// is counted when the state changes: 0.5 upwards on a button that is already on gives none. The
// last two rows stay within the dead zone, where movements of 0.01 or less do nothing.
struct WheelCase
{
    float dx, dy;
    bool startOn, on;
    size_t clicks;
};
class ButtonWheel : public ButtonTest, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P (ButtonWheel, TurnsOnOrOffBeyondTheDeadZone)
{
    const auto p = GetParam();
    makeParameterButton();
    // Set silently, so that the click count afterwards comes from the wheel alone.
    button.setToggleState (p.startOn, juce::dontSendNotification);
    wheel (p.dx, p.dy);
    EXPECT_EQ (button.getToggleState(), p.on);
    EXPECT_EQ (clicks.states.size(), p.clicks);
}

INSTANTIATE_TEST_SUITE_P (Table, ButtonWheel,
                          ::testing::Values (WheelCase { 0.0f, 0.5f, false, true, 1 },
                                             WheelCase { 0.0f, -0.5f, true, false, 1 },
                                             WheelCase { -0.5f, 0.0f, false, true, 1 },
                                             WheelCase { 0.5f, 0.0f, true, false, 1 },
                                             WheelCase { 0.0f, 0.5f, true, true, 0 },
                                             WheelCase { 0.005f, 0.01f, false, false, 0 },
                                             WheelCase { -0.01f, -0.005f, true, true, 0 }));

// The wheel has no release to follow it, so the light stays on after the 150 ms in which a mouse
// click would have gone dark. Turning the wheel back switches it off, and each direction counts as
// one click.
TEST_F (ButtonTest, WheelOverAnActionButtonClicksAndLeavesItLit)
{
    makeActionButton();
    wheel (0.0f, 0.5f);
    pumpMessages (150);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks.states.size(), 1u);
    wheel (0.0f, -0.5f);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks.states.size(), 2u);
}

TEST_F (ButtonTest, ReturnNeverClicks)
{
    makeParameterButton();
    // Key presses go to the focused component; without focus the test would pass without the
    // button having seen a key.
    button.setWantsKeyboardFocus (true);
    button.grabKeyboardFocus();
    pumpMessages (30);
    mouse->key (juce::KeyPress (juce::KeyPress::returnKey));
    mouse->key (juce::KeyPress (juce::KeyPress::spaceKey));
    pumpMessages (30);
    EXPECT_TRUE (clicks.states.empty());
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (ButtonTest, CtrlClickOnAParameterButtonOpensTheMenuInsteadOfToggling)
{
    makeParameterButton();
    mouse->click (button, centre(), juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::ctrlModifier);
    pumpMessages (50);
    EXPECT_TRUE (clicks.states.empty());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_NE (findMenuItem (*window, "Lock All"), nullptr);
}
} // namespace
