// The header bar of the open editor, its options menu, notifications, presets and randomiser,
// used with real mouse events.
#include "gui/DialogTestSupport.h"
#include "gui/EditorTestSupport.h"
#include "gui/MenuTestSupport.h"

#include "core/PresetFile.h"
#include "editor/OptionsMenu.h"
#include "support/TestScratch.h"

namespace
{
using kestrel::GlobalSettings;

// Clicks the centre of a component inside the editor, then pumps messages so that what the click
// set off has run before the caller looks.
void click (OpenEditor& e, juce::Component& c)
{
    MouseDriver mouse (*e.editor);
    mouse.click (c, c.getLocalBounds().getCentre().toFloat());
    pumpMessages (60);
}

/** Waits for a menu item to show (a loaded machine opens menus late). */
bool waitForMenuItem (juce::Component& parent, const juce::String& text, int ms = 3000)
{
    // Looks before it pumps, so an item already on show costs no waiting; otherwise it retries
    // every 20 ms until ms is used up.
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (findMenuItem (parent, text) != nullptr)
            return true;
        pumpMessages (20);
    }
    return false;
}

/** Follows a path of items through an open menu: hovers each submenu, clicks the last item. */
bool followMenuPath (MouseDriver& mouse, juce::Component& parent, const juce::StringArray& path)
{
    // For { "Display", "Brightness", "+5%" } the first two are hovered to open their submenus and
    // the third is clicked. The path needs at least one entry, and the first item that fails to
    // show ends the walk with false.
    for (int i = 0; i < path.size() - 1; ++i)
        if (!waitForMenuItem (parent, path[i]) || !hoverMenuItem (mouse, parent, path[i]))
            return false;
    return waitForMenuItem (parent, path[path.size() - 1]) && clickMenuItem (mouse, parent, path[path.size() - 1]);
}

/** Opens the options menu with a click on its button and follows a path of items through it. */
bool chooseOption (OpenEditor& e, const juce::StringArray& path)
{
    auto& w = e.window();
    MouseDriver mouse (*e.editor);
    mouse.pause();
    mouse.click (w.optionsButton, w.optionsButton.getLocalBounds().getCentre().toFloat());
    pumpMessages (100);
    const auto clicked = followMenuPath (mouse, w, path);
    pumpMessages (50);
    // Also reached when the path failed, so no open menu is left to swallow the caller's next
    // click.
    dismissMenus();
    return clicked;
}

// Loads the file on each call, so a test sees the latest choice. Callers keep the settings object
// alive while they read from the returned element.
juce::XmlElement* productFile (GlobalSettings& files)
{
    return files.loadProductSettings();
}

// Loads before it sets, so that the save carries the file's other values along with the changed
// one.
void setMakerSwitch (const char* key, int value)
{
    GlobalSettings files;
    files.loadMakerSettings();
    files.setMakerInt (key, value);
    files.saveMakerSettings();
}

struct Placed
{
    const char* title;
    juce::Rectangle<int> bounds;
};

TEST (HeaderBar, ButtonsCarryTheirTitlesAndBounds)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    // This table and the components below are matched by position, so an entry added to one needs
    // its partner at the same place in the other.
    const Placed table[] = { { "Prev Preset", { 317, 13, 21, 12 } }, { "Next Preset", { 317, 27, 21, 12 } },
        { "Preset Box", { 338, 13, 202, 25 } }, { "Save Preset", { 541, 13, 31, 25 } },
        { "Delete Preset", { 573, 13, 31, 25 } }, { "Randomizer", { 605, 13, 31, 25 } },
        { "Notifications", { 898, 16, 20, 20 } }, { "Options", { 928, 16, 20, 20 } },
        { "Bypass", { 958, 16, 20, 20 } } };
    juce::Component* components[] = { &w.prevPresetButton, &w.nextPresetButton, &w.presetSelector, &w.savePresetButton,
        &w.deletePresetButton, &w.randomizerButton, &w.notificationsButton, &w.optionsButton, &w.bypassButton };
    for (size_t i = 0; i < std::size (table); ++i)
    {
        EXPECT_EQ (components[i]->getTitle(), table[i].title);
        EXPECT_EQ (components[i]->getBounds(), table[i].bounds) << table[i].title;
        EXPECT_TRUE (components[i]->isVisible()) << table[i].title;
    }
    EXPECT_EQ (w.notificationBadge.getBounds(), juce::Rectangle<int> (910, 13, 11, 16));
    EXPECT_EQ (w.socialMenuButton.getBounds(), juce::Rectangle<int> (0, 0, 185, 46));
    EXPECT_EQ (w.presetBarBox.getBounds(), juce::Rectangle<int> (315, 12, 322, 29));
    EXPECT_EQ (w.headerButtonsBox.getBounds(), juce::Rectangle<int> (893, 12, 92, 29));
    EXPECT_EQ (w.pluginNameLabel.getText(), "VELMORA");
    EXPECT_TRUE (w.notificationsButton.isToggleable());
}

