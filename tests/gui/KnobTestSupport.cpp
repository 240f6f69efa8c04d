/*
 * Paints and reads back numbered test frames, and puts up the desktop window the control tests
 * work in.
 */
#include "KnobTestSupport.h"

juce::Image makeNumberedStrip (int frameWidth, int frameHeight, int frames)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * frames, true);
    juce::Graphics g (strip);
    for (int k = 0; k < frames; ++k)
    {
        // Frame 5 is filled with red 5, green 250 at full alpha, so it reads back as 5.
        g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 0x40));
        g.fillRect (0, k * frameHeight, frameWidth, frameHeight);
    }
    return strip;
}

int frameOnScreen (juce::Component& knob)
{
    const auto snapshot = knob.createComponentSnapshot (knob.getLocalBounds(), false, 1.0f);
    const auto pixel = snapshot.getPixelAt (snapshot.getWidth() / 2, snapshot.getHeight() / 2);
    // Frame 0 is opaque too, so -1 cannot be mistaken for it.
    if (pixel.getAlpha() == 0)
        return -1;
    return pixel.getRed();
}

TestWindow::TestWindow (juce::Rectangle<int> bounds)
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);
    setBounds (bounds);
    addToDesktop (0);
    setVisible (true);
    pumpMessages (100);
}

TestWindow::~TestWindow()
{
    // Detached here because the lookAndFeel member is destroyed before the component base.
    setLookAndFeel (nullptr);
}

void TestWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3a3631));
}
