// The about box over a window of the design size, clicked through the window's peer.
#include "gui/PanelTestSupport.h"

#include "editor/AboutWindow.h"

namespace
{
// Puts a hidden about box over the whole test window; each test opens it and then works it with
// the mouse.
class AboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<TestWindow> (juce::Rectangle<int> { 20, 20, 1030, 500 });
        mouse = std::make_unique<MouseDriver> (*window);
        // Added without being made visible, so the box stays hidden until open() shows it.
        window->addChildComponent (about);
        about.setBounds (window->getLocalBounds());
    }

    void open()
    {
        about.showAnimated();
        pumpMessages (80);
        // A failed assertion returns from open() only; the test that called it carries on.
        ASSERT_TRUE (about.isVisible());
    }

    void clickLogo (int times)
    {
        const auto logo = about.getLogoBand().getCentre().toFloat();
        for (int i = 0; i < times; ++i)
        {
            mouse->click (about, logo);
            mouse->pause (); // single clicks, as a person makes them
        }
    }

    // A bubble that is visible but fully transparent does not count, so tests that expect one pump
    // messages first to let it appear.
    bool bubbleShowing() { return about.getBubble().isVisible() && about.getBubble().getAlpha() > 0.0f; }

    // Destruction runs in reverse order: the box leaves its parent first, then the mouse driver
    // goes, and the window they both use goes last.
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    AboutWindow about;
};

TEST_F (AboutTest, ThePanelIsCentredWithItsLabelsInPlace)
{
    open();
    // Centred in 1030 x 500: (1030 - 240) / 2 = 395 and (500 - 354) / 2 = 73.
    EXPECT_EQ (about.getPanelBounds(), juce::Rectangle<int> (395, 73, 240, 354));
    EXPECT_TRUE (about.isAlwaysOnTop());
    ASSERT_NE (about.getLogo(), nullptr);
    // The drawing's bounds are taken after its transform, with half a pixel of slack for
    // fractional edges.
    EXPECT_TRUE (about.getLogoBand().toFloat().expanded (0.5f).contains (about.getLogo()->getDrawableBounds().transformedBy (
        about.getLogo()->getTransform())));

    const auto& credits = about.getCreditLabels();
    struct Row
    {
        const juce::Label& label;
        int y, height;
        float fontHeight;
        bool bold;
    };
    // Each y is the panel's top, 73, plus an offset within the panel. A bold credit at index i has
    // its plain partner at i + 4, 16 pixels lower: 125 and 141, then 260 and 276.
    const Row rows[] = {
        { about.getVersionLabel(), 73 + 93, 20, 12.0f, false },
        { credits[0], 73 + 125, 22, 14.0f, true },  { credits[4], 73 + 141, 22, 14.0f, false },
        { credits[3], 73 + 260, 22, 14.0f, true },  { credits[7], 73 + 276, 22, 14.0f, false },
        { about.getNoticeLabel(), 73 + 308, 42, 14.0f, false },
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (r.label.getBounds(), juce::Rectangle<int> (395, r.y, 240, r.height)) << r.label.getText();
        EXPECT_FLOAT_EQ (r.label.getFont().getHeight(), r.fontHeight);
        EXPECT_EQ (r.label.getFont().isBold(), r.bold);
        EXPECT_FALSE (r.label.getText().isEmpty());
        // A label that took clicks would keep them from the box, which is meant to close when
        // clicked there.
        EXPECT_FALSE (takesClicks (r.label));
    }
    EXPECT_TRUE (about.getVersionLabel().getText().contains ("1.3.5"));
    EXPECT_TRUE (about.getVersionLabel().getText().endsWith (")"));
    // indexOf gives -1 when nothing is found, so this asks for a line break with some text before
    // it.
    EXPECT_EQ (about.getNoticeLabel().getText().indexOf ("\n") > 0, true);
    EXPECT_FALSE (about.getBubble().isVisible());
    saveScreenshot (*window, "about_window");
}