// Looks at direct children only; a drawable inside a button or another child is not counted.
int drawablesIn (juce::Component& c)
{
    int n = 0;
    for (auto* child : c.getChildren())
        if (dynamic_cast<juce::Drawable*> (child) != nullptr)
            ++n;
    return n;
}

TEST (HeaderBar, RebuildsLeaveOneOfEverything)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    // Rebuilt twice on top of the opening's own build, so controls that were added without
    // clearing the old ones would show up as doubled counts.
    w.rebuildControls();
    w.rebuildControls();
    EXPECT_EQ (w.buttonList.size(), 8);
    EXPECT_EQ (w.buttonList[0], &w.bypassButton);
    EXPECT_EQ (std::count (w.buttonList.begin(), w.buttonList.end(), &w.bypassButton), 1);
    EXPECT_EQ (w.knobList.size(), 25);
    EXPECT_EQ (w.boxList.size(), 2);
    EXPECT_EQ (drawablesIn (w), 1); // the logo
    int items = 0, separators = 0;
    // The iterator stays on the top level here, and separators are items of their own, so the two
    // are counted apart.
    for (juce::PopupMenu::MenuItemIterator it (w.socialMenu); it.next();)
        ++(it.getItem().isSeparator ? separators : items);
    EXPECT_EQ (items, 6);
    EXPECT_EQ (separators, 1);
}

class HeaderOptions : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running. Otherwise each test starts from reset
    // product settings and a right-handed mouse, whatever an earlier test chose.
    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "no display";
        TestScratch::resetProductSettings();
        setMakerSwitch (GlobalSettings::leftHandedMouseKey, 0);
    }
    void TearDown() override
    {
        // The tests write real settings files through the menu, so the values are put back for the
        // tests that follow.
        TestScratch::resetProductSettings();
        setMakerSwitch (GlobalSettings::leftHandedMouseKey, 0);
        setMakerSwitch (GlobalSettings::notificationsKey, 0); // the test home's: no downloads
    }
};

TEST_F (HeaderOptions, TheOpenMenuShowsEveryItemAndAChoiceIsWrittenAtOnce)
{
    // SetUp has already dealt with an absent display, but the macro also initialises the displays
    // and installs the X error handler.
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    MouseDriver mouse (*e.editor);
    mouse.click (w.optionsButton, w.optionsButton.getLocalBounds().getCentre().toFloat());
    pumpMessages (300);
    ASSERT_EQ (openMenuWindows (w), 1);
    for (const auto* text : { "Tail Block Size", "Load IR in Audio Thread", "Reduce CPU Load", "Case Sound",
             "Plug-in State", "Show Notifications", "Left-Handed Mouse", "Accelerate GUI", "Display", "Window Size",
             "Visit the Velmora Website", "About Velmora" })
        EXPECT_NE (findMenuItem (w, text), nullptr) << text;
    ASSERT_TRUE (hoverMenuItem (mouse, w, "Display"));
    ASSERT_TRUE (hoverMenuItem (mouse, w, "Brightness"));
    // Three windows at once: the options menu, its Display submenu and the Brightness submenu
    // inside that.
    EXPECT_EQ (openMenuWindows (w), 3);
    saveScreenshot (*e.editor, "options-menu");
    // The menu has to be gone before chooseOption clicks the options button again.
    dismissMenus();

    ASSERT_TRUE (chooseOption (e, { "Case Sound" }));
    GlobalSettings files;
    // The default of -1 tells an attribute that was never written from a stored 0. The file is
    // read without waiting, and the processor's live value is checked beside it.
    EXPECT_EQ (productFile (files)->getIntAttribute ("CaseSound", -1), 0);
    EXPECT_FALSE (e.processor.caseSoundEnabled.load());

    ASSERT_TRUE (chooseOption (e, { "Tail Block Size", "1024" }));
    EXPECT_EQ (productFile (files)->getIntAttribute ("TailBlockSize", -1), 1024);
    EXPECT_EQ (e.processor.tailBlockSize.load(), 1024);
}

