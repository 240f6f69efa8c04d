/*
 * Drives saving and deleting presets from a small on-screen bar, through real mouse clicks and the
 * modal dialogs they open, and checks the results on disk and in the selector. Each test starts
 * from a presets folder that the fixture has emptied and seeded with two files. A click reaches
 * PresetActions through a button's onClick; the test then waits for the modal dialog, answers it
 * and compares the files, the recorded save paths and the selector's text. The bar's own callbacks
 * stand in for the plug-in's saving, so a test can make a save fail by setting one string.
 */
#include "gui/DialogTestSupport.h"
#include "gui/KnobTestSupport.h"
#include "gui/MouseDriver.h"
#include "gui/ToleratedXErrors.h"

#include "editor/PresetActions.h"
#include "widgets/ComboboxSubmenu.h"
#include "widgets/KestrelButton.h"

#include <gtest/gtest.h>

namespace
{
/** The header's preset bar: the selector and the save and delete buttons, on the desktop. */
struct PresetBar : TestWindow
{
    PresetBar()
    {
        juce::Image image (juce::Image::ARGB, 62, 50, true);
        image.clear (image.getBounds(), juce::Colours::grey);
        addAndMakeVisible (selector);
        selector.setBounds (338, 13, 202, 25);
        // The selector ends at x = 338 + 202 = 540, so the save button starts one pixel further
        // on, at 541.
        for (auto* b : { &saveButton, &deleteButton })
        {
            addAndMakeVisible (*b);
            b->setupWithListener (image, image, b == &saveButton ? 541 : 573, 13, nullptr);
            b->setImageScale (2);
        }
        saveButton.onClick = [this] { actions.chooseSavePresetFile(); };
        deleteButton.onClick = [this] { actions.confirmDeletePreset(); };
        // The tests look for the chooser as a modal JUCE component, which a dialog of the
        // operating system would not be.
        actions.useNativeChooser = false;
        // Returns an empty string for success and otherwise the reason to show. A preset failure
        // returns first, so nothing is recorded or written in that case.
        actions.savePreset = [this] (const juce::String& path) -> juce::String
        {
            if (failure.isNotEmpty())
                return failure;
            saved.add (path);
            return juce::File (path).replaceWithText ("<Velmora_SETTINGS/>") ? "" : "not written";
        };
        // Stays empty until a save is reported as done, which lets a test tell a failed save from
        // a finished one.
        actions.onSaved = [this] (const juce::String& path) { presetPath = path; };
        selector.setCurrentPreset ("Init", true);
    }

    kestrel::ComboboxSubmenu selector;
    kestrel::KestrelButton saveButton, deleteButton;
    kestrel::GlobalSettings settings;
    // Declared after the selector and the settings because it is constructed from them; members
    // are destroyed in reverse order, so it also goes before they do.
    PresetActions actions{ selector, settings, *this };
    juce::StringArray saved;
    juce::String failure, presetPath;
};

/** Types a name into the open save chooser and presses its Save button. */
void saveAs (const juce::String& name)
{
    auto* dialog = waitForModal<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    browser->setFileName (name);
    clickButton (*dialog, "Save");
}

class PresetActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp and the test body does not run, but TearDown still does,
        // with bar null.
        if (!haveDisplay())
            GTEST_SKIP() << "no display";
        juce::Desktop::getInstance().getDisplays();
        installToleratedXErrorHandler();
        kestrel::GlobalSettings settings;
        folder = settings.getUserDataFolder();
        // Clears what an earlier run may have left, since one test counts the presets exactly.
        folder.deleteRecursively();
        folder.getChildFile ("Pads").createDirectory();
        folder.getChildFile ("Pads/Pad 1.qvp").replaceWithText ("<Velmora_SETTINGS/>");
        folder.getChildFile ("Init.qvp").replaceWithText ("<Velmora_SETTINGS/>");
        bar = std::make_unique<PresetBar>();
        pumpMessages (50);
    }

    void TearDown() override
    {
        // The bar goes first and pending messages are delivered while the folder still exists;
        // only then are the files removed.
        bar.reset();
        pumpMessages (50);
        folder.deleteRecursively();
    }

    // Pumps messages after the click so that work posted by the handler runs before the test goes
    // on.
    void clickOn (kestrel::KestrelButton& button)
    {
        MouseDriver mouse (*bar);
        mouse.click (button, button.getLocalBounds().getCentre().toFloat());
        pumpMessages (50);
    }

    juce::File folder;
    std::unique_ptr<PresetBar> bar;
};

