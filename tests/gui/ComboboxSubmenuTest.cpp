// The preset selector opened and used with real mouse events; its folder walk, order and
// selection rules are tested in the unit tests.
#include "gui/KnobTestSupport.h"
#include "gui/MenuTestSupport.h"

#include "core/GlobalSettings.h"
#include "widgets/ComboboxSubmenu.h"

namespace
{
using kestrel::ComboboxSubmenu;

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class PresetSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = kestrel::GlobalSettings().getUserDataFolder();
        ASSERT_NE (root, juce::File());
        root.deleteRecursively();
        for (const auto* name : { "Pads/Pad 1.qvp", "Pads/Pad 2.qvp", "Init.qvp" })
        {
            root.getChildFile (name).getParentDirectory().createDirectory();
            root.getChildFile (name).replaceWithText ("<?xml version=\"1.0\"?>\r\n<Velmora_SETTINGS/>\r\n");
        }
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::String path (const char* relative) const { return root.getChildFile (relative).getFullPathName(); }

    juce::File root;
    ComboboxSubmenu selector;
};

TEST_F (PresetSelectorTest, AClickOpensTheMenuAndAPickLoadsIt)
{
    SKIP_WITHOUT_DISPLAY();
    TestWindow window;
    MouseDriver mouse (window);
    ChangeCounter changes;
    selector.addChangeListener (&changes);
    window.addAndMakeVisible (selector);
    selector.setMenuLookAndFeel (&window.lookAndFeel);
    selector.setBounds (338, 13, 202, 25);
    selector.setCurrentPreset (path ("Init.qvp"), false);
    EXPECT_EQ (selector.getNameLabel().getBounds(), selector.getLocalBounds());

    // without a window manager nothing focuses the window, and a menu closes when no
    // window of the program has the focus
    window.setWantsKeyboardFocus (true);
    window.grabKeyboardFocus();

    mouse.click (selector, { 100.0f, 12.0f });
    pumpMessages (50);
    ASSERT_TRUE (hoverMenuItem (mouse, window, "Pads"));
    ASSERT_TRUE (clickMenuItem (mouse, window, "Pad 2"));
    pumpMessages (50);
    EXPECT_EQ (selector.getNameLabel().getText(), "Pad 2");
    EXPECT_EQ (selector.getCurrentPresetFile(), path ("Pads/Pad 2.qvp"));
    EXPECT_EQ (changes.count, 1);

    // dismissed: nothing
    mouse.pause();
    mouse.click (selector, { 100.0f, 12.0f });
    pumpMessages (50);
    EXPECT_EQ (openMenuWindows (window), 1);
    dismissMenus();
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (selector.getCurrentId(), 2);
    selector.removeChangeListener (&changes);
    window.removeChildComponent (&selector);
}

} // namespace