TEST_F (HeaderOptions, WindowSizeResizesTheEditorAndStoresItsScale)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    ASSERT_TRUE (chooseOption (e, { "Window Size", "75%" }));
    // 75% of 1030 is 772.5, which is cut to 772. The stored scale follows that real width, about
    // 0.74951, and not the 0.75 of the item.
    EXPECT_EQ (e.editor->getWidth(), 772);
    EXPECT_EQ (e.editor->getHeight(), 375);
    GlobalSettings files;
    EXPECT_NEAR (productFile (files)->getDoubleAttribute ("WindowSize"), 772.0 / 1030.0, 1.0e-5);
    // The rebuilt menu must still tick 75% although the stored scale is slightly below it. The
    // iterator's second argument makes it descend into the submenus.
    e.window().createSettingsMenu();
    for (juce::PopupMenu::MenuItemIterator it (e.window().settingsMenu, true); it.next();)
    {
        if (it.getItem().text == "75%")
        {
            EXPECT_TRUE (it.getItem().isTicked);
        }
    }
}

TEST_F (HeaderOptions, LeftHandedMouseSwapsTheButtonsOfEveryControlAtOnce)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    ASSERT_TRUE (chooseOption (e, { "Left-Handed Mouse" }));
    EXPECT_TRUE (e.processor.leftHandedMouse);
    // The temporary settings object lives until the end of the full expression, so the element can
    // be read in this one statement.
    EXPECT_EQ (GlobalSettings().loadMakerSettings()->getIntAttribute ("QV-LHMouse", -1), 1);

    // a plain press now acts as the other button: the picture box, a switch and a knob open
    // their lock menus, and the name box (no lock menu) does not open its list
    MouseDriver mouse (*e.editor);
    for (juce::Component* c : std::initializer_list<juce::Component*>{ &w.pictureBox, &w.decaySwitch, &w.inputKnob })
    {
        mouse.pause();
        mouse.click (*c, c->getLocalBounds().getCentre().toFloat().translated (0.0f, 10.0f));
        pumpMessages (100);
        // Exactly one window: the lock menu has opened, and no other menu of the control has
        // opened with it.
        EXPECT_EQ (openMenuWindows (w), 1) << c->getTitle();
        dismissMenus();
    }
    mouse.pause();
    mouse.click (w.nameBox, w.nameBox.getLocalBounds().getCentre().toFloat());
    pumpMessages (100);
    EXPECT_FALSE (w.nameBox.isPopupActive());
    dismissMenus();
}

TEST_F (HeaderOptions, BrightnessShowsTheOverlayUntilTheImagesAreBack)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    ASSERT_TRUE (chooseOption (e, { "Display", "Brightness", "+5%" }));
    EXPECT_EQ (e.processor.brightness, 0.05f);
    // The images come back asynchronously, so this polls until the overlay hides and gives up
    // after 20 seconds of pumping; the check that follows then reports the timeout.
    for (int waited = 0; w.loadingOverlay.isVisible() && waited < 20000; waited += 50)
        pumpMessages (50);
    EXPECT_FALSE (w.loadingOverlay.isVisible());
    // The same counts as after a plain rebuild, so bringing in the new images has not doubled the
    // logo or the buttons.
    EXPECT_EQ (drawablesIn (w), 1);
    EXPECT_EQ (w.buttonList.size(), 8);

    ASSERT_TRUE (chooseOption (e, { "Display", "Reset" }));
    for (int waited = 0; w.loadingOverlay.isVisible() && waited < 20000; waited += 50)
        pumpMessages (50);
    EXPECT_EQ (e.processor.brightness, 0.0f);
    GlobalSettings files;
    // A default of 9.0 shows that the 0 was really written to the file by the reset.
    EXPECT_EQ (productFile (files)->getDoubleAttribute ("Brightness", 9.0), 0.0);
}

