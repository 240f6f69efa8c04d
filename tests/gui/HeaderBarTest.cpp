// The header bar of the open editor, its options menu, notifications, presets and randomiser,
// used with real mouse events.
#include "gui/EditorTestSupport.h"
#include "gui/MenuTestSupport.h"

#include "editor/OptionsMenu.h"

namespace
{
using kestrel::GlobalSettings;

void click (OpenEditor& e, juce::Component& c)
{
    MouseDriver mouse (*e.editor);
    mouse.click (c, c.getLocalBounds().getCentre().toFloat());
    pumpMessages (60);
}

/** Opens the options menu with a click on its button and follows a path of items through it. */
bool chooseOption (OpenEditor& e, const juce::StringArray& path)
{
    auto& w = e.window();
    MouseDriver mouse (*e.editor);
    mouse.pause();
    mouse.click (w.optionsButton, w.optionsButton.getLocalBounds().getCentre().toFloat());
    pumpMessages (100);
    for (int i = 0; i < path.size() - 1; ++i)
        if (!hoverMenuItem (mouse, w, path[i]))
            return false;
    const auto clicked = clickMenuItem (mouse, w, path[path.size() - 1]);
    pumpMessages (50);
    dismissMenus();
    return clicked;
}

juce::XmlElement* productFile (GlobalSettings& files)
{
    return files.loadProductSettings();
}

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
    w.rebuildControls();
    w.rebuildControls();
    EXPECT_EQ (w.buttonList.size(), 8);
    EXPECT_EQ (w.buttonList[0], &w.bypassButton);
    EXPECT_EQ (std::count (w.buttonList.begin(), w.buttonList.end(), &w.bypassButton), 1);
    EXPECT_EQ (w.knobList.size(), 25);
    EXPECT_EQ (w.boxList.size(), 2);
    EXPECT_EQ (drawablesIn (w), 1); // the logo
    int items = 0, separators = 0;
    for (juce::PopupMenu::MenuItemIterator it (w.socialMenu); it.next();)
        ++(it.getItem().isSeparator ? separators : items);
    EXPECT_EQ (items, 6);
    EXPECT_EQ (separators, 1);
}

class HeaderOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "no display";
        GlobalSettings().getProductSettingsFile().deleteFile();
        setMakerSwitch (GlobalSettings::leftHandedMouseKey, 0);
    }
    void TearDown() override
    {
        GlobalSettings().getProductSettingsFile().deleteFile();
        setMakerSwitch (GlobalSettings::leftHandedMouseKey, 0);
        setMakerSwitch (GlobalSettings::notificationsKey, 0); // the test home's: no downloads
    }
};

TEST_F (HeaderOptions, TheOpenMenuShowsEveryItemAndAChoiceIsWrittenAtOnce)
{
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
    EXPECT_EQ (openMenuWindows (w), 3);
    saveScreenshot (*e.editor, "options-menu");
    dismissMenus();

    ASSERT_TRUE (chooseOption (e, { "Case Sound" }));
    GlobalSettings files;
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
    EXPECT_EQ (e.editor->getWidth(), 772);
    EXPECT_EQ (e.editor->getHeight(), 375);
    GlobalSettings files;
    EXPECT_NEAR (productFile (files)->getDoubleAttribute ("WindowSize"), 772.0 / 1030.0, 1.0e-5);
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
    EXPECT_EQ (GlobalSettings().loadMakerSettings()->getIntAttribute ("QV-LHMouse", -1), 1);

    // a plain press now acts as the other button: the picture box, a switch and a knob open
    // their lock menus, and the name box (no lock menu) does not open its list
    MouseDriver mouse (*e.editor);
    for (juce::Component* c : std::initializer_list<juce::Component*>{ &w.pictureBox, &w.decaySwitch, &w.inputKnob })
    {
        mouse.pause();
        mouse.click (*c, c->getLocalBounds().getCentre().toFloat().translated (0.0f, 10.0f));
        pumpMessages (100);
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
    for (int waited = 0; w.loadingOverlay.isVisible() && waited < 20000; waited += 50)
        pumpMessages (50);
    EXPECT_FALSE (w.loadingOverlay.isVisible());
    EXPECT_EQ (drawablesIn (w), 1);
    EXPECT_EQ (w.buttonList.size(), 8);

    ASSERT_TRUE (chooseOption (e, { "Display", "Reset" }));
    for (int waited = 0; w.loadingOverlay.isVisible() && waited < 20000; waited += 50)
        pumpMessages (50);
    EXPECT_EQ (e.processor.brightness, 0.0f);
    GlobalSettings files;
    EXPECT_EQ (productFile (files)->getDoubleAttribute ("Brightness", 9.0), 0.0);
}

TEST_F (HeaderOptions, NotificationsOffShowsTheFixedEntryAndKeepsTheBadge)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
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
    for (const auto* name : { "Pads/Pad 1.qvp", "Pads/Pad 2.qvp", "Init.qvp" })
        folder.getChildFile (name).replaceWithText ("<Velmora_SETTINGS/>");
    {
        OpenEditor e;
        auto& w = e.window();
        w.presetSelector.setCurrentPreset (folder.getChildFile ("Pads/Pad 1.qvp").getFullPathName(), true);
        ASSERT_EQ (w.presetSelector.getCurrentId(), 1);
        click (e, w.prevPresetButton);
        EXPECT_EQ (w.presetSelector.getCurrentId(), 3);
        EXPECT_EQ (w.presetSelector.getNameLabel().getText(), "Init");
        click (e, w.nextPresetButton);
        EXPECT_EQ (w.presetSelector.getCurrentId(), 1);
        click (e, w.nextPresetButton);
        EXPECT_EQ (w.presetSelector.getCurrentId(), 2);
        EXPECT_EQ (w.presetSelector.getNameLabel().getText(), "Pad 2");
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
    w.windowRandom.setSeed (20261227);
    HostRecorder host (e.processor);

    std::vector<float> before;
    for (auto* parameter : e.processor.getParameters())
        before.push_back (parameter->getValue());
    std::vector<int> moved (before.size(), 0);
    auto last = before;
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

    const juce::Array<juce::AudioProcessorParameter*> kept{ p.bypass, p.wet, p.hq, p.irPitch, p.irStart, p.irEnd,
        p.irFadeIn, p.irFadeInCurve, p.irFadeOut, p.irFadeOutCurve, p.irEditorEnable };
    for (auto* parameter : e.processor.getParameters())
    {
        const auto i = (size_t) parameter->getParameterIndex();
        if (kept.contains (parameter))
            EXPECT_EQ (moved[i], 0) << parameter->getName (50);
        else
            EXPECT_GT (moved[i], 0) << parameter->getName (50); // within five runs
    }
    EXPECT_LE (p.input->getValue(), 0.5445f + 1.0e-6f);
    EXPECT_LE (p.drive->getValue(), 0.5445f + 1.0e-6f);
    for (auto* gain : { p.bassGain, p.midGain, p.trebleGain })
        EXPECT_LE (gain->getValue(), 0.6435f + 1.0e-6f);
    EXPECT_LT (p.noise->getValue(), 0.45f);
    EXPECT_LT (p.springType->getIndex(), e.processor.getModelCount());
    EXPECT_GT (host.begins[p.springType->getParameterIndex()], 0);
    EXPECT_EQ (host.begins.count (p.input->getParameterIndex()), 0u); // knobs move without gestures
    pumpMessages (120);
    EXPECT_EQ (w.pictureBox.getSelectedId(), p.springType->getIndex() + 1); // the poll moved the boxes
}
} // namespace
