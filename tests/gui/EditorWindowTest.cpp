/*
 * Checks that the editor's pixel size, the window's scale and the stored window size stay in step.
 * The window keeps its 1030 x 500 design bounds and is scaled by a transform, while the editor
 * takes the real size. Opening and resizing save the size only after a delay, so tests pump
 * messages past it or clear the stored value to tell one save from another. The relaunch tests
 * save at once instead and reopen from what was stored.
 */
#include "gui/EditorTestSupport.h"

#include "core/GlobalSettings.h"
#include "editor/EditorTexts.h"
#include "editor/OptionsMenu.h"

namespace
{
// Loads the settings afresh, so it sees what was last saved. The default of -1 means nothing is
// stored, as no real scale is negative.
double storedWindowSize (double missing = -1.0)
{
    kestrel::GlobalSettings settings;
    settings.loadProductSettings();
    return settings.getProductDouble (kestrel::GlobalSettings::windowSizeKey, missing);
}

void removeStoredWindowSize()
{
    kestrel::GlobalSettings settings;
    settings.loadProductSettings();
    settings.removeProductValue (kestrel::GlobalSettings::windowSizeKey);
    // A failed ASSERT leaves only this helper; the calling test records the failure and runs on.
    ASSERT_TRUE (settings.saveProductSettings());
}

float windowScale (OpenEditor& e)
{
    return e.window().getTransform().mat00;
}

struct Scale
{
    double scale;
    int width, height;
    const char* name;
};
// GoogleTest finds this overload by argument type and prints the scale instead of the struct's raw
// bytes.
void PrintTo (const Scale& s, std::ostream* os) { *os << s.scale; }
class EditorAtScale : public ::testing::TestWithParam<Scale>
{
};

TEST_P (EditorAtScale, OpensScaledWithTheWholeWindow)
{
    SKIP_WITHOUT_DISPLAY();
    const auto& s = GetParam();
    OpenEditor e (s.scale);
    ASSERT_NE (e.editor, nullptr);
    EXPECT_TRUE (e.editor->isOnDesktop());
    EXPECT_EQ (e.editor->getWidth(), s.width);
    EXPECT_EQ (e.editor->getHeight(), s.height);
    EXPECT_EQ (e.window().getBounds(), juce::Rectangle<int> (0, 0, 1030, 500)); // never resized itself
    EXPECT_FLOAT_EQ (windowScale (e), (float) s.scale);
    // The transform must map the design area exactly onto the editor: at 1.5, 1030 x 500 becomes
    // 1545 x 750 with no strip left over.
    EXPECT_EQ (e.editor->getLocalArea (&e.window(), e.window().getLocalBounds()), e.editor->getLocalBounds());
    saveScreenshot (*e.editor, juce::String ("editor-") + s.name);
}

// GoogleTest allows only letters, digits and underscores in a parameter name, so the hyphenated
// one is respelled.
INSTANTIATE_TEST_SUITE_P (Table, EditorAtScale,
    ::testing::Values (Scale { 0.5, 515, 250, "half" }, Scale { 1.0, 1030, 500, "design" },
                       Scale { 1.5, 1545, 750, "one-and-a-half" }, Scale { 2.0, 2060, 1000, "double" }),
    [] (const auto& info) { return std::string (info.param.name) == "one-and-a-half" ? std::string ("oneAndAHalf")
                                                                                     : std::string (info.param.name); });

struct Offer
{
    int width, height;
    int expectedWidth, expectedHeight;
    double expectedScale;
};
class EditorHostOffer : public ::testing::TestWithParam<Offer>
{
};

TEST_P (EditorHostOffer, KeepsLimitsAndAspect)
{
    SKIP_WITHOUT_DISPLAY();
    const auto& o = GetParam();
    OpenEditor e;
    // what a host's resize request goes through
    e.editor->setBoundsConstrained (e.editor->getBounds().withSize (o.width, o.height));
    EXPECT_EQ (e.editor->getWidth(), o.expectedWidth);
    EXPECT_EQ (e.editor->getHeight(), o.expectedHeight);
    EXPECT_DOUBLE_EQ (e.processor.windowSize, o.expectedScale);
    EXPECT_FLOAT_EQ (windowScale (e), (float) o.expectedScale);
}

// The first offer is above the upper limit and ends at 2060 x 1000, the second is below the lower
// limit and ends at 515 x 250, and the third fits and stays as it is.
INSTANTIATE_TEST_SUITE_P (Table, EditorHostOffer,
    ::testing::Values (Offer { 3000, 1456, 2060, 1000, 2.0 }, Offer { 400, 194, 515, 250, 0.5 },
                       Offer { 1545, 750, 1545, 750, 1.5 }));

TEST (EditorWindow, DoubleClickOnTheCornerReturnsToTheDesignSizeAndSaves)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.5);
    pumpMessages (1600); // the opening's save is done
    // With the opening's save done and removed, a stored value found later can only come from the
    // clicks.
    removeStoredWindowSize();
    auto* corner = e.editor->resizableCorner.get();
    ASSERT_NE (corner, nullptr);
    ASSERT_TRUE (corner->isShowing());

    MouseDriver mouse (*e.editor);
    // the corner takes the mouse in its lower right triangle
    mouse.click (*corner, { 14.0f, 14.0f });
    mouse.pause();
    pumpMessages (200);
    EXPECT_EQ (e.editor->getWidth(), 1545) << "a single click changes nothing";
    EXPECT_EQ (storedWindowSize(), -1.0);

    mouse.doubleClick (*corner, { 14.0f, 14.0f });
    EXPECT_EQ (e.editor->getWidth(), 1545) << "not before 100 ms";
    pumpMessages (250);
    EXPECT_EQ (e.editor->getWidth(), 1030);
    EXPECT_EQ (e.editor->getHeight(), 500);
    EXPECT_DOUBLE_EQ (e.processor.windowSize, 1.0);
    EXPECT_FLOAT_EQ (windowScale (e), 1.0f);
    EXPECT_DOUBLE_EQ (storedWindowSize(), 1.0);
}