TEST_F (HeaderOptions, NotificationsOffShowsTheFixedEntryAndKeepsTheBadge)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    // Both the service's flag and the badge's count are raised by hand, so the checks below can
    // tell whether opening the panel clears them while notifications are off.
    e.processor.notifications.newNotice = 1;
    w.notificationBadge.count = 1;
    click (e, w.notificationsButton);
    ASSERT_EQ (w.notificationWindow.list.getNumEntries(), 1);
    EXPECT_EQ (w.notificationWindow.list.getEntry (0)->iconKind, 1); // the quiet entry
    EXPECT_EQ (w.notificationWindow.list.getEntry (0)->link, "#");
    EXPECT_EQ (w.notificationBadge.count, 1);
    EXPECT_EQ (e.processor.notifications.newNotice.load(), 1);
    pumpMessages (120);
    EXPECT_TRUE (w.notificationsButton.getToggleState()); // the poll lights the open panel's button

    // switched on with no notice: the fixed entry again, and the counts go to 0
    setMakerSwitch (GlobalSettings::notificationsKey, 1);
    // Hidden first, so that the next click opens the panel afresh and reads the switch again.
    w.notificationWindow.setVisible (false);
    click (e, w.notificationsButton);
    ASSERT_EQ (w.notificationWindow.list.getNumEntries(), 1);
    EXPECT_EQ (w.notificationWindow.list.getEntry (0)->iconKind, 1);
    EXPECT_EQ (w.notificationBadge.count, 0);
    EXPECT_EQ (e.processor.notifications.newNotice.load(), 0);
}

TEST (HeaderPresets, PreviousWrapsToTheLastAndNextWrapsToTheFirst)
{
    SKIP_WITHOUT_DISPLAY();
    const auto folder = GlobalSettings().getUserDataFolder();
    folder.getChildFile ("Pads").createDirectory();
    // The three drive values lie far apart, so reading that one parameter tells which preset was
    // really loaded.
    const struct
    {
        const char* name;
        float drive;
    } presets[] = { { "Pads/Pad 1.qvp", 0.1f }, { "Pads/Pad 2.qvp", 0.4f }, { "Init.qvp", 0.7f } };
    for (const auto& preset : presets)
        folder.getChildFile (preset.name)
            .replaceWithText ("<Velmora_SETTINGS Drive=\"" + juce::String (preset.drive) + "\"/>");
    {
        // The presets are on disk before the editor opens, and this scope closes the editor before
        // the folder is deleted.
        OpenEditor e;
        auto& w = e.window();
        const auto drive = [&e] { return e.processor.parameters.drive->getValue(); };
        w.presetSelector.setCurrentPreset (folder.getChildFile ("Pads/Pad 1.qvp").getFullPathName(), true);
        // Ids follow the list's order, with the subfolder's presets ahead of the one in the root:
        // Pad 1 is 1, Pad 2 is 2 and Init is 3. One step back from 1 therefore wraps to 3, and one
        // step on from 3 returns to 1.
        ASSERT_EQ (w.presetSelector.getCurrentId(), 1);
        click (e, w.prevPresetButton);
        EXPECT_EQ (w.presetSelector.getCurrentId(), 3);
        EXPECT_EQ (w.presetSelector.getNameLabel().getText(), "Init");
        EXPECT_NEAR (drive(), 0.7f, 0.01f); // selected and loaded
        click (e, w.nextPresetButton);
        EXPECT_EQ (w.presetSelector.getCurrentId(), 1);
        EXPECT_NEAR (drive(), 0.1f, 0.01f);
        click (e, w.nextPresetButton);
        EXPECT_EQ (w.presetSelector.getCurrentId(), 2);
        EXPECT_EQ (w.presetSelector.getNameLabel().getText(), "Pad 2");
        EXPECT_NEAR (drive(), 0.4f, 0.01f);
        EXPECT_EQ (e.processor.presetPath.get(), folder.getChildFile ("Pads/Pad 2.qvp").getFullPathName());
    }
    folder.deleteRecursively();
}

