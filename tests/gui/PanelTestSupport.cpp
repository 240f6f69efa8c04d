#include "gui/PanelTestSupport.h"

void saveScreenshot (juce::Component& c, const juce::String& name, juce::Rectangle<int> area)
{
    const juce::File dir (VELMORA_SCREENSHOT_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (c.createComponentSnapshot (area.isEmpty() ? c.getLocalBounds() : area), out));
}

int visibleSiblings (juce::Component& parent, const juce::Component& except)
{
    int n = 0;
    for (auto* c : parent.getChildren())
        if (c != &except && c->isVisible())
            ++n;
    return n;
}

bool takesClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}