TEST_F (PresetActionsTest, SaveAddsTheExtensionSelectsThePresetAndDeleteRemovesExactlyIt)
{
    clickOn (bar->saveButton);
    saveAs ("Warm Room");
    const auto file = folder.getChildFile ("Warm Room.qvp");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (bar->saved, juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (bar->presetPath, file.getFullPathName());
    EXPECT_EQ (bar->selector.getNameLabel().getText(), "Warm Room");
    EXPECT_EQ (bar->selector.getCurrentPresetFile(), file.getFullPathName());

    clickOn (bar->deleteButton);
    auto* box = waitForModal<juce::AlertWindow>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete Preset");
    EXPECT_EQ (box->getDescription(), "Delete Preset. Are you sure you want to delete Warm Room?");
    clickButton (*box, "OK");
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (folder.getChildFile ("Init.qvp").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Pads/Pad 1.qvp").existsAsFile());
    // the list is walked again a second later, without the deleted preset
    pumpMessages (1200);
    EXPECT_FALSE (bar->selector.getPresetFiles().contains (file));
    // Two seeded presets plus Warm Room minus the deleted one leaves 2.
    EXPECT_EQ (bar->selector.getPresetFiles().size(), 2);
}

TEST_F (PresetActionsTest, CancelInTheConfirmationKeepsThePreset)
{
    // Selects by full path a preset in a subfolder; the question must still name it without folder
    // or extension.
    bar->selector.setCurrentPreset (folder.getChildFile ("Pads/Pad 1.qvp").getFullPathName(), true);
    clickOn (bar->deleteButton);
    auto* box = waitForModal<juce::AlertWindow>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getDescription(), "Delete Preset. Are you sure you want to delete Pad 1?");
    clickButton (*box, "Cancel");
    EXPECT_TRUE (folder.getChildFile ("Pads/Pad 1.qvp").existsAsFile());
}

TEST_F (PresetActionsTest, AFailedSaveShowsTheReasonAndKeepsTheSelection)
{
    bar->failure = "The presets folder is read-only.";
    // Taken before the click, so the comparison holds whatever the selector reports for its
    // starting preset.
    const auto before = bar->selector.getCurrentPresetFile();
    clickOn (bar->saveButton);
    saveAs ("Broken");
    auto* box = waitForModal<juce::AlertWindow>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getDescription(), "Preset Not Saved. The presets folder is read-only.");
    clickButton (*box, "OK");
    EXPECT_EQ (bar->selector.getCurrentPresetFile(), before);
    EXPECT_TRUE (bar->presetPath.isEmpty());
}

TEST_F (PresetActionsTest, APresetGoesWhereTheChooserPointsOutsideThePresetsFolderToo)
{
    // A sibling of the presets folder, which TearDown does not remove, so the test deletes it
    // itself at the end.
    const auto elsewhere = folder.getParentDirectory().getChildFile ("Other Drive");
    elsewhere.createDirectory();
    clickOn (bar->saveButton);
    saveAs (elsewhere.getChildFile ("Away").getFullPathName());
    pumpMessages (50);
    const auto file = elsewhere.getChildFile ("Away.qvp");
    EXPECT_EQ (bar->saved, juce::StringArray (file.getFullPathName()));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (bar->presetPath, file.getFullPathName());
    EXPECT_EQ (bar->selector.getNameLabel().getText(), "Away");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr); // no refusal shown
    elsewhere.deleteRecursively();
}

TEST_F (PresetActionsTest, ANameThatGainsItsExtensionAsksBeforeReplacing)
{
    clickOn (bar->saveButton);
    // Typed without its extension, the name matches no file; only Init.qvp, seeded by SetUp,
    // exists and would be overwritten.
    saveAs ("Init");
    auto* box = waitForModal<juce::AlertWindow>();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getDescription().contains ("\"Init\"")) << box->getDescription();
    clickButton (*box, "Replace");
    EXPECT_EQ (bar->saved, juce::StringArray (folder.getChildFile ("Init.qvp").getFullPathName()));
}

TEST_F (PresetActionsTest, ClosingTheWindowWithTheChooserOpenIsSafe)
{
    clickOn (bar->saveButton);
    ASSERT_NE (waitForModal<juce::FileChooserDialogBox>(), nullptr);
    // Destroys the actions object while its chooser is still up. The pumping afterwards gives late
    // messages the chance to arrive with their owner gone, and no modal component may remain.
    bar.reset();
    pumpMessages (100);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
} // namespace
