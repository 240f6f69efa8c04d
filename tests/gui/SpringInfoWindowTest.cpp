// The spring information panel over the picture, clicked through the window's peer.
#include "gui/PanelTestSupport.h"

#include "core/SharedData.h"
#include "editor/SpringInfoWindow.h"

namespace
{
// The panel is a plain member declared after the window, so it is destroyed first and leaves its
// parent while that still exists. The counter is destroyed before the panel, so TearDown must take
// it off the panel's listeners.
class SpringInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<TestWindow> (juce::Rectangle<int> { 20, 20, 700, 340 });
        mouse = std::make_unique<MouseDriver> (*window);
        window->addChildComponent (panel); // as the window adds it: hidden
        panel.setBounds (288, 103, 375, 167);
        panel.addChangeListener (&counter);
    }

    void TearDown() override { panel.removeChangeListener (&counter); }

    void show()
    {
        panel.showAnimated();
        // Lets the fade-in end, so that the alpha has reached 1 when a test reads it.
        pumpMessages (100);
    }

    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    SpringInfoWindow panel;
    ChangeCounter counter;
};

TEST_F (SpringInfoTest, StartsHiddenAndFadesIn)
{
    EXPECT_FALSE (panel.isVisible());
    // No model has been set yet, which the panel reports as -1.
    EXPECT_EQ (panel.getModelIndex(), -1);
    panel.setModelText (3, "A long tank with three springs.");
    show();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getAlpha(), 1.0f);
    EXPECT_EQ (panel.getModelIndex(), 3);
    EXPECT_TRUE (panel.isAlwaysOnTop());
}

TEST_F (SpringInfoTest, OneClickHidesItWithOneMessageAndEveryShowingStartsTheCountAgain)
{
    panel.setModelText (0, "Two springs.");
    // The counter is not reset between rounds, so the expected total equals the number of the
    // showing: 1 after the first click, 2 after the second.
    for (int showing = 1; showing <= 2; ++showing)
    {
        show();
        // on the label: it lets the click through to the panel
        mouse->click (panel, { 187.0f, 80.0f });
        mouse->pause();
        pumpMessages (100);
        EXPECT_FALSE (panel.isVisible()) << "showing " << showing;
        EXPECT_EQ (counter.messages, showing);
        EXPECT_EQ (visibleSiblings (*window, panel), 0); // the fading copy has gone
    }
}

TEST_F (SpringInfoTest, AnEmptyTextMakesItTransparentAndHidingThenDoesNothing)
{
    panel.setModelText (1, "One spring.");
    show();
    // An empty text still stores a model but sets the alpha to 0, and visibility is left alone.
    panel.setModelText (23, {});
    EXPECT_EQ (panel.getAlpha(), 0.0f);
    EXPECT_TRUE (panel.isVisible()); // visibility stays as it was
    // At alpha 0 hiding returns without effect: the panel stays visible, no fading copy appears
    // and no message is sent.
    panel.hideAnimated();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (visibleSiblings (*window, panel), 0);
    pumpMessages (60);
    EXPECT_EQ (counter.messages, 0);

    panel.setModelText (1, "One spring.");
    // A new text alone brings the alpha back, without another call to showAnimated.
    EXPECT_EQ (panel.getAlpha(), 1.0f);
}

TEST_F (SpringInfoTest, TheLabelKeepsItsDesignBoundsAtAnyPanelSize)
{
    // The label fits the first size, ending at x = 367 of 375 and y = 165 of 167. It is not laid
    // out again for the others, so at 200 by 100 it reaches beyond the panel.
    for (const auto size : { juce::Point<int> (375, 167), juce::Point<int> (500, 300), juce::Point<int> (200, 100) })
    {
        panel.setSize (size.x, size.y);
        show();
        const auto& label = panel.getTextLabel();
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 15, 359, 150));
        EXPECT_EQ (label.getParentComponent(), &panel);
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffd2d2d2));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
        EXPECT_FALSE (takesClicks (label));
    }
}

TEST_F (SpringInfoTest, ScreenshotOverTheModelPicture)
{
    auto shared = SharedData::getSharedData();
    // Stops the test here when no model is loaded, since index 0 is used below.
    ASSERT_GT (shared->modelCount, 0);
    const auto model = shared->getSpringModel (0);
    juce::ImageComponent picture;
    picture.setImage (shared->modelPictures[0], juce::RectanglePlacement::stretchToFit);
    // Added after the panel, yet the panel is drawn above it because it is always on top.
    window->addAndMakeVisible (picture);
    picture.setBounds (288, 103, 375, 170);
    juce::Label name ({}, model.name + "  " + model.springCountLabel);
    name.setJustificationType (juce::Justification::centred);
    window->addAndMakeVisible (name);
    name.setBounds (365, 75, 220, 25);

    // The first picture is taken with the panel still hidden, the second with it shown. Both use
    // the same area, which holds the name and the model picture with 8 pixels to spare on the left
    // and right, so they can be compared directly.
    saveScreenshot (*window, "spring_picture", { 280, 70, 391, 210 });
    panel.setModelText (0, model.description);
    show();
    saveScreenshot (*window, "spring_info_panel", { 280, 70, 391, 210 });
    EXPECT_EQ (panel.getTextLabel().getText(), model.description);
}
} // namespace
