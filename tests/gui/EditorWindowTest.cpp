/*
 * Tests how the editor window scales and when its size reaches the settings file. A window of 1030
 * x 500 keeps those bounds while a transform fits it to the editor, so the tests compare the
 * editor's pixels, the transform and the processor's windowSize with each other. Saving happens
 * some time after a size change, so many tests first wait out or remove an earlier save, act, then
 * pump messages and read the stored value again.
 */
#include "gui/EditorTestSupport.h"

#include "core/GlobalSettings.h"

namespace
{
// Loads the settings anew on each call, so a test sees what is stored at that moment. The default
// of -1 cannot be a real scale and therefore stands for "nothing stored".
double storedWindowSize (double missing = -1.0)
{
    kestrel::GlobalSettings settings;
    settings.loadProductSettings();
    return settings.getProductDouble (kestrel::GlobalSettings::windowSizeKey, missing);
}

// Has to return void, because ASSERT_TRUE leaves the enclosing function with a bare return.
void removeStoredWindowSize()
{
    kestrel::GlobalSettings settings;
    settings.loadProductSettings();
    settings.removeProductValue (kestrel::GlobalSettings::windowSizeKey);
    ASSERT_TRUE (settings.saveProductSettings());
}

float windowScale (OpenEditor& e)
{
    // mat00 is the horizontal factor of the transform; for a plain scaling it is the scale itself.
    return e.window().getTransform().mat00;
}

struct Scale
{
    double scale;
    int width, height;
    const char* name;
};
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
    // Seen from the editor, the transformed window must cover it exactly, with no gap or overhang.
    EXPECT_EQ (e.editor->getLocalArea (&e.window(), e.window().getLocalBounds()), e.editor->getLocalBounds());
    saveScreenshot (*e.editor, juce::String ("editor-") + s.name);
}

// Sizes are 1030 x 500 times the scale, for example 1.5 gives 1545 x 750. Test names may not
// contain hyphens, hence the replaced name for that case.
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

// An offer of 3000 x 1456 ends at the upper limit of 2.0, and 400 x 194 is raised to the lower
// limit of 0.5, which is 515 x 250.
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

INSTANTIATE_TEST_SUITE_P (Table, EditorHostOffer,
    ::testing::Values (Offer { 3000, 1456, 2060, 1000, 2.0 }, Offer { 400, 194, 515, 250, 0.5 },
                       Offer { 1545, 750, 1545, 750, 1.5 }));

TEST (EditorWindow, DoubleClickOnTheCornerReturnsToTheDesignSizeAndSaves)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.5);
    // Without this wait the opening's save could land after the removal and look like one caused
    // by the click.
    pumpMessages (1600); // the opening's save is done
    removeStoredWindowSize();
    auto* corner = e.editor->resizableCorner.get();
    ASSERT_NE (corner, nullptr);
    ASSERT_TRUE (corner->isShowing());

    MouseDriver mouse (*e.editor);
    // the corner takes the mouse in its lower right triangle
    mouse.click (*corner, { 14.0f, 14.0f });
    mouse.pause();
    // Longer than the 100 ms a double click takes to act, so a wrong reaction to the single click
    // would show by now.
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

// Opening at 0.75 leaves a save pending. The double click stores 1.0 well before that one is due;
// after the value is removed again, a second write would bring it back.
TEST (EditorWindow, DoubleClickWhileASaveIsPendingSavesOnce)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (0.75);
    removeStoredWindowSize();
    MouseDriver mouse (*e.editor);
    mouse.doubleClick (*e.editor->resizableCorner, { 14.0f, 14.0f });
    pumpMessages (250);
    EXPECT_DOUBLE_EQ (storedWindowSize(), 1.0);
    removeStoredWindowSize();
    pumpMessages (1600); // the opening's save was replaced, not kept
    EXPECT_EQ (storedWindowSize(), -1.0);
}

// The constructor pumps 150 ms and the test another 300, so the editor closes before the save is
// due.
TEST (EditorWindow, ClosingWithinTheSaveDelayWritesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    removeStoredWindowSize();
    {
        OpenEditor e (1.25);
        pumpMessages (300);
    }
    pumpMessages (1500);
    EXPECT_EQ (storedWindowSize(), -1.0);
}

TEST (EditorWindow, SavingTheSizeKeepsWhatAnotherInstanceChanged)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.25);
    ASSERT_TRUE (e.processor.caseSoundEnabled);
    {
        // another instance turns the case sound off while this editor is open
        kestrel::GlobalSettings other;
        other.loadProductSettings();
        other.setProductInt (kestrel::GlobalSettings::caseSoundKey, 0);
        other.setProductDouble (kestrel::GlobalSettings::brightnessKey, 0.2);
        ASSERT_TRUE (other.saveProductSettings());
    }
    pumpMessages (1700);
    EXPECT_NEAR (storedWindowSize(), 1287 / 1030.0, 1e-5); // from the width, truncated
    kestrel::GlobalSettings settings;
    settings.loadProductSettings();
    EXPECT_FALSE (settings.getProductBool (kestrel::GlobalSettings::caseSoundKey, true));
    EXPECT_DOUBLE_EQ (settings.getProductDouble (kestrel::GlobalSettings::brightnessKey, 0.0), 0.2);

    // The settings outlive the test, so its two values are taken out again for the tests that
    // follow.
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
    for (int w = 1100; w <= 1400; w += 100)
    {
        // Height is offered equal to width, which breaks the aspect on purpose and leaves the
        // correction to the constrainer. The steps come 100 ms apart, too close for a save between
        // them.
        e.editor->setBoundsConstrained (e.editor->getBounds().withSize (w, w));
        pumpMessages (100);
    }
    EXPECT_EQ (storedWindowSize(), -1.0);
    pumpMessages (1500);
    EXPECT_DOUBLE_EQ (storedWindowSize(), e.editor->getWidth() / 1030.0) << "the last size of the drag";
    // Above the third step's 1300, so the fourth step was the one saved.
    EXPECT_GT (e.editor->getWidth(), 1300);
}

} // namespace