TEST (HeaderRandomiser, AClickChangesExactlyTheUnlockedControlsWithinTheirRanges)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    auto& p = e.processor.parameters;
    w.wetKnob.setLocked (true);
    w.hqSwitch.setLocked (true);
    // A fixed seed makes the random values repeat, so the limits and movements checked below don't
    // vary from run to run.
    w.windowRandom.setSeed (20261227);
    // Declared after the editor so that it is destroyed first and can still remove itself from the
    // living processor.
    HostRecorder host (e.processor);

    std::vector<float> before;
    for (auto* parameter : e.processor.getParameters())
        before.push_back (parameter->getValue());
    std::vector<int> moved (before.size(), 0);
    auto last = before;
    // A parameter with few choices can draw its current value again, so a single run proves
    // little. Each run is compared with the one before it and the moves are added up.
    for (int run = 0; run < 5; ++run)
    {
        MouseDriver mouse (*e.editor);
        mouse.pause();
        mouse.click (w.randomizerButton, w.randomizerButton.getLocalBounds().getCentre().toFloat());
        pumpMessages (80);
        for (auto* parameter : e.processor.getParameters())
        {
            const auto i = (size_t) parameter->getParameterIndex();
            moved[i] += parameter->getValue() != last[i] ? 1 : 0;
            last[i] = parameter->getValue();
        }
    }

    // Bypass and the impulse response parameters stay put without a lock; wet and HQ are here
    // because they were locked above.
    const juce::Array<juce::AudioProcessorParameter*> kept{ p.bypass, p.wet, p.hq, p.irPitch, p.irStart, p.irEnd,
        p.irFadeIn, p.irFadeInCurve, p.irFadeOut, p.irFadeOutCurve, p.irEditorEnable };
    for (auto* parameter : e.processor.getParameters())
    {
        const auto i = (size_t) parameter->getParameterIndex();
        // A kept parameter must not have moved in even one run, while another needs just one move
        // in five.
        if (kept.contains (parameter))
            EXPECT_EQ (moved[i], 0) << parameter->getName (50);
        else
            EXPECT_GT (moved[i], 0) << parameter->getName (50); // within five runs
    }
    // The limits are on the normalised 0 to 1 value; the added millionth allows for float rounding
    // at the upper end.
    EXPECT_LE (p.input->getValue(), 0.5445f + 1.0e-6f);
    EXPECT_LE (p.drive->getValue(), 0.5445f + 1.0e-6f);
    for (auto* gain : { p.bassGain, p.midGain, p.trebleGain })
        EXPECT_LE (gain->getValue(), 0.6435f + 1.0e-6f);
    EXPECT_LT (p.noise->getValue(), 0.45f);
    // The parameter may offer more choices than there are models, so the drawn index must stay
    // below the model count.
    EXPECT_LT (p.springType->getIndex(), e.processor.getModelCount());
    EXPECT_GT (host.begins[p.springType->getParameterIndex()], 0);
    // Asks with count() because operator[] would add an entry for the index; an absent key means
    // that no gesture was ever begun.
    EXPECT_EQ (host.begins.count (p.input->getParameterIndex()), 0u); // knobs move without gestures
    pumpMessages (120);
    // The box's ids run one above the parameter's index, so choice 0 is id 1.
    EXPECT_EQ (w.pictureBox.getSelectedId(), p.springType->getIndex() + 1); // the poll moved the boxes
}

// Values come in parameter order, so two snapshots can be compared as whole vectors.
std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Wrapped in a gesture, as a host expects of a change made by a user.
void setValue (juce::AudioProcessorParameter* p, float value)
{
    p->beginChangeGesture();
    p->setValueNotifyingHost (value);
    p->endChangeGesture();
}

/** Values a state of ours would set, so that a paste or preset that got through would show. */
void setStoredValues (VelmoraAudioProcessor& processor)
{
    auto& p = processor.parameters;
    setValue (p.input, 0.3f);
    setValue (p.drive, 0.75f);
    setValue (p.wet, 0.2f);
    setValue (p.bypass, 0.0f);
    // The choice is given by its text and turned into the normalised value that setValue takes, so
    // the test doesn't depend on the model's position in the list.
    setValue (p.springType, p.springType->getValueForText ("RV-1"));
}

void setOtherValues (VelmoraAudioProcessor& processor)
{
    // Everything goes back to its default first; then input and bypass get values that clearly
    // differ from the stored ones, 0.9 against 0.3 and 1 against 0.
    for (auto* p : processor.getParameters())
        setValue (p, p->getDefaultValue());
    setValue (processor.parameters.input, 0.9f);
    setValue (processor.parameters.bypass, 1.0f);
}

/** A state text with its declaration line, then `insert`, then the element. */
juce::String withBeforeElement (const juce::String& state, const juce::String& insert)
{
    // The state must begin with an XML declaration: the split falls just behind its "?>". A
    // document type has to stand there, after the declaration and before the root element.
    const auto split = state.indexOf ("?>") + 2;
    return state.substring (0, split) + "\r\n" + insert + state.substring (split);
}

struct AlertShown
{
    bool shown;
    juce::String title;
};

/** Closes an alert that opens (with its OK button) and says what it was. */
AlertShown closeAlert (int ms)
{
    // When no alert is expected, this waits the whole of ms before it answers, so such callers
    // pass a short time.
    auto* box = waitForModal<juce::AlertWindow> (ms);
    if (box == nullptr)
        return { false, {} };
    // Copied before the click, because closing the alert may delete it.
    const auto title = box->getName();
    clickButton (*box, "OK");
    return { true, title };
}

