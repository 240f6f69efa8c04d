/*
 * Renders a component off screen and writes it as name.png, failing the running test when the
 * encoding fails.
 */
#include "gui/Screenshot.h"

#include <gtest/gtest.h>

void saveScreenshot (juce::Component& c, const juce::String& name, juce::Rectangle<int> area)
{
    const juce::File dir (VELMORA_SCREENSHOT_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    // An output stream adds to the end of an existing file, so the old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (c.createComponentSnapshot (area.isEmpty() ? c.getLocalBounds() : area), out));
}
