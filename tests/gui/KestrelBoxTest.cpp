/*
 * Drives a KestrelBox in a test window with simulated mouse input and checks how it steps, opens
 * its list, shows pictures and arrows, and keeps in step with its parameter. A click or wheel turn
 * changes the box's selection first; the listener hears of it once messages are pumped, and then
 * writes the parameter. In the other direction setFromHost changes the parameter, and the box
 * takes the value when syncFromParameter polls it, unless its list is open or a recent step still
 * holds the poll off. The pump lengths are therefore part of each test: they place a check before
 * or after one of the box's timers.
 */
#include "gui/KnobTestSupport.h"
#include "gui/MenuTestSupport.h"

#include "core/KestrelParameterChoice.h"
#include "widgets/KestrelBox.h"

namespace
{
using kestrel::KestrelBox;

/** The window's side of a box: each change is written to the parameter, as the plug-in
    window's combo-box listener does. */
struct BoxWindow : juce::ComboBox::Listener
{
    explicit BoxWindow (kestrel::KestrelParameterChoice& p) : parameter (p) {}
    void comboBoxChanged (juce::ComboBox* c) override
    {
        ++changes;
        // The cast holds because this listener is only ever added to a KestrelBox.
        parameter.setValueNotifyingHost (static_cast<KestrelBox*> (c)->getNormalisedSelection());
    }
    kestrel::KestrelParameterChoice& parameter;
    int changes = 0;
};

// Encodes the index in the red channel as 10 * index + 5, so index 3 gives red 35 and
// pictureOnScreen gets 3 back from (35 - 5) / 10. Changing either formula means changing both.
juce::Image picture (int index)
{
    juce::Image image (juce::Image::RGB, 75, 34, false);
    juce::Graphics (image).fillAll (juce::Colour ((juce::uint8) (10 * index + 5), 0x20, 0x30));
    return image;
}

class BoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<TestWindow>();
        mouse = std::make_unique<MouseDriver> (*window);
    }

    void TearDown() override { dismissMenus(); }

    /** A picture box over five models as the plug-in window builds one: 375 wide, arrows in fifths. */
    void buildPictureBox (int pictures = 5)
    {
        window->addAndMakeVisible (box);
        for (int i = 0; i < 5; ++i)
            box.addItemWithImage (models.choices[i], i + 1, i < pictures ? picture (i) : juce::Image());
        box.attachParameter (&models, 100, 100, 375, 170);
        box.addListeners (&boxWindow, nullptr);
        box.setStepArrows (true, true, 45);
        box.refreshStepArrows();
    }

    // The parameter takes a normalised value: of five choices, index 2 becomes 2 / 4 = 0.5. The
    // box does not show it until the next syncFromParameter.
    void setFromHost (int index) { models.setValueNotifyingHost (models.getNormalisableRange().convertTo0to1 ((float) index)); }

    void clickAt (int x)
    {
        mouse->pause();
        mouse->click (box, { (float) x, (float) box.getHeight() * 0.5f });
    }

    /** The red channel of the picture on screen tells which one it is (-1: none). */
    int pictureOnScreen()
    {
        // The snapshot paints the box afresh, so the result does not wait for a repaint of the
        // window.
        const auto snapshot = box.createComponentSnapshot (box.getLocalBounds());
        const auto p = snapshot.getPixelAt (box.getWidth() / 2, box.getHeight() / 2);
        return p.getAlpha() == 0 ? -1 : (p.getRed() - 5) / 10;
    }

    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    // Declared before the listener, which binds a reference to it, and before the box, so that the
    // box is destroyed first and neither outlives what it uses.
    kestrel::KestrelParameterChoice models { juce::ParameterID { "Spring Type", 1 }, 0.0f, nullptr,
                                             { "Alpha", "Bravo", "Charlie", "Delta", "Echo" } };
    BoxWindow boxWindow { models };
    KestrelBox box;
};

// One click on the 375-pixel box, whose fifths are 75 pixels wide. The cases sit on the borders:
// 75 still steps back and 76 opens the list, while 299 opens it and 300 steps forward.
struct ZoneCase
{
    int x;
    int selectedIndex; // after the click, from index 2
    bool listOpen;
};
class BoxZones : public BoxTest, public ::testing::WithParamInterface<ZoneCase>
{
};