TEST_F (AboutTest, LogoClicksBringTheBubbleAndChangeItsText)
{
    open();
    clickLogo (3);
    EXPECT_FALSE (bubbleShowing());
    // Read before the fourth click, to show that this click reveals the bubble without changing
    // its text.
    const auto first = about.getBubble().getText();
    clickLogo (1);
    // Long enough for the bubble to reach full opacity, which is checked exactly below.
    pumpMessages (350);
    EXPECT_TRUE (bubbleShowing());
    EXPECT_EQ (about.getBubble().getAlpha(), 1.0f);
    EXPECT_EQ (about.getBubble().getText(), first);
    saveScreenshot (*window, "about_window_bubble", about.getPanelBounds());

    // Three clicks and then one have been made so far; the count must match the box's own for the
    // thresholds to line up.
    int clicks = 4;
    for (const auto at : AboutWindow::bubbleTextClicks)
    {
        // Stops one click short of the threshold, so the change is pinned to the exact click: for
        // a threshold of 10 after 4 clicks, five clicks here and one more below. The thresholds
        // must ascend from above 4, or the number goes negative and no click is made.
        clickLogo (at - 1 - clicks);
        const auto before = about.getBubble().getText();
        clickLogo (1);
        clicks = at;
        EXPECT_NE (about.getBubble().getText(), before) << "click " << at;
        EXPECT_EQ (about.getBubble().getText(), AboutWindow::bubbleText (at));
    }
    EXPECT_TRUE (about.isVisible()); // logo clicks never close it
}

TEST_F (AboutTest, ReopeningStartsTheCountAgain)
{
    open();
    clickLogo (4);
    pumpMessages (350);
    ASSERT_TRUE (bubbleShowing());
    mouse->click (about, { 20.0f, 20.0f }); // outside the panel
    pumpMessages (80);
    ASSERT_FALSE (about.isVisible());

    open();
    EXPECT_FALSE (about.getBubble().isVisible());
    // Had the count outlived the closing, these would be clicks five to seven and the bubble would
    // be up already.
    clickLogo (3);
    EXPECT_FALSE (bubbleShowing());
    clickLogo (1);
    pumpMessages (350);
    EXPECT_TRUE (bubbleShowing());
}

struct CloseCase
{
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    juce::Point<float> where; // in the window
    bool closes;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CloseCase.
void PrintTo (const CloseCase& c, std::ostream* os) { *os << c.name; }

class AboutClicks : public AboutTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P (AboutClicks, CloseTheBoxOutsideTheLogoBand)
{
    open();
    mouse->click (about, GetParam().where);
    pumpMessages (80);
    EXPECT_EQ (about.isVisible(), ! GetParam().closes);
    EXPECT_EQ (visibleSiblings (*window, about), 0); // no fading copy left behind
}

// The cases pin the band's edges: y 83 closes, 84 does not, and 133 closes again. The panel starts
// at y 73, so 83 is already inside it and closes only because it misses the band.
INSTANTIATE_TEST_SUITE_P (Table, AboutClicks,
                          ::testing::Values (CloseCase { "InsideThePanelBelowTheLogo", { 515.0f, 250.0f }, true },
                                             CloseCase { "OutsideThePanel", { 100.0f, 400.0f }, true },
                                             CloseCase { "OnTheLogoBand", { 515.0f, 100.0f }, false },
                                             CloseCase { "OnTheLogoBandsTopEdge", { 400.0f, 84.0f }, false },
                                             CloseCase { "JustAboveTheLogoBand", { 515.0f, 83.0f }, true },
                                             CloseCase { "JustBelowTheLogoBand", { 515.0f, 133.0f }, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AboutTest, AClickOnTheBubbleHidesItAndKeepsTheBoxOpen)
{
    open();
    clickLogo (4);
    pumpMessages (350);
    ASSERT_TRUE (bubbleShowing());
    auto& bubble = about.getBubble();
    mouse->click (bubble, bubble.getLocalBounds().getCentre().toFloat());
    pumpMessages (400);
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_TRUE (about.isVisible());
    // Full opacity is checked as well, so a box partway through a fade does not pass as open.
    EXPECT_EQ (about.getAlpha(), 1.0f);
}
} // namespace