TEST (HeaderState, CopyThenPasteThroughTheMenuRestoresTheParameters)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    setStoredValues (e.processor);
    const auto stored = parameterValues (e.processor);

    ASSERT_TRUE (chooseOption (e, { "Plug-in State", "Copy State to Clipboard" }));
    // The clipboard must hold exactly what the state store writes now, with no parameter changed
    // in between.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), e.processor.stateStore.createStateXml()->toString());

    setOtherValues (e.processor);
    // Proves that the two states differ; otherwise the comparison after the paste would pass even
    // if nothing had been pasted.
    ASSERT_NE (parameterValues (e.processor), stored);
    ASSERT_TRUE (chooseOption (e, { "Plug-in State", "Paste State from Clipboard" }));
    // Compared exactly, so the values must survive the trip through text without rounding.
    EXPECT_EQ (parameterValues (e.processor), stored); // "Bypass" too: a paste is no preset
    EXPECT_FALSE (closeAlert (300).shown);

    // Leaves time for the window's poll to carry the pasted values to the controls.
    pumpMessages (120);
    EXPECT_FLOAT_EQ ((float) w.driveKnob.getValue(), e.processor.parameters.drive->getValue());
    EXPECT_FALSE (w.bypassButton.getToggleState());
    EXPECT_EQ (w.pictureBox.getSelectedId(), e.processor.parameters.springType->getIndex() + 1);
}

struct RefusedPaste
{
    const char* name;
    // Takes a plain function pointer, which a lambda without captures converts to. Starting from
    // text that would load means the one change made to it must be the cause of the refusal.
    juce::String (*text) (const juce::String& state); // from a state text that would load
};
void PrintTo (const RefusedPaste& r, std::ostream* os) { *os << r.name; }

class HeaderRefusedPaste : public ::testing::TestWithParam<RefusedPaste>
{
};

TEST_P (HeaderRefusedPaste, ChangesNothingAndSaysSo)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    setStoredValues (e.processor);
    const auto state = e.processor.stateStore.createStateXml()->toString();
    setOtherValues (e.processor);
    const auto before = parameterValues (e.processor);
    // The state on the clipboard has to differ from the current one, or a paste that got through
    // would go unnoticed.
    ASSERT_TRUE (e.processor.stateStore.createStateXml()->toString() != state);

    juce::SystemClipboard::copyTextToClipboard (GetParam().text (state));
    ASSERT_TRUE (chooseOption (e, { "Plug-in State", "Paste State from Clipboard" }));
    const auto alert = closeAlert (3000);
    EXPECT_TRUE (alert.shown);
    EXPECT_EQ (alert.title, "Nothing Pasted");
    // The whole set is compared, so a paste that applied a few values before giving up would fail
    // too.
    EXPECT_EQ (parameterValues (e.processor), before);
    // The alert was the only modal component, and its OK button has closed it.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// The cases cover declarations and entities, size, a wrong root tag, text cut short and text that
// is no XML. Oversize adds a 300 KiB comment and leaves the state's own data intact.
INSTANTIATE_TEST_SUITE_P (Table, HeaderRefusedPaste,
    ::testing::Values (
        RefusedPaste { "DocumentType",
            [] (const juce::String& s) { return withBeforeElement (s, "<!DOCTYPE Velmora_SETTINGS>"); } },
        RefusedPaste { "NestedEntities",
            [] (const juce::String& s)
            {
                // Entity a holds 16 characters, and each of b to j repeats the one before it 15
                // times. Fully expanded, j would be 16 x 15^9, about 615 billion characters, from
                // a short text.
                juce::String dtd ("<!DOCTYPE Velmora_SETTINGS [<!ENTITY a \"aaaaaaaaaaaaaaaa\">");
                for (char c = 'b'; c <= 'j'; ++c)
                    dtd << "<!ENTITY " << c << " \"" << juce::String ("&") + (char) (c - 1) + ";"
                        << juce::String::repeatedString (juce::String ("&") + (char) (c - 1) + ";", 15) << "\">";
                // Declaring the entity is not enough to use it, so a reference is put into an
                // added attribute of the element.
                return withBeforeElement (s, dtd + "]>").replace ("Editor=", "Note=\"&j;\" Editor=");
            } },
        RefusedPaste { "ExternalEntity",
            [] (const juce::String& s)
            {
                // Here the entity's content would come from a file on the machine; the attribute
                // refers to it so that a reader resolving it would have to open that file.
                return withBeforeElement (s, "<!DOCTYPE Velmora_SETTINGS [<!ENTITY e SYSTEM \"/etc/passwd\">]>")
                    .replace ("Editor=", "Note=\"&e;\" Editor=");
            } },
        RefusedPaste { "Oversize",
            [] (const juce::String& s)
            { return withBeforeElement (s, "<!--" + juce::String::repeatedString ("x", 300 * 1024) + "-->"); } },
        RefusedPaste { "ForeignTag", [] (const juce::String& s) { return s.replace ("Velmora_SETTINGS", "Other"); } },
        RefusedPaste { "Unfinished", [] (const juce::String& s) { return s.dropLastCharacters (3); } },
        RefusedPaste { "PlainText", [] (const juce::String&) { return juce::String ("Input=0.3"); } }),
    [] (const auto& info) { return std::string (info.param.name); });