TEST_P (BoxZones, OuterFifthsStepAndTheMiddleOpensTheList)
{
    const auto p = GetParam();
    buildPictureBox();
    // Starting from the middle item leaves room to step either way without wrapping.
    setFromHost (2);
    box.syncFromParameter();
    clickAt (p.x);
    pumpMessages (30);
    EXPECT_EQ (box.getSelectedItemIndex(), p.selectedIndex);
    EXPECT_EQ (box.isPopupActive(), p.listOpen);
    if (! p.listOpen)
    {
        EXPECT_EQ (boxWindow.changes, 1);
        EXPECT_EQ (models.getIndex(), p.selectedIndex);
        EXPECT_EQ (pictureOnScreen(), p.selectedIndex);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, BoxZones,
                          ::testing::Values (ZoneCase { 0, 1, false }, ZoneCase { 75, 1, false },
                                             ZoneCase { 76, 2, true }, ZoneCase { 299, 2, true },
                                             ZoneCase { 300, 3, false }, ZoneCase { 374, 3, false }));

TEST_F (BoxTest, HalvesModeStepsFromEitherSide)
{
    window->addAndMakeVisible (box);
    for (int i = 0; i < 5; ++i)
        box.addItemWithImage (models.choices[i], i + 1, {});
    box.attachParameter (&models, 100, 100, 100, 30);
    // With the middle zone off, the 100-pixel box splits at its centre: x = 49 steps back and x =
    // 50 steps forward.
    box.setStepArrows (true, false, -1);
    box.syncFromParameter();
    clickAt (49);
    EXPECT_EQ (box.getSelectedItemIndex(), 4); // back from the first wraps to the last
    // Lets the first step's hold-off run out; a click straight after it could be put off, as the
    // quick clicks in the next test are.
    pumpMessages (120);
    clickAt (50);
    EXPECT_EQ (box.getSelectedItemIndex(), 0); // forward from the last wraps to the first
    EXPECT_FALSE (box.isPopupActive());
}

// Three clicks give two steps, not three: the first moves 0 to 1 at once, and the other two merge
// into one delayed step from 1 to 2.
TEST_F (BoxTest, QuickClicksAdvanceOnceAtOnceAndOnceMoreLater)
{
    buildPictureBox();
    box.syncFromParameter();
    for (int i = 0; i < 3; ++i)
        clickAt (360);
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    pumpMessages (250);
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
    EXPECT_EQ (boxWindow.changes, 2);
    EXPECT_EQ (models.getIndex(), 2);
    EXPECT_EQ (pictureOnScreen(), 2);
}

TEST_F (BoxTest, APollAfterAStepWaitsASecond)
{
    buildPictureBox();
    box.syncFromParameter();
    clickAt (360);
    pumpMessages (30);
    ASSERT_EQ (models.getIndex(), 1);

    setFromHost (4); // a preset load
    // About 530 ms after the click the poll is still ignored, so the box keeps 1 although the
    // parameter says 4. The further 600 ms passes the one-second mark, and the next poll takes the
    // 4.
    pumpMessages (500);
    box.syncFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    pumpMessages (600);
    box.syncFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 4);
    EXPECT_EQ (pictureOnScreen(), 4);
}

TEST_F (BoxTest, WheelStepsWithoutWrappingAndSurvivesAPollBeforeTheWindowHearsOfIt)
{
    buildPictureBox();
    box.syncFromParameter();
    mouse->wheel (box, { 180.0f, 85.0f }, -0.25f);
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    // the window's poll runs before the change notification arrives
    box.syncFromParameter();
    // The parameter is still 0 here. A poll that copied it would undo the wheel step before the
    // listener could write the 1.
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    pumpMessages (30);
    EXPECT_EQ (models.getIndex(), 1);
    EXPECT_EQ (pictureOnScreen(), 1);

    mouse->wheel (box, { 180.0f, 85.0f }, 0.25f);
    // The first turn goes from 1 to 0 and the second has nowhere to go; a click on the arrow would
    // have wrapped to 4.
    mouse->wheel (box, { 180.0f, 85.0f }, 0.25f);
    pumpMessages (30);
    EXPECT_EQ (box.getSelectedItemIndex(), 0); // stops at the first
    EXPECT_EQ (models.getIndex(), 0);
}

TEST_F (BoxTest, ThePollLeavesAnOpenListAlone)
{
    buildPictureBox();
    box.syncFromParameter();
    clickAt (180);
    pumpMessages (30);
    ASSERT_TRUE (box.isPopupActive());
    // The host's 3 must not move the selection under an open list. It is taken up only after the
    // list has closed and the hold-off has ended, so the poll at 60 ms still leaves 0 and the one
    // 200 ms later gives 3.
    setFromHost (3);
    box.syncFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    box.hidePopup();
    pumpMessages (60);
    box.syncFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 0); // timer 1, then the 50 ms hold-off
    pumpMessages (200);
    box.syncFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 3);
}