TEST (EditorWindow, DoubleClickWhileASaveIsPendingSavesOnce)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (0.75);
    removeStoredWindowSize();
    MouseDriver mouse (*e.editor);
    mouse.doubleClick (*e.editor->resizableCorner, { 14.0f, 14.0f });
    pumpMessages (250);
    EXPECT_DOUBLE_EQ (storedWindowSize(), 1.0);
    // Cleared a second time while the opening's delay may still run: a leftover save would write a
    // value again within the next 1600 ms.
    removeStoredWindowSize();
    pumpMessages (1600); // the opening's save was replaced, not kept
    EXPECT_EQ (storedWindowSize(), -1.0);
}

TEST (EditorWindow, ClosingWithinTheSaveDelayWritesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    removeStoredWindowSize();
    {
        OpenEditor e (1.25);
        pumpMessages (300);
    }
    // Together with the 300 ms above, this waits past the save delay, so a save that outlived the
    // editor would show.
    pumpMessages (1500);
    EXPECT_EQ (storedWindowSize(), -1.0);
}

TEST (EditorWindow, SavingTheSizeKeepsWhatAnotherInstanceChanged)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.25);
    // The case sound must start on, or switching it off below would prove nothing.
    ASSERT_TRUE (e.processor.caseSoundEnabled);
    {
        // another instance turns the case sound off while this editor is open
        kestrel::GlobalSettings other;
        other.loadProductSettings();
        other.setProductInt (kestrel::GlobalSettings::caseSoundKey, 0);
        other.setProductDouble (kestrel::GlobalSettings::brightnessKey, 0.2);
        ASSERT_TRUE (other.saveProductSettings());
    }
    // The editor's delayed save now runs after the other instance's write. It must keep both
    // foreign values and not write back what it read at opening.
    pumpMessages (1700);
    // 1287 / 1030 is about 1.24951, so the tolerance of 1e-5 still tells it from the requested
    // 1.25.
    EXPECT_NEAR (storedWindowSize(), 1287 / 1030.0, 1e-5); // from the width, 1287.5 rounded down
    kestrel::GlobalSettings settings;
    settings.loadProductSettings();
    EXPECT_FALSE (settings.getProductBool (kestrel::GlobalSettings::caseSoundKey, true));
    EXPECT_DOUBLE_EQ (settings.getProductDouble (kestrel::GlobalSettings::brightnessKey, 0.0), 0.2);

    // The settings file outlives this test, so the changed switches are taken out again.
    settings.removeProductValue (kestrel::GlobalSettings::brightnessKey);
    settings.removeProductValue (kestrel::GlobalSettings::caseSoundKey);
    settings.saveProductSettings();
}

TEST (EditorWindow, ResizeSavesOnceAfterTheDelay)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    pumpMessages (1600);
    removeStoredWindowSize();
    // Four sizes come 100 ms apart, faster than the save delay, so nothing may be stored until the
    // steps end. The offers are square and the aspect rule decides the final size, which is why
    // the expected scale is read from the editor.
    for (int w = 1100; w <= 1400; w += 100)
    {
        e.editor->setBoundsConstrained (e.editor->getBounds().withSize (w, w));
        pumpMessages (100);
    }
    EXPECT_EQ (storedWindowSize(), -1.0);
    pumpMessages (1500);
    EXPECT_DOUBLE_EQ (storedWindowSize(), e.editor->getWidth() / 1030.0) << "the last size of the drag";
    EXPECT_GT (e.editor->getWidth(), 1300);
}