struct PresetCase
{
    const char* name;
    // Whether picking the preset changes the parameters; the label shows its name either way.
    bool loads;
};
void PrintTo (const PresetCase& c, std::ostream* os) { *os << c.name; }

class HeaderPresetLoad : public ::testing::TestWithParam<PresetCase>
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "no display";
        folder = GlobalSettings().getUserDataFolder();
        // Emptied so that the selector lists only the presets this test writes.
        folder.deleteRecursively();
    }
    void TearDown() override { folder.deleteRecursively(); }

    /** Writes the three presets with the stored values: one as saved, one whose marker
        comes too late, one that declares entities. */
    void writePresets (VelmoraAudioProcessor& processor)
    {
        setStoredValues (processor);
        const auto saved = folder.getChildFile ("Warm Room.qvp");
        // Saving answers with an error text, which is empty on success.
        ASSERT_EQ (processor.stateStore.savePresetFile (saved.getFullPathName()), "");
        const auto text = saved.loadFileAsString();
        // Twice markerWindow characters push the root element beyond the part searched for it. The
        // filler is "-x" because two hyphens in a row are not allowed inside an XML comment.
        const auto padding = "<!--" + juce::String::repeatedString ("-x", kestrel::PresetFile::markerWindow) + "-->";
        ASSERT_TRUE (folder.getChildFile ("Late Marker.qvp").replaceWithText (withBeforeElement (text, padding)));
        ASSERT_TRUE (folder.getChildFile ("Declares Entities.qvp")
                         .replaceWithText (withBeforeElement (text, "<!DOCTYPE Velmora_SETTINGS [<!ENTITY e \"1\">]>")
                                               .replace ("Editor=", "Note=\"&e;\" Editor=")));
        // Moves the processor away from what was just saved, so a later load has something to
        // change.
        setOtherValues (processor);
    }

    juce::File folder;
};

