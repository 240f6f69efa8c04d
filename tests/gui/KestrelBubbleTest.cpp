/*
 * Drives a bubble widget inside a test window and checks what it shows, the alpha it ends with and
 * how many change messages it sends. A table test puts the bubble into a starting state, calls
 * fadeOut and compares the outcome with the row; the other two tests go through a mouse click and
 * a rendered snapshot. Fades advance on the message loop, so state checked before pumpMessages is
 * the immediate effect and state checked after it is the final one.
 */
#include "gui/KnobTestSupport.h"

#include "widgets/KestrelBubble.h"

namespace
{
using kestrel::KestrelBubble;

struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

enum class Start
{
    transparent,    // never faded in
    visible,        // faded in and showing
    fading,         // a fade-out is running
    hiddenButOpaque // hidden by its owner directly
};

struct FadeCase
{
    Start start;
    bool animates; // a fading copy appears in the parent
    int messages;
};
void PrintTo (const FadeCase& c, std::ostream* os)
{
    // Indexed by the enum's integer value, so the order must match Start.
    const char* names[] = { "transparent", "visible", "fading", "hidden but opaque" };
    *os << names[(int) c.start] << (c.animates ? " animates" : "") << ", messages " << c.messages;
}
class BubbleFadeOut : public ::testing::TestWithParam<FadeCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

// The animator fades a snapshot of a component and hides the component itself. That snapshot is an
// extra visible child of the parent, so counting visible children other than the bubble tells
// whether a fade is on screen.
int proxiesIn (juce::Component& parent, juce::Component& bubble)
{
    int n = 0;
    for (auto* c : parent.getChildren())
        if (c != &bubble && c->isVisible())
            ++n;
    return n;
}

TEST_P (BubbleFadeOut, HidesAndReportsOnlyWhenItWasThere)
{
    const auto p = GetParam();
    TestWindow window;
    KestrelBubble bubble;
    CountingListener listener;
    bubble.addChangeListener (&listener);
    // Added without being shown, because the transparent row needs a bubble that was never
    // visible.
    window.addChildComponent (bubble);
    bubble.setBounds (100, 100, 200, 40);
    bubble.setText ("Information");

    if (p.start != Start::transparent)
    {
        bubble.setVisible (true);
        // The false argument animates the bubble itself instead of a proxy, so its own alpha
        // reaches 1. The 500 ms pump outlasts the 300 ms animation.
        bubble.getAnimator().animateComponent (&bubble, bubble.getBounds(), 1.0f, 300, false, 1.0, 1.0);
        pumpMessages (500);
        ASSERT_EQ (bubble.getAlpha(), 1.0f);
    }
    if (p.start == Start::fading)
    {
        bubble.fadeOut();
        // Short enough to leave the first fade running. The count is then cleared, so the one
        // message expected for this row must arrive after this point.
        pumpMessages (50);
        listener.calls = 0;
    }
    // Hiding leaves alpha at 1, so fadeOut meets a bubble that is invisible but not transparent.
    if (p.start == Start::hiddenButOpaque)
        bubble.setVisible (false);

    bubble.fadeOut();
    EXPECT_FALSE (bubble.isVisible());
    // The fading row has animates false because the second call starts no new copy, yet the copy
    // from the first call is still there.
    EXPECT_EQ (proxiesIn (window, bubble) > 0, p.animates || p.start == Start::fading);
    EXPECT_EQ (bubble.getAnimator().isAnimating (&bubble), p.animates || p.start == Start::fading);
    pumpMessages (600);
    EXPECT_EQ (listener.calls, p.messages);
    EXPECT_EQ (proxiesIn (window, bubble), 0);
    // A bubble hidden by its owner gets its message without a fade, so its alpha stays at 1.
    EXPECT_EQ (
        bubble.getAlpha(), p.start == Start::transparent || p.animates || p.start == Start::fading ? 0.0f : 1.0f);
    // The listener is declared after the bubble and so destroyed before it; it must be
    // unregistered first.
    bubble.removeChangeListener (&listener);
}

INSTANTIATE_TEST_SUITE_P (Table, BubbleFadeOut,
    ::testing::Values (FadeCase{ Start::transparent, false, 0 }, FadeCase{ Start::visible, true, 1 },
        FadeCase{ Start::fading, false, 1 }, FadeCase{ Start::hiddenButOpaque, false, 1 }));

TEST (KestrelBubble, AClickFadesItOutAndItCanBeFadedInAgain)
{
    SKIP_WITHOUT_DISPLAY();
    TestWindow window;
    KestrelBubble bubble;
    CountingListener listener;
    bubble.addChangeListener (&listener);
    window.addChildComponent (bubble);
    bubble.setBounds (100, 100, 200, 40);
    bubble.setText ("Information");
    MouseDriver mouse (window);

    for (int round = 1; round <= 2; ++round)
    {
        bubble.setVisible (true);
        bubble.getAnimator().animateComponent (&bubble, bubble.getBounds(), 1.0f, 300, false, 1.0, 1.0);
        pumpMessages (500);
        mouse.pause();
        mouse.click (bubble, { 100.0f, 20.0f });
        EXPECT_FALSE (bubble.isVisible());
        pumpMessages (600);
        EXPECT_EQ (bubble.getAlpha(), 0.0f);
        // One message per round, so the total equals the round number.
        EXPECT_EQ (listener.calls, round);
    }

    // a second click lands on the window: the bubble is gone and sends nothing
    mouse.pause();
    // The same spot as before: the bubble's origin (100, 100) plus the click offset (100, 20).
    mouse.click (window, { 200.0f, 120.0f });
    pumpMessages (100);
    EXPECT_EQ (listener.calls, 2);
    bubble.removeChangeListener (&listener);
}

TEST (KestrelBubble, PaintsTheRoundedBodyAndTheText)
{
    SKIP_WITHOUT_DISPLAY();
    TestWindow window;
    KestrelBubble bubble;
    window.addAndMakeVisible (bubble);
    bubble.setBounds (0, 0, 200, 40);
    bubble.setAlpha (1.0f);
    bubble.setText ("Information");
    const auto image = bubble.createComponentSnapshot (bubble.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // rounded corner
    const auto body = image.getPixelAt (10, 20);
    EXPECT_EQ (body.getAlpha(), 0xf2);
    // Pixels are stored premultiplied by alpha, so reading the red back can be off by one.
    EXPECT_NEAR (body.getRed(), 0xd2, 1);
    int dark = 0;
    // Scans the middle row. The body's red of about 0xd2 gives a brightness above 0.8, well clear
    // of the 0.4 limit, so body pixels are not counted as text.
    for (int x = 0; x < 200; ++x)
        if (image.getPixelAt (x, 20).getBrightness() < 0.4f)
            ++dark;
    EXPECT_GT (dark, 10); // the text
}
} // namespace