/** Runs one of the options menu's window-size items, as choosing it does. */
bool chooseWindowSize (OpenEditor& e, int item)
{
    auto& w = e.window();
    // Builds the menu without showing it, so an item's action can be run directly.
    w.createSettingsMenu();
    for (juce::PopupMenu::MenuItemIterator top (w.settingsMenu); top.next();)
    {
        // The submenu is dereferenced below, so an item without one has to be passed over.
        if (top.getItem().text != velmora::texts::windowSizeMenu || top.getItem().subMenu == nullptr)
            continue;
        for (juce::PopupMenu::MenuItemIterator it (*top.getItem().subMenu); it.next();)
        {
            if (it.getItem().text == velmora::texts::windowSizes[item] && it.getItem().action)
            {
                it.getItem().action();
                return true;
            }
        }
    }
    // No match is reported to the caller, whose ASSERT then stops the test instead of letting it
    // measure an unchanged size.
    return false;
}

/** How the editor came to its size: a width dragged, or an item of the options menu. */
struct Relaunch
{
    // Read only when menuItem is negative.
    int draggedWidth;
    // An index into windowSizes, or -1 for a dragged width.
    int menuItem;
};
void PrintTo (const Relaunch& r, std::ostream* os)
{
    if (r.menuItem >= 0)
        *os << velmora::texts::windowSizes[r.menuItem];
    else
        *os << r.draggedWidth;
}
class EditorRelaunch : public ::testing::TestWithParam<Relaunch>
{
};

// Sizes are compared as text so that a failed comparison prints readable values such as
// "1287x624".
std::string sizeOf (const juce::Component& c)
{
    return std::to_string (c.getWidth()) + "x" + std::to_string (c.getHeight());
}

TEST_P (EditorRelaunch, KeepsItsSizeOverTenRelaunches)
{
    SKIP_WITHOUT_DISPLAY();
    const auto& r = GetParam();
    std::string size;
    {
        OpenEditor e;
        auto* editor = e.editor.get();
        ASSERT_NE (editor, nullptr);
        if (r.menuItem >= 0)
        {
            ASSERT_TRUE (chooseWindowSize (e, r.menuItem));
        }
        else
        {
            // the right edge dragged: the aspect ratio gives the height
            editor->getConstrainer()->setBoundsForComponent (editor, editor->getBounds().withWidth (r.draggedWidth),
                false, false, false, true);
            ASSERT_EQ (editor->getWidth(), r.draggedWidth);
        }
        // Saves at once, so the relaunches don't have to wait for the delay.
        ASSERT_TRUE (editor->saveWindowSize());
        size = sizeOf (*editor);
    }

    std::vector<std::string> opened, checked;
    for (int i = 0; i < 10; ++i)
    {
        OpenEditor e (std::nullopt); // a new processor with what the last one stored
        ASSERT_NE (e.editor, nullptr);
        opened.push_back (sizeOf (*e.editor));
        // what a host's size check goes through
        e.editor->setBoundsConstrained (e.editor->getBounds());
        checked.push_back (sizeOf (*e.editor));
        // Saving in each round makes a rounding loss add up: if 1287 came back as 1286.99 and were
        // cut to 1286, later rounds would start from the smaller size.
        ASSERT_TRUE (e.editor->saveWindowSize());
    }
    EXPECT_EQ (opened, std::vector<std::string> (10, size));
    EXPECT_EQ (checked, opened);
    removeStoredWindowSize();
}

// The widths include both limits, their neighbours 516 and 2059, and 1029 and 1031 on either side
// of the design width.
INSTANTIATE_TEST_SUITE_P (Table, EditorRelaunch,
    ::testing::Values (Relaunch { 0, 0 }, Relaunch { 0, 1 }, Relaunch { 0, 2 }, Relaunch { 515, -1 },
                       Relaunch { 516, -1 }, Relaunch { 600, -1 }, Relaunch { 765, -1 }, Relaunch { 900, -1 },
                       Relaunch { 1029, -1 }, Relaunch { 1031, -1 }, Relaunch { 1100, -1 }, Relaunch { 1287, -1 },
                       Relaunch { 1500, -1 }, Relaunch { 1545, -1 }, Relaunch { 1800, -1 }, Relaunch { 2000, -1 },
                       Relaunch { 2059, -1 }, Relaunch { 2060, -1 }),
    [] (const auto& info)
    {
        // The percent sign is not allowed in a test name, so the item "75%" gives "Menu75".
        const auto& r = info.param;
        return r.menuItem >= 0 ? "Menu" + juce::String (velmora::texts::windowSizes[r.menuItem]).trimCharactersAtEnd ("%").toStdString()
                               : "Dragged" + std::to_string (r.draggedWidth);
    });

} // namespace