TEST_P (HeaderPresetLoad, TheSelectorLoadsAPresetButNeverBypassOrALockedControl)
{
    SKIP_WITHOUT_DISPLAY();
    // The presets are written through the hook that runs before the editor is created, so the
    // selector finds them as it opens.
    OpenEditor e (1.0, [this] (VelmoraAudioProcessor& p) { writePresets (p); });
    auto& w = e.window();
    auto& p = e.processor.parameters;
    const auto file = folder.getChildFile (juce::String (GetParam().name) + ".qvp");
    // A made-up path that shows whether the pick replaced it; a refused preset must leave it
    // alone.
    e.processor.presetPath = "/kept/Before.qvp";

    // Input locked with its own menu
    MouseDriver mouse (*e.editor);
    pumpMessages (1100); // the stored locks have shown
    mouse.click (w.inputKnob, w.inputKnob.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
    pumpMessages (100);
    ASSERT_TRUE (followMenuPath (mouse, w, { "Parameter Lock", "Lock" }));
    pumpMessages (50);
    ASSERT_TRUE (e.processor.lockedParameters.get().contains ("Input"));
    // Taken after the lock menu was used, so only the preset pick lies between the two snapshots.
    const auto before = parameterValues (e.processor);

    mouse.pause();
    mouse.click (w.presetSelector, w.presetSelector.getLocalBounds().getCentre().toFloat());
    pumpMessages (100);
    ASSERT_TRUE (followMenuPath (mouse, w, { GetParam().name }));
    pumpMessages (150);
    EXPECT_EQ (w.presetSelector.getNameLabel().getText(), GetParam().name);

    // The presets hold 0.3 for input and 0 for bypass. Input keeps 0.9 through its lock and bypass
    // keeps 1 with no lock at all, whether or not the preset loads.
    EXPECT_FLOAT_EQ (p.input->getValue(), 0.9f);
    EXPECT_EQ (p.bypass->getValue(), 1.0f);
    if (GetParam().loads)
    {
        EXPECT_NEAR (p.drive->getValue(), 0.75f, 0.01f);
        EXPECT_NEAR (p.wet->getValue(), 0.2f, 0.01f);
        EXPECT_EQ (p.springType->getText (p.springType->getValue(), 50), "RV-1");
        EXPECT_EQ (e.processor.presetPath.get(), file.getFullPathName());
        EXPECT_FLOAT_EQ ((float) w.driveKnob.getValue(), p.drive->getValue()); // the knob follows at once
        EXPECT_TRUE (w.bypassButton.getToggleState());
    }
    else
    {
        // A refusal must leave the parameters as a whole untouched, not half applied.
        EXPECT_EQ (parameterValues (e.processor), before);
        EXPECT_EQ (e.processor.presetPath.get(), "/kept/Before.qvp");
    }
}

// Spaces are not allowed in a test name, so "Warm Room" becomes "WarmRoom".
INSTANTIATE_TEST_SUITE_P (Table, HeaderPresetLoad,
    ::testing::Values (PresetCase { "Warm Room", true }, PresetCase { "Late Marker", false },
        PresetCase { "Declares Entities", false }),
    [] (const auto& info) { return juce::String (info.param.name).removeCharacters (" ").toStdString(); });

TEST (HeaderPresetSave, TheWindowSavesAPresetThatLoadsBack)
{
    SKIP_WITHOUT_DISPLAY();
    const auto folder = GlobalSettings().getUserDataFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    {
        OpenEditor e;
        auto& w = e.window();
        // The non-native chooser is made of JUCE components, which the test can search and click;
        // a system dialog would be out of its reach.
        w.presetActions.useNativeChooser = false;
        setStoredValues (e.processor);
        click (e, w.savePresetButton);
        auto* dialog = waitForModal<juce::FileChooserDialogBox>();
        ASSERT_NE (dialog, nullptr);
        // the name typed into the chooser's name box, as a user does
        auto* nameBox = findChild<juce::TextEditor> (*dialog);
        ASSERT_NE (nameBox, nullptr);
        // The chooser has its own desktop window, so it needs a driver of its own rather than one
        // on the editor.
        MouseDriver typing (*dialog->getTopLevelComponent());
        typing.click (*nameBox, nameBox->getLocalBounds().getCentre().toFloat());
        // Selects any name already in the box so that the typing replaces it.
        nameBox->selectAll();
        typing.type ("Kept");
        pumpMessages (50);
        clickButton (*dialog, "Save");

        // Only "Kept" was typed, so the extension must have been added on the way.
        const auto file = folder.getChildFile ("Kept.qvp");
        EXPECT_FALSE (closeAlert (300).shown);
        ASSERT_NE (kestrel::PresetFile::read (file), nullptr);
        EXPECT_EQ (e.processor.presetPath.get(), file.getFullPathName());
        EXPECT_EQ (w.presetSelector.getCurrentPresetFile(), file.getFullPathName());

        // Drive goes back to its default first, so the 0.75 below can only come from the file.
        setOtherValues (e.processor);
        e.processor.stateStore.loadPresetFile (file.getFullPathName());
        EXPECT_NEAR (e.processor.parameters.drive->getValue(), 0.75f, 0.01f);
    }
    folder.deleteRecursively();
}

TEST (HeaderBadge, FollowsTheServicesNoticeWhileTheEditorIsOpen)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    // Counts pixels that match the fill colour exactly, so blended edge pixels and the digit don't
    // count.
    const auto redPixels = [&w]
    {
        const auto image = windowPixels (w, w.notificationBadge.getBounds());
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) == w.notificationBadge.fillColour ? 1 : 0;
        return n;
    };

    // Goes up, down and up again, so a badge that only ever switches on, or only works once,
    // fails.
    const struct
    {
        int notice, count;
        bool red;
    } steps[] = { { 0, 0, false }, { 1, 1, true }, { 0, 0, false }, { 1, 1, true } };
    for (const auto& step : steps)
    {
        e.processor.notifications.newNotice = step.notice; // as the service's thread sets it
        pumpMessages (150);
        EXPECT_EQ (w.notificationBadge.count, step.count) << step.notice;
        // A threshold rather than an exact count, since the filled area depends on how the edges
        // and the digit are drawn; the badge covers 11 x 16, or 176, pixels.
        EXPECT_EQ (redPixels() > 20, step.red) << step.notice;
    }
}
} // namespace