TEST_F (BoxTest, ChevronsFadeInOnHoverFlashOnAStepAndFadeOut)
{
    buildPictureBox();
    box.syncFromParameter();
    auto* left = box.getLeftArrow();
    auto* right = box.getRightArrow();
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);
    EXPECT_FALSE (left->isVisible());
    // 45-pixel chevrons at the edges, in the outer fifths, centred in height
    const auto l = left->getBoundsInParent(), r = right->getBoundsInParent();
    EXPECT_LE (l.getX(), 10);
    EXPECT_LE (l.getRight(), 75);
    EXPECT_GE (r.getX(), 300);
    EXPECT_GE (r.getRight(), 365);
    EXPECT_NEAR (l.getCentreY(), 85, 2);
    EXPECT_NEAR (l.getHeight(), 45, 3);

    mouse->move (box, { 180.0f, 85.0f });
    pumpMessages (200);
    EXPECT_TRUE (left->isVisible());
    // Hovering anywhere on the box, here its middle, brings both chevrons to 0.42; a step lifts
    // only the clicked side to 0.9, which then settles back to 0.42 while the pointer stays.
    EXPECT_NEAR (left->getAlpha(), 0.42f, 0.005f);
    EXPECT_NEAR (right->getAlpha(), 0.42f, 0.005f);

    clickAt (360);
    // Checked without pumping after the click, so the flash has to be set by the click itself and
    // not by a later timer.
    EXPECT_NEAR (right->getAlpha(), 0.9f, 0.005f);
    EXPECT_NEAR (left->getAlpha(), 0.42f, 0.005f);
    pumpMessages (350);
    EXPECT_NEAR (right->getAlpha(), 0.42f, 0.005f);

    mouse->move (*window, { 5.0f, 5.0f });
    pumpMessages (200);
    EXPECT_FALSE (left->isVisible());
    EXPECT_FALSE (right->isVisible());
}

TEST_F (BoxTest, AnItemWithoutAPictureShowsNone)
{
    buildPictureBox (3);
    EXPECT_TRUE (box.isShowingItemImages());
    // Index 3 is the first item without an image. The box must clear the previous picture instead
    // of leaving it up, and show one again on going back to index 2.
    setFromHost (3);
    box.syncFromParameter();
    EXPECT_FALSE (box.getItemImageView().getImage().isValid());
    setFromHost (2);
    box.syncFromParameter();
    EXPECT_EQ (pictureOnScreen(), 2);
}

// A step in a one-item list lands on the same item, so no change is sent, yet the arrow flashes
// and the hold-off timer starts as for any other step.
TEST_F (BoxTest, OneItemStillStepsFlashesAndHoldsOff)
{
    window->addAndMakeVisible (box);
    box.addItemWithImage ("Only", 1, picture (0));
    box.attachParameter (&models, 100, 100, 375, 170);
    box.addListeners (&boxWindow, nullptr);
    box.setStepArrows (true, true, 45);
    box.syncFromParameter();
    mouse->move (box, { 180.0f, 85.0f });
    pumpMessages (200);
    clickAt (360);
    pumpMessages (30);
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    EXPECT_EQ (boxWindow.changes, 0); // the same item: nothing changed
    EXPECT_NEAR (box.getRightArrow()->getAlpha(), 0.9f, 0.005f);
    EXPECT_TRUE (box.isTimerRunning (KestrelBox::holdOffTimer));
}

// Ids start at 1, so the value is (id - 1) / 4 for five choices: id 2 gives 0.25 and id 5 gives
// 1.0. Id 0 means nothing is selected and gives 0.
struct SelectionCase
{
    int itemId;
    float normalised;
};
class BoxSelection : public BoxTest, public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P (BoxSelection, NormalisesTheSelectedIdThroughTheParameterRange)
{
    window->addAndMakeVisible (box);
    for (int i = 0; i < 5; ++i)
        box.addItemWithImage (models.choices[i], i + 1, {});
    // A box with no parameter attached must return 0 and let a poll pass without effect.
    KestrelBox unbound;
    EXPECT_EQ (unbound.getNormalisedSelection(), 0.0f);
    unbound.syncFromParameter(); // nothing to read

    box.attachParameter (&models, 100, 100, 200, 30);
    box.setSelectedId (GetParam().itemId, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (box.getNormalisedSelection(), GetParam().normalised);
}

INSTANTIATE_TEST_SUITE_P (Table, BoxSelection,
                          ::testing::Values (SelectionCase { 1, 0.0f }, SelectionCase { 2, 0.25f },
                                             SelectionCase { 5, 1.0f }, SelectionCase { 0, 0.0f }));

TEST_F (BoxTest, TextBoxWithoutArrowsOpensItsListAndKeepsTheHand)
{
    window->addAndMakeVisible (box);
    box.setName ("SpringType");
    for (int i = 0; i < 5; ++i)
        box.addItemWithImage (models.choices[i], i + 1, {});
    box.attachParameter (&models, 100, 100, 220, 25);
    box.setLockMenuEnabled (false);
    setFromHost (1);
    box.syncFromParameter();
    EXPECT_EQ (box.getText(), "Bravo");
    EXPECT_FALSE (box.isShowingItemImages());

    // The pointer over the middle of the 220 by 25 box is really over whichever child covers that
    // point, so the child itself has to carry the hand cursor.
    for (auto* c : box.getChildren())
        if (c->isVisible() && c->getBounds().contains (110, 12))
        {
            EXPECT_EQ (c->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        }

    // With step arrows on, x = 20 would fall in the back zone; without them the whole box opens
    // the list.
    clickAt (20);
    pumpMessages (30);
    EXPECT_TRUE (box.isPopupActive());
    ASSERT_NE (findMenuItem (*window, "Echo"), nullptr);
}
} // namespace
