/*
 * Builds the plug-in's main window at a fixed design size and keeps its controls in step with the
 * processor. The constructor makes the header, then the main controls, which fill the shared lists
 * of knobs, buttons and boxes used for set-up, locks, randomising and refreshing. User input goes
 * through the slider, button and box callbacks to the parameters, and a polling timer brings
 * parameter values back to the controls. Whether the edit panel is open decides which of two
 * control rows shows. New images for brightness or contrast arrive through a queue of waiting
 * windows, which then build their controls again.
 */
#include "editor/VelmoraPluginWindow.h"

#include "core/SharedData.h"
#include "core/VelmoraAudioProcessor.h"
#include "core/PluginIdentity.h"
#include "editor/EditorTexts.h"
#include "editor/OptionsMenu.h"
#include "editor/Randomiser.h"
#include "editor/SocialMenu.h"
#include "editor/VelmoraProcessorEditor.h"
#include "resources/ArtworkNames.h"
#include "widgets/KestrelBubbleEditValueKnob.h"

#include <BinaryData.h>

namespace
{
constexpr int frames = velmora::artwork::filmstripFrames;
const juce::Colour labelColour (0xffd2d2d2);

// GUI image numbers
enum Image
{
    meterLit = 1,
    meterUnlit = 2,
    largeKnob = 3,
    eqFrequencyKnob = 4,
    eqGainKnob = 5,
    lowPassSlider = 6,
    highPassSlider = 7,
    smallKnob = 8,
    curveKnob = 9,
    // From here to stepForwardPair each name is the first number of a pair. The second image has
    // no name of its own and is reached as the first number plus one, so 11, 13 and so on must
    // stay free.
    eqSwitchOn = 10,
    switchOn = 12,
    infoPair = 14,
    editPair = 16,
    openPanelPair = 18,
    stepBackPair = 20,
    stepForwardPair = 22,
    divider = 24,
    noPicture = 25
};

// Turns a linear gain into decibels with a floor of -100, because the logarithm of 0 has no finite
// value. A gain of 1 gives 0, 0.5 gives about -6, and 0.000001 would give -120 and is raised to
// -100.
float decibelsOrFloor (float gain)
{
    return gain <= 0.0f ? -100.0f : juce::jmax (-100.0f, 20.0f * std::log10 (gain));
}

// Sets a parameter from a single action such as a click. The begin and end calls must stay paired
// around the change, so that the host sees one complete gesture. The value is normalised, 0 to 1,
// and a null parameter is ignored.
void setWithGesture (juce::RangedAudioParameter* p, float value)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (value);
    p->endChangeGesture();
}

// Reads a switch from its normalised value, with the border at 0.5; a null parameter counts as
// off.
bool isOn (juce::RangedAudioParameter* p)
{
    return p != nullptr && p->getValue() >= 0.5f;
}

/** Windows that asked for re-rendered images and have not rebuilt since. The shared images
    keep one completion only, so whichever request finishes last completes them all. */
juce::Array<juce::Component::SafePointer<VelmoraPluginWindow>>& windowsAwaitingImages()
{
    // One list for the whole process, made on first use. The entries are SafePointers, so a window
    // closed while it waits leaves a null entry instead of a dangling one.
    static juce::Array<juce::Component::SafePointer<VelmoraPluginWindow>> windows;
    return windows;
}

void rebuildWindowsAwaitingImages()
{
    // The list is emptied before the first rebuild, so a window that asks again from now on is
    // queued for the next pass and is not lost with this one.
    auto waiting = std::move (windowsAwaitingImages());
    windowsAwaitingImages().clear();
    for (auto& w : waiting)
        if (w != nullptr)
            w->rebuildControls();
}

// where a label sits relative to its anchor control
enum class Rule
{
    under,
    underWide,
    switchName,
    editRow,
    offValue,
    onValue,
    bandTitle,
    bandwidth
};

// Turns an anchor's bounds into a label's bounds. Where x moves left by 10 or 15 and the width
// grows by twice that, the label stays centred on its control. For an anchor at (100, 200) sized
// 30 by 20, switchName gives (90, 225, 50, 12), offValue (70, 186, 50, 12) and onValue (100, 186,
// 50, 12).
juce::Rectangle<int> placed (juce::Rectangle<int> a, Rule rule)
{
    switch (rule)
    {
        case Rule::under:      return { a.getX() - 10, a.getBottom() + 10, a.getWidth() + 20, 12 };
        case Rule::underWide:  return { a.getX() - 15, a.getBottom() + 10, a.getWidth() + 30, 12 };
        case Rule::switchName: return { a.getX() - 10, a.getBottom() + 5, a.getWidth() + 20, 12 };
        case Rule::editRow:    return { a.getX() - 15, a.getBottom() + 5, a.getWidth() + 30, 12 };
        case Rule::offValue:   return { a.getX() - 30, a.getY() - 14, a.getWidth() + 20, 12 };
        case Rule::onValue:    return { a.getRight() - 30, a.getY() - 14, a.getWidth() + 20, 12 };
        // Measured from a gain knob, the lowest of its band. With the gain knobs at y 332 the
        // title lands at 332 - 116 = 216, between the graph, which ends at 201, and the frequency
        // knobs at 243.
        case Rule::bandTitle:  return { a.getX() - 10, a.getY() - 116, a.getWidth() + 20, 12 };
        case Rule::bandwidth:  return { a.getX() - 4, a.getBottom() + 8, 2 * a.getWidth(), 12 };
    }
    return {};
}

/** x and width of one control, y and height of another. */
juce::Rectangle<int> across (const juce::Component& horizontal, const juce::Component& vertical)
{
    return { horizontal.getX(), vertical.getY(), horizontal.getWidth(), vertical.getHeight() };
}
} // namespace

//==============================================================================
VelmoraPluginWindow::VelmoraPluginWindow (VelmoraAudioProcessor& p, VelmoraProcessorEditor& e)
    : springEditWindow (&p),
      processor (&p),
      editor (&e)
{
    // The badge lies over the notifications button, so clicks have to pass through it.
    notificationBadge.setInterceptsMouseClicks (false, false);
    notificationBadge.cornerSize = 1;
    notificationBadge.fillColour = juce::Colour (0xffe74f47);
    notificationBadge.textColour = juce::Colour (0xfff2f2f2);
    // These components are drawn into a cached image, so that repainting the window around them
    // does not run their own paint code again.
    for (auto* c : std::initializer_list<juce::Component*> { &filterGraph, &filterGraphLines, &filterGraphNumbers,
                                                              &inputBandwidthLink, &noiseLink, &fadeInLink, &fadeOutLink,
                                                              &pitchSeparator, &endSeparator, &disabledOverlay })
        c->setBufferedToImage (true);
    filterGraphLines.gridX = { 16,  27,  36,  43,  49,  55,  59,  63,  90,  105, 117, 125, 132,
                               138, 144, 148, 152, 179, 195, 206, 215, 222, 228, 234, 238, 242 };
    windowRandom.setSeedRandomly();
    // Both hooks hold the processor and not the window. The stored presetPath is what
    // createHeaderBar hands to the preset selector, so a window built later shows the same preset.
    presetActions.savePreset = [&p] (const juce::String& path) { return p.stateStore.savePresetFile (path); };
    presetActions.onSaved = [&p] (const juce::String& path) { p.presetPath = path; };

    // The size has to be set before the header is created, because the background image takes its
    // bounds from getWidth and getHeight.
    setBounds (getX(), getY(), designWidth, designHeight);
    setOpaque (true);

    // The engines belong to the processor, so each registration here needs its removal in the
    // destructor. Their change messages end in a reload of the waveform.
    for (auto& engine : processor->springEngines)
        engine.addChangeListener (this);

    // The order matters. createHeaderBar hands the loaded images to its buttons and empties the
    // control lists, so it must come after the loading and before createMainControls, which adds
    // its own controls to those lists.
    loadHeaderImages();
    createHeaderBar();
    createMainControls();
    createSettingsMenu();

    socialMenu.setLookAndFeel (&lookAndFeel());
    settingsMenu.setLookAndFeel (&lookAndFeel());

    startTimer (refreshTimer, processor->editorPollInterval);
    startTimer (equaliserTimer, 115);

    // The panels are added after the controls and so lie above them, with the loading overlay on
    // top of all. addChildComponent leaves visibility as it is, so an edit panel that
    // createMainControls has already reopened stays open.
    addChildComponent (springInfoWindow);
    springInfoWindow.addChangeListener (this);
    addChildComponent (springEditWindow);
    addChildComponent (aboutWindow);
    aboutWindow.setBounds (aboutWindow.getX(), aboutWindow.getY(), designWidth, designHeight);
    addChildComponent (notificationWindow);
    notificationWindow.setBounds (notificationWindow.getX(), notificationWindow.getY(), designWidth, designHeight);
    addChildComponent (loadingOverlay);
    loadingOverlay.setBounds (loadingOverlay.getX(), loadingOverlay.getY(), designWidth, designHeight);

    setLookAndFeel (&lookAndFeel());
}

// Takes the window out of everything that could still call it or that it borrowed. The timers stop
// first, so that no refresh runs on a half-dismantled window, and listeners are removed from the
// engines, which live on in the processor.
VelmoraPluginWindow::~VelmoraPluginWindow()
{
    stopTimer (refreshTimer);
    stopTimer (equaliserTimer);
    stopTimer (thumbnailTimer);
    stopTimer (lockRestoreTimer);
    // The look and feel belongs to the processor. The window and both menus give it up here, so
    // that none of them still refers to it when they are destroyed.
    setLookAndFeel (nullptr);
    socialMenu.setLookAndFeel (nullptr);
    settingsMenu.setLookAndFeel (nullptr);
    for (auto& engine : processor->springEngines)
        engine.removeChangeListener (this);
    springInfoWindow.removeChangeListener (this);
    // Open menus and a pending file dialog run asynchronously and would otherwise outlast the
    // window they were opened from.
    juce::PopupMenu::dismissAllActiveMenus();
    presetActions.saveChooser.reset();
    presetSelector.removeChangeListener (this);
}

SharedData& VelmoraPluginWindow::shared() const
{
    return *processor->sharedData;
}

kestrel::KestrelLookAndFeel& VelmoraPluginWindow::lookAndFeel()
{
    return *processor->lookAndFeel;
}

// The index is one of the Image numbers, and 0 is the window background. There is no range check
// here. The images belong to the shared data and are re-rendered there, which is why controls have
// to be attached again after a change of brightness or contrast.
const juce::Image& VelmoraPluginWindow::guiImage (int index) const
{
    return shared().guiImages[index];
}

//==============================================================================
void VelmoraPluginWindow::loadHeaderImages()
{
    // Runs once, from the constructor; rebuildControls uses the same header images again. A
    // resource that is not found leaves its slot an empty image.
    for (int i = 0; i < velmora::artwork::headerImageCount; ++i)
    {
        int size = 0;
        if (const auto* data = BinaryData::getNamedResource (velmora::artwork::headerImageResources[i], size))
            headerImages[i] = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }
}

// Runs at construction and again after the images were re-rendered, so each step must bear
// repeating: lists are cleared, member components are set up anew and the menu is refilled.
// createMainControls has to follow, since the lists hold only the power switch afterwards.
void VelmoraPluginWindow::createHeaderBar()
{
    const auto boxColours = [] (kestrel::KestrelTopBox& box)
    {
        box.fillColour = juce::Colour (0xff232323);
        box.outlineColour = juce::Colour (0xff0a0a0b);
        box.highlightColour = juce::Colour (0xff333535).withAlpha (0.7f);
        box.repaint();
    };
    // a pair is the pressed image, then the normal one
    const auto actionButton = [this] (kestrel::KestrelButton& button, int pair, int x, int y, const char* title,
                                      std::function<void()> handler)
    {
        addAndMakeVisible (button);
        // Pair 3, for instance, uses headerImages[6] for pressed and headerImages[7] for normal. A
        // header button has no parameter and no branch in buttonClicked, so its work sits in
        // onClick.
        button.setupWithListener (headerImages[2 * pair + 1], headerImages[2 * pair], x, y, this);
        button.setImageScale (2);
        button.setTitle (title);
        button.onClick = std::move (handler);
    };

    // 1. lists of the controls, filled again as they are made
    knobList.clear();
    buttonList.clear();
    boxList.clear();

    // 2. background
    addAndMakeVisible (backgroundImage);
    backgroundImage.setImage (guiImage (0), juce::RectanglePlacement::stretchToFit);
    backgroundImage.setBounds (0, 0, getWidth(), getHeight());
    backgroundImage.setInterceptsMouseClicks (false, false);

    // 3. logo, just above the background, so a rebuilt one stays under the panels
    logoDrawable = SocialMenu::icon (velmora::artwork::logoResource, juce::Colour (0xffd2d2d2));
    if (logoDrawable != nullptr)
    {
        // Adding a child at an index does not make it visible, hence the separate call. The
        // drawable may be null, in which case the header goes without a logo.
        addChildComponent (*logoDrawable, getIndexOfChildComponent (&backgroundImage) + 1);
        logoDrawable->setVisible (true);
        logoDrawable->setTransformToFit ({ 27.0f, 8.0f, 35.0f, 35.0f }, juce::RectanglePlacement::centred);
        logoDrawable->setInterceptsMouseClicks (false, false);
    }

    // 4. name
    addAndMakeVisible (pluginNameLabel);
    pluginNameLabel.setName ("pluginName");
    pluginNameLabel.setBounds (59, 2, 150, 50);
    pluginNameLabel.setJustificationType (juce::Justification::left);
    pluginNameLabel.setInterceptsMouseClicks (false, false);
    pluginNameLabel.setText (juce::String (velmora::identity::name).toUpperCase(), juce::dontSendNotification);
    pluginNameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));

    // 5. an invisible button over logo and name
    addAndMakeVisible (socialMenuButton);
    // The name label and the logo let clicks through, so this button receives them. Its width is
    // 150 + 35 = 185 pixels, from the left edge of the window.
    socialMenuButton.setBounds (0, 0, pluginNameLabel.getWidth() + 35, 46);
    socialMenuButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    socialMenuButton.onClick = [this] { showSocialMenu(); };

    // 6. to 10. the preset bar
    addAndMakeVisible (presetBarBox);
    presetBarBox.setBounds (315, 12, 322, 29);
    boxColours (presetBarBox);
    actionButton (prevPresetButton, 0, 317, 13, "Prev Preset", [this] { selectPreviousPreset(); });
    actionButton (nextPresetButton, 1, 317, 27, "Next Preset", [this] { presetSelector.selectNextPreset(); });
    addAndMakeVisible (presetSelector);
    // The selector starts where the "Next Preset" button ends, and the save, delete and randomise
    // buttons are counted from the selector's right edge. The arrows must therefore be set up
    // first, because their width is needed here.
    presetSelector.setBounds (nextPresetButton.getRight(), 13, 202, 25);
    presetSelector.addChangeListener (this);
    // Shows the preset the processor already has, so a reopened or rebuilt window does not start
    // without a selection.
    presetSelector.setCurrentPreset (processor->presetPath, false);
    presetSelector.setTitle ("Preset Box");
    presetSelector.setMenuLookAndFeel (&lookAndFeel());
    const auto x = presetSelector.getRight();
    actionButton (savePresetButton, 2, x + 1, 13, "Save Preset", [this] { chooseSavePresetFile(); });
    actionButton (deletePresetButton, 3, x + 33, 13, "Delete Preset", [this] { confirmDeletePreset(); });
    actionButton (randomizerButton, 4, x + 65, 13, "Randomizer", [this] { randomizeParameters(); });

    // 11. to 14. notifications and options
    addAndMakeVisible (headerButtonsBox);
    headerButtonsBox.setBounds (893, 12, 92, 29);
    boxColours (headerButtonsBox);
    actionButton (notificationsButton, 5, 898, 16, "Notifications", [this] { showNotificationPanel(); });
    notificationsButton.setToggleable (true); // lit while the panel is open (the refresh sets it)
    addAndMakeVisible (notificationBadge);
    notificationBadge.setBounds (notificationsButton.getX() + 12, notificationsButton.getY() - 3, 11, 16);
    notificationBadge.count = processor->notifications.newNotice.load();
    notificationBadge.repaint();
    notificationWindow.setPanelAnchor (notificationsButton.getX() + 19, notificationsButton.getY() + 3);
    notificationWindow.resized();
    actionButton (optionsButton, 6, 928, 16, "Options", [this] { showSettingsMenu(); });

    // 15. the power switch: bound to "Bypass" and always locked, so presets and the randomiser
    // leave it alone
    buttonList.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    bypassButton.attachParameter (processor->parameters.bypass, headerImages[15], headerImages[14], 958, 16);
    bypassButton.addListeners (this, this);
    bypassButton.setLockMenuEnabled (false);
    bypassButton.setLocked (true);
    bypassButton.setImageScale (2);
    bypassButton.setTitle ("Bypass");

    // 16. the social menu's items
    SocialMenu::fill (socialMenu);
}

void VelmoraPluginWindow::createSettingsMenu()
{
    // The actions end up in menu items that may be picked at a later time, so they hold a
    // SafePointer and check it instead of capturing this.
    const juce::Component::SafePointer<VelmoraPluginWindow> self (this);
    OptionsMenu::Actions actions;
    actions.setLeftHanded = [self] (bool on)
    {
        if (self != nullptr)
            self->setLeftHanded (on);
    };
    actions.resizeEditor = [self] (int w, int h)
    {
        // the editor's resize handling works out the new window size
        if (self != nullptr && self->editor != nullptr)
            self->editor->setBounds (self->editor->getX(), self->editor->getY(), w, h);
    };
    actions.refreshBackgroundImages = [self]
    {
        if (self != nullptr)
            self->refreshBackgroundImages();
    };
    actions.showAbout = [self]
    {
        if (self != nullptr)
            self->aboutWindow.showAnimated();
    };
    actions.copyState = [self]
    {
        if (self != nullptr)
            self->processor->stateStore.copyStateToClipboard();
    };
    actions.pasteState = [self]
    {
        if (self != nullptr)
            self->pasteStateFromClipboard();
    };
    OptionsMenu::fill (settingsMenu, *processor, settings, actions, this);
}

// Tries the clipboard first and lets the window follow only when the processor accepted the state.
// A refusal ends in a message box that does not block.
void VelmoraPluginWindow::pasteStateFromClipboard()
{
    namespace t = velmora::texts;
    if (! processor->stateStore.pasteStateFromClipboard())
    {
        // the state stays as it was; without a word the paste would look like it had worked
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, t::pasteRefusedTitle,
                                                t::pasteRefusedText, {}, this);
        return;
    }
    followLoadedState();
}

// Brings the window up to date at once after a preset or a pasted state, without waiting for the
// next timer tick. The last call hands the loaded fade values to the waveform view.
void VelmoraPluginWindow::followLoadedState()
{
    refresh();
    updateIrEditorVisibility (false);
    updateIrFadeDisplay();
}

void VelmoraPluginWindow::showSocialMenu()
{
    socialMenu.showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&socialMenuButton).withStandardItemHeight (24));
}

void VelmoraPluginWindow::selectPreviousPreset()
{
    // Ids start at 1. With preset 1 selected and getNextId at 13, the step back gives 0, which is
    // no id, so the choice wraps to 12. With an empty list getNextId - 1 is 0 as well, and nothing
    // is chosen.
    auto id = presetSelector.getCurrentId() - 1;
    if (id < 1)
        id = presetSelector.getNextId() - 1; // the last listed preset
    if (id >= 1)
        presetSelector.presetMenuItemChosen (id);
}

// Fills the notification window from scratch on each click. With notifications switched off it
// shows one line saying so and returns early; otherwise it lists the notices, or one line when
// there are none, and then marks them as seen.
void VelmoraPluginWindow::showNotificationPanel()
{
    namespace t = velmora::texts;
    using kestrel::NotificationList;
    notificationWindow.clearNotifications();
    settings.loadMakerSettings();
    if (! settings.getMakerBool (kestrel::GlobalSettings::notificationsKey, true))
    {
        // switched off: the badge keeps its count
        notificationWindow.addNotification (t::notificationsOffTitle, t::notificationsOffText, "#",
                                            NotificationList::quietKeyword());
        notificationWindow.updateNotificationLayout();
        return;
    }

    const auto notices = processor->notifications.getNotifications();
    for (const auto& n : notices)
        notificationWindow.addNotification (n.title, n.text, n.link, n.identifier);
    if (notices.isEmpty())
        notificationWindow.addNotification (t::noNewsTitle, t::noNewsText, "#", NotificationList::quietKeyword());
    notificationWindow.updateNotificationLayout();

    notificationBadge.setSize (11, 16);
    notificationBadge.count = 0;
    notificationBadge.repaint();
    // The badge and the processor's counter go to 0 together. If only the badge did, the next
    // refresh would find the two different and bring the old count back.
    processor->notifications.newNotice = 0;
}

void VelmoraPluginWindow::showSettingsMenu()
{
    // Built again on each click, because the ticks are fixed when the items are added and the
    // options may have changed since.
    createSettingsMenu();
    settingsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

void VelmoraPluginWindow::chooseSavePresetFile()
{
    presetActions.chooseSavePresetFile();
}

void VelmoraPluginWindow::confirmDeletePreset()
{
    presetActions.confirmDeletePreset();
}

void VelmoraPluginWindow::randomizeParameters()
{
    // The named knobs are in the knob list too. The separate pointers let the randomiser tell them
    // apart, because it has factors of its own for the input and drive levels, the equaliser gains
    // and the noise.
    Randomiser::Controls c;
    c.knobs = knobList;
    c.buttons = buttonList;
    c.pictureBox = &pictureBox;
    c.input = &inputKnob;
    c.drive = &driveKnob;
    c.bassGain = &bassGainKnob;
    c.midGain = &midGainKnob;
    c.trebleGain = &trebleGainKnob;
    c.noise = &noiseKnob;
    c.springType = processor->parameters.springType;
    c.bypass = processor->parameters.bypass;
    c.modelCount = processor->getModelCount();
    Randomiser::randomize (windowRandom, c);
}

// Reaches all controls in the three lists. createMainControls applies the processor's flag in the
// same way, so the choice survives a rebuild.
void VelmoraPluginWindow::setLeftHanded (bool leftHanded)
{
    for (auto* knob : knobList)
        knob->setLeftHanded (leftHanded);
    for (auto* button : buttonList)
        button->setLeftHanded (leftHanded);
    for (auto* box : boxList)
        box->setLeftHanded (leftHanded);
}

//==============================================================================
void VelmoraPluginWindow::placeKnob (kestrel::KestrelKnob& knob, juce::RangedAudioParameter* parameter, int image,
                                     int x, int y)
{
    // Being in this list is what gives a knob its set-up, its refresh from the parameter, its lock
    // and its place in the randomiser. A parameter knob added without placeKnob would miss all
    // four. The meter stays out on purpose, since it has no parameter and refresh feeds it.
    knobList.add (&knob);
    addAndMakeVisible (knob);
    knob.attachParameter (parameter, guiImage (image), frames, x, y);
}

// A pair is the toggled-on image (even number), then the normal one (odd).
void VelmoraPluginWindow::placeSwitch (kestrel::KestrelButton& button, juce::RangedAudioParameter* parameter,
                                       int pairFirst, int x, int y)
{
    buttonList.add (&button);
    addAndMakeVisible (button);
    // The normal image is passed first although it is the second of the pair: switchOn is 12, so
    // 13 is the normal look and 12 the toggled one.
    button.attachParameter (parameter, guiImage (pairFirst + 1), guiImage (pairFirst), x, y);
}

// Sets up a button that has no parameter. Calling it again with another pair at the same place is
// how the information and edit buttons change between their closed and open looks.
void VelmoraPluginWindow::placeButton (kestrel::KestrelButton& button, int pairFirst, int x, int y)
{
    button.setupWithListener (guiImage (pairFirst + 1), guiImage (pairFirst), x, y, this);
    button.setImageScale (2);
}

// Places all controls below the header, in z-order, and then treats them as lists. The order has
// dependencies: the selectors come before anything that joins the show and hide lists, the common
// set-up after the last knob and switch, and the labels after the controls they are measured from.
void VelmoraPluginWindow::createMainControls()
{
    auto& p = processor->parameters;
    // Despite its name the parameter means "powered" when it is on: the meter is lit and the
    // equaliser graph can be active. When it is off, the meter goes dark and an overlay covers the
    // picture.
    const auto bypassOn = isOn (p.bypass);

    // 1. the level meter
    addAndMakeVisible (meterKnob);
    meterKnob.setDisplayMode (kestrel::KestrelKnob::meterMode, nullptr);
    // The meter has no parameter. Its value comes from refresh, and only its filmstrip depends on
    // the power switch.
    meterKnob.attachParameter (nullptr, guiImage (bypassOn ? meterLit : meterUnlit), frames, 47, 71);
    meterKnob.setInterceptsMouseClicks (false, false);
    meterKnob.useDoubleScaleImages();

    // 2. the controls outside the equaliser, in z-order
    placeKnob (inputKnob, p.input, largeKnob, 47, 269);
    placeKnob (inputHighPassKnob, p.inputHighPass, highPassSlider, 45, 200);
    inputHighPassKnob.setSliderStyle (juce::Slider::LinearHorizontal);
    inputHighPassKnob.setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    placeKnob (inputLowPassKnob, p.inputLowPass, lowPassSlider, 139, 200);
    inputLowPassKnob.setSliderStyle (juce::Slider::LinearHorizontal);
    inputLowPassKnob.setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);

    addAndMakeVisible (bandwidthDivider);
    bandwidthDivider.setImage (guiImage (divider), juce::RectanglePlacement::stretchToFit);
    bandwidthDivider.setBounds (140, 202, 3, 18);
    bandwidthDivider.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (inputBandwidthLink);
    // Connectors take their place from the knob they belong to: with the input knob at (47, 269)
    // this one sits at (77, 235). Moving the knob moves its link along.
    inputBandwidthLink.setBounds (inputKnob.getX() + 30, inputKnob.getY() - 34, 25, 21);

    placeKnob (driveKnob, p.drive, largeKnob, 169, 269);
    placeKnob (dryKnob, p.dry, largeKnob, 47, 385);
    placeKnob (wetKnob, p.wet, largeKnob, 169, 385);

    addAndMakeVisible (loadingProgress);
    loadingProgress.setBounds (390, 56, 169, 8);

    // Must come before the first control joins showWithIrEditor or hideWithIrEditor, because it
    // empties both lists. During a rebuild this also drops the pointers to the old labels before
    // createLabels deletes them.
    createSpringSelectors();

    placeKnob (preDelayKnob, p.preDelay, largeKnob, 280, 385);
    placeKnob (stereoWidthKnob, p.stereoWidth, largeKnob, 387, 385);
    placeKnob (emphasisKnob, p.emphasis, largeKnob, 494, 385);
    placeKnob (compressKnob, p.compress, largeKnob, 601, 385);

    placeSwitch (decaySwitch, p.decay, switchOn, 315, 299);
    placeSwitch (hqSwitch, p.hq, switchOn, 388, 299);
    placeSwitch (phaseInvertSwitch, p.phaseInvert, switchOn, 462, 299);
    // These switches and the edit knobs share one strip of the window, at y 299 and 301. Each
    // control there has to be in one of the two lists, or it would show through the other row.
    hideWithIrEditor.addArray ({ &decaySwitch, &hqSwitch, &phaseInvertSwitch });

    placeKnob (noiseKnob, p.noise, smallKnob, 541, 289);
    hideWithIrEditor.add (&noiseKnob);
    noiseKnob.setFixedEditBubbleWidth();

    placeSwitch (noiseEnvelopeSwitch, p.noiseEnvelope, switchOn, 609, 299);
    hideWithIrEditor.add (&noiseEnvelopeSwitch);

    addAndMakeVisible (noiseLink);
    noiseLink.setBounds (noiseKnob.getX() + 38, noiseKnob.getY() + 38, 30, 9);
    hideWithIrEditor.add (&noiseLink);

    const auto placeEditKnob = [this] (kestrel::KestrelKnob& knob, juce::RangedAudioParameter* parameter, int image,
                                       int x, int y)
    {
        placeKnob (knob, parameter, image, x, y);
        // The edit knobs are in the general knob list as well, so they are refreshed from their
        // parameters even while the panel is closed.
        showWithIrEditor.add (&knob);
        knob.setFixedEditBubbleWidth();
        knob.setRandomLockEnabled (false);
    };
    const auto placeDecoration = [this] (juce::Component& c, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (c);
        c.setBounds (bounds);
        showWithIrEditor.add (&c);
    };

    placeEditKnob (irPitchKnob, p.irPitch, smallKnob, 300, 301);
    placeDecoration (pitchSeparator, { irPitchKnob.getX() + 36, irPitchKnob.getY() + 2, 6, 45 });
    placeEditKnob (irStartKnob, p.irStart, smallKnob, 351, 301);
    placeEditKnob (irEndKnob, p.irEnd, smallKnob, 396, 301);
    placeDecoration (endSeparator, { irEndKnob.getX() + 36, irEndKnob.getY() + 2, 6, 45 });
    placeEditKnob (irFadeInKnob, p.irFadeIn, smallKnob, 448, 301);
    placeEditKnob (irFadeInCurveKnob, p.irFadeInCurve, curveKnob, 510, 305);
    placeDecoration (fadeInLink, { irFadeInKnob.getX() + 35, irFadeInKnob.getY() + 38, 21, 9 });
    placeEditKnob (irFadeOutKnob, p.irFadeOut, smallKnob, 560, 301);
    placeEditKnob (irFadeOutCurveKnob, p.irFadeOutCurve, curveKnob, 622, 305);
    placeDecoration (fadeOutLink, { irFadeOutKnob.getX() + 39, irFadeOutKnob.getY() + 38, 17, 9 });

    addAndMakeVisible (irLengthLabel);
    irLengthLabel.setBounds (304, 270, 346, 25);
    irLengthLabel.setJustificationType (juce::Justification::centred);
    irLengthLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    irLengthLabel.setColour (juce::Label::textColourId, labelColour);
    irLengthLabel.setInterceptsMouseClicks (false, false);
    irLengthLabel.setText (SpringEditWindow::getIrLengthText (*processor), juce::dontSendNotification);

    // 3. the equaliser display, fed once at once
    addAndMakeVisible (filterGraphLines);
    filterGraphLines.setBounds (714, 73, 268, 128);
    addAndMakeVisible (filterGraph);
    filterGraph.setBounds (714, 74, 268, 126);
    addAndMakeVisible (filterGraphNumbers);
    filterGraphNumbers.setBounds (714, 73, 268, 128);
    // The graph is active only with both the equaliser and the power switch on; refresh uses the
    // same rule.
    const auto eqActive = isOn (p.eqEnable) && bypassOn;
    filterGraph.setActive (eqActive);
    filterGraphNumbers.setActive (eqActive);
    // Computes the curve right now, so that the next line has a response to draw and the graph
    // does not stay empty until the equaliser timer fires.
    setDisplayEqualiser (true);
    filterGraph.setValues (processor->circuitEq.getResponseDb());

    placeKnob (bassFrequencyKnob, p.bassFrequency, eqFrequencyKnob, 712, 243);
    placeKnob (bassGainKnob, p.bassGain, eqGainKnob, 710, 332);
    placeKnob (midFrequencyKnob, p.midFrequency, eqFrequencyKnob, 789, 243);
    placeKnob (midQKnob, p.midQ, eqFrequencyKnob, 857, 243);
    placeKnob (midGainKnob, p.midGain, eqGainKnob, 821, 332);
    placeKnob (trebleFrequencyKnob, p.trebleFrequency, eqFrequencyKnob, 934, 243);
    placeKnob (trebleGainKnob, p.trebleGain, eqGainKnob, 933, 332);

    // The switches hang on the gain knobs' x positions: 710 + 32 = 742, 821 + 7 = 828 and 933 - 18
    // = 915.
    placeSwitch (eqEnableSwitch, p.eqEnable, eqSwitchOn, bassGainKnob.getX() + 32, 440);
    placeSwitch (eqModeSwitch, p.eqMode, eqSwitchOn, midGainKnob.getX() + 7, 440);
    placeSwitch (softClipSwitch, p.softClip, eqSwitchOn, trebleGainKnob.getX() - 18, 440);

    // 4. common set-up
    for (auto* knob : knobList)
    {
        knob->setDisplayMode (kestrel::KestrelKnob::bubbleMode, this);
        knob->addListeners (this, this);
        knob->setPopupPlacement (2);
        knob->setBubbleAlpha (0.95f);
        knob->useDoubleScaleImages();
        knob->setLeftHanded (processor->leftHandedMouse);
    }
    for (auto* button : buttonList)
    {
        button->addListeners (this, this);
        button->setImageScale (2);
        button->setLeftHanded (processor->leftHandedMouse);
    }
    for (auto* box : boxList)
        box->setLeftHanded (processor->leftHandedMouse);

    // 5. the stored locks, once the controls have settled
    startTimer (lockRestoreTimer, 1000);

    // 6. and 7. labels and the edit panel's display
    createLabels();
    // Has to follow createLabels, which makes the words and marks their colours as not yet set.
    updateToggleLabels();
    updateIrFadeDisplay();
    updateIrThumbnail();

    // 8. the edit panel left open last time
    if (processor->irEditorVisible)
    {
        // The processor remembers the panel's state while no window exists, so a new window opens
        // as the last one was left. The button gets its "open" look to match.
        springEditWindow.showAnimated();
        placeButton (irEditButton, openPanelPair, 292, 76);
    }

    // 9. the edit panel's controls shown or hidden with it
    updateIrEditorVisibility (true);
}

// Fills a box with the models in display order. The item id is the model's own index plus one,
// because 0 means "nothing selected" in a combo box; model 3 has id 4 wherever it stands in the
// list. Code that reads a selection must therefore subtract 1.
void VelmoraPluginWindow::fillModelBox (kestrel::KestrelBox& box, bool withPictures)
{
    auto& data = shared();
    box.clearItems();
    for (const auto m : modelDisplayOrder)
    {
        const auto model = data.getSpringModel (m);
        // Models from pictureCount on have no picture and get an empty image, which also keeps the
        // index inside modelPictures.
        box.addItemWithImage (model.name + " - " + model.springCountLabel, m + 1,
                              withPictures && m < SharedData::pictureCount ? data.modelPictures[m] : juce::Image());
    }
    box.addSeparator();
    box.addItemWithImage ("none", noneItemId, withPictures ? guiImage (noPicture) : juce::Image());
}

// Makes two boxes for one parameter, one with pictures and one with names; comboBoxChanged keeps
// them equal. The panels that cover the picture take their bounds from the picture box, so it is
// placed first.
void VelmoraPluginWindow::createSpringSelectors()
{
    auto* springType = processor->parameters.springType;

    boxList.add (&pictureBox);
    addAndMakeVisible (pictureBox);
    fillModelBox (pictureBox, true);
    pictureBox.attachParameter (springType, 288, 103, 375, 170);
    pictureBox.addListeners (this, this);
    pictureBox.setPictureLockIconPosition();
    pictureBox.setStepArrows (true, true, 45);
    pictureBox.refreshStepArrows();

    // Three pixels shorter than the picture box: 170 - 3 = 167, the height of the disabled overlay
    // too.
    springInfoWindow.setBounds (pictureBox.getX(), pictureBox.getY(), pictureBox.getWidth(), pictureBox.getHeight() - 3);
    springEditWindow.setBounds (springInfoWindow.getBounds());

    addAndMakeVisible (disabledOverlay);
    disabledOverlay.setBounds (288, 103, 375, 167);
    disabledOverlay.setVisible (! isOn (processor->parameters.bypass));

    boxList.add (&nameBox);
    addAndMakeVisible (nameBox);
    nameBox.setName ("SpringType");
    fillModelBox (nameBox, false);
    nameBox.attachParameter (springType, 365, 75, 220, 25);
    // Only the picture box offers a lock for this parameter. The lock methods skip a box whose
    // lock menu is off, so the parameter is not listed twice.
    nameBox.setLockMenuEnabled (false);
    nameBox.addListeners (this, this);

    showWithIrEditor.clear();
    hideWithIrEditor.clear();

    addAndMakeVisible (stepBackButton);
    // The open panels cover the picture box, so these arrows take over stepping through the
    // models. The list shows them with the edit panel; for the information panel buttonClicked
    // shows them itself.
    showWithIrEditor.add (&stepBackButton);
    placeButton (stepBackButton, stepBackPair, nameBox.getX() - 15, nameBox.getY() + 1);
    addAndMakeVisible (stepForwardButton);
    showWithIrEditor.add (&stepForwardButton);
    // Uses the width of the back button, which must have its image by now. With a 12-pixel image
    // the forward button lands at 365 + 220 - 12 + 17 = 590.
    placeButton (stepForwardButton, stepForwardPair,
                 nameBox.getX() + nameBox.getWidth() - stepBackButton.getWidth() + 17, nameBox.getY() + 1);

    addAndMakeVisible (infoButton);
    placeButton (infoButton, infoPair, 635, 76);
    addAndMakeVisible (irEditButton);
    placeButton (irEditButton, editPair, 292, 76);
    updateModelButtons();
}

// Makes all labels anew from the current bounds of their controls. Positions are computed once, so
// a control moved later leaves its label behind. Clearing the owned arrays deletes the old labels.
void VelmoraPluginWindow::createLabels()
{
    auto& p = processor->parameters;

    sectionLabels.clear();
    controlLabels.clear();
    toggleLabels.clear();
    bandLabels.clear();
    // -1 matches neither on nor off, so the next updateToggleLabels colours each pair again.
    // Without it the new labels would keep the common colour until their switch changed.
    toggleLabelStates.fill (-1);

    enum class List
    {
        none,
        hide,
        show
    };

    const auto add = [this] (juce::OwnedArray<KestrelLabel>& group, const char* text, juce::Rectangle<int> anchor,
                             Rule rule, List list)
    {
        auto* label = group.add (new KestrelLabel ({}, text));
        label->setBounds (placed (anchor, rule));
        if (list == List::hide)
            hideWithIrEditor.add (label);
        else if (list == List::show)
            showWithIrEditor.add (label);
        return label;
    };

    // pair: the switch's place in the order Decay, HQ, Phase Invert, Noise Envelope, EQ Enable,
    // EQ Mode, Soft Clip, which updateToggleLabels walks
    const auto addValues = [&] (int pair, juce::Component& anchor, juce::RangedAudioParameter* parameter,
                                const char* offText, const char* onText, List list)
    {
        for (const auto on : { false, true })
        {
            auto* label = add (toggleLabels, on ? onText : offText, anchor.getBounds(),
                               on ? Rule::onValue : Rule::offValue, list);
            // A click on a word sets that value and does not toggle, so clicking the word already
            // in force changes nothing. The callback writes to the parameter only; the switch
            // follows at the next refresh.
            label->onClick = [parameter, on] { setWithGesture (parameter, on ? 1.0f : 0.0f); };
            // The off word sits at an even index and the on word right after it: Soft Clip, pair
            // 6, uses 12 and 13.
            toggleLabelPairs[(size_t) (2 * pair + (on ? 1 : 0))] = label;
        }
    };

    add (sectionLabels, "BANDWIDTH", inputHighPassKnob.getBounds(), Rule::bandwidth, List::none);
    add (sectionLabels, "INPUT", inputKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "DRIVE", driveKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "DRY", dryKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "WET", wetKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "PRE DELAY", preDelayKnob.getBounds(), Rule::underWide, List::none);
    add (sectionLabels, "STEREO WIDTH", stereoWidthKnob.getBounds(), Rule::underWide, List::none);
    add (sectionLabels, "EMPHASIS", emphasisKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "COMPRESS", compressKnob.getBounds(), Rule::under, List::none);

    add (controlLabels, "DECAY", decaySwitch.getBounds(), Rule::switchName, List::hide);
    addValues (0, decaySwitch, p.decay, "SHORT", "LONG", List::hide);
    add (controlLabels, "PHASE", phaseInvertSwitch.getBounds(), Rule::switchName, List::hide);
    // The first argument follows the switch order and not the order of these lines, so Phase is 2
    // although it comes before HQ, which is 1. A wrong number would colour another switch's words.
    addValues (2, phaseInvertSwitch, p.phaseInvert, " OFF", "INVERT", List::hide);
    add (controlLabels, "HQ", hqSwitch.getBounds(), Rule::switchName, List::hide);
    addValues (1, hqSwitch, p.hq, " OFF", "ON ", List::hide);
    // The noise knob sets the column and the HQ switch the height, so that the name lines up with
    // the names of the switches beside it.
    add (controlLabels, "NOISE", across (noiseKnob, hqSwitch), Rule::switchName, List::hide);
    add (controlLabels, "ENV", noiseEnvelopeSwitch.getBounds(), Rule::switchName, List::hide);
    addValues (3, noiseEnvelopeSwitch, p.noiseEnvelope, " OFF", "ON ", List::hide);

    add (controlLabels, "PITCH", irPitchKnob.getBounds(), Rule::editRow, List::show);
    add (controlLabels, "START", irStartKnob.getBounds(), Rule::editRow, List::show);
    add (controlLabels, "END", irEndKnob.getBounds(), Rule::editRow, List::show);
    add (controlLabels, "FADE IN", irFadeInKnob.getBounds(), Rule::editRow, List::show);
    // The curve knob sits 4 pixels lower than its neighbour, at 305 against 301, so the vertical
    // place is taken from the fade knob to keep the row of names level.
    add (controlLabels, "CURVE", across (irFadeInCurveKnob, irFadeInKnob), Rule::switchName, List::show);
    add (controlLabels, "FADE OUT", irFadeOutKnob.getBounds(), Rule::editRow, List::show);
    add (controlLabels, "CURVE", across (irFadeOutCurveKnob, irFadeOutKnob), Rule::switchName, List::show);

    add (bandLabels, "BASS", bassGainKnob.getBounds(), Rule::bandTitle, List::none);
    add (sectionLabels, "FREQ", bassFrequencyKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "GAIN", bassGainKnob.getBounds(), Rule::under, List::none);
    add (bandLabels, "MID", midGainKnob.getBounds(), Rule::bandTitle, List::none);
    add (sectionLabels, "FREQ", midFrequencyKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "Q", midQKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "GAIN", midGainKnob.getBounds(), Rule::under, List::none);
    add (bandLabels, "TREBLE", trebleGainKnob.getBounds(), Rule::bandTitle, List::none);
    add (sectionLabels, "FREQ", trebleFrequencyKnob.getBounds(), Rule::under, List::none);
    add (sectionLabels, "GAIN", trebleGainKnob.getBounds(), Rule::under, List::none);

    add (controlLabels, "ENABLE", eqEnableSwitch.getBounds(), Rule::switchName, List::none);
    addValues (4, eqEnableSwitch, p.eqEnable, " OFF", "ON ", List::none);
    add (controlLabels, "MODE", eqModeSwitch.getBounds(), Rule::switchName, List::none);
    addValues (5, eqModeSwitch, p.eqMode, " MIX", "WET ", List::none);
    add (controlLabels, "SOFT CLIP", softClipSwitch.getBounds(), Rule::switchName, List::none);
    addValues (6, softClipSwitch, p.softClip, " OFF", "ON ", List::none);

    struct Style
    {
        juce::OwnedArray<KestrelLabel>& group;
        juce::Font font;
        juce::Colour colour;
        bool takesClicks;
    };
    // One style for each group. Only the toggle words take clicks, as they act as buttons; the
    // others let clicks fall through to what lies beneath them.
    for (auto& style : { Style { sectionLabels, juce::Font (14.0f, juce::Font::plain), labelColour, false },
                         Style { controlLabels, juce::Font (12.0f, juce::Font::plain), labelColour, false },
                         Style { toggleLabels, juce::Font (10.5f, juce::Font::plain), labelColour, true },
                         Style { bandLabels, juce::Font (14.0f, juce::Font::bold), labelColour.darker (0.09f), false } })
        for (auto* label : style.group)
        {
            addAndMakeVisible (label);
            label->setJustificationType (juce::Justification::centred);
            label->setFont (style.font);
            label->setColour (juce::Label::textColourId, style.colour);
            label->setInterceptsMouseClicks (style.takesClicks, style.takesClicks);
        }
}

//==============================================================================
void VelmoraPluginWindow::updateToggleLabels()
{
    auto& p = processor->parameters;
    // The order must match the pair numbers given in createLabels, because position i finds its
    // words at 2 * i and 2 * i + 1.
    const std::array<juce::RangedAudioParameter*, 7> switches { p.decay,    p.hq,     p.phaseInvert, p.noiseEnvelope,
                                                                 p.eqEnable, p.eqMode, p.softClip };
    for (size_t i = 0; i < switches.size(); ++i)
    {
        const auto s = isOn (switches[i]) ? 1 : 0;
        // Runs on each refresh, so colours are touched only when a switch has changed.
        if (s == toggleLabelStates[i])
            continue;
        toggleLabelStates[i] = s;
        auto* off = toggleLabelPairs[2 * i];
        auto* on = toggleLabelPairs[2 * i + 1];
        if (off == nullptr || on == nullptr)
            continue;
        // Colour 0 marks the word in force and colour 1 the other. With the switch on, the on word
        // gets 0 and the off word 1.
        off->setColour (juce::Label::textColourId, toggleLabelColours[s == 1 ? 1 : 0]);
        on->setColour (juce::Label::textColourId, toggleLabelColours[s == 1 ? 0 : 1]);
    }
}

// Makes the rest of the window follow the edit panel, whose own visibility is the source of truth.
// It swaps the two control rows, shows or hides the length text and stores the state in the
// processor for the next window.
void VelmoraPluginWindow::updateIrEditorVisibility (bool force)
{
    const auto open = springEditWindow.isVisible();
    // Without force this returns when nothing has changed, so refresh can call it on each tick.
    // createMainControls needs force: the controls it has just made are all visible, even where
    // the stored state already agrees with the panel.
    if (! force && open == processor->irEditorVisible)
        return;

    // Ends a running fade by jumping to its final state. refresh therefore waits until the fade is
    // over before it calls this, while a click that must act at once does not.
    if (springEditWindow.getAnimator().isAnimating())
        springEditWindow.getAnimator().cancelAllAnimations (true);
    processor->irEditorVisible = open;
    for (auto* c : showWithIrEditor)
        c->setVisible (open);
    for (auto* c : hideWithIrEditor)
        c->setVisible (! open);
    irLengthLabel.setVisible (open);

    // Restores the closed look also when the panel was closed by something other than its button.
    if (! open)
        placeButton (irEditButton, editPair, 292, 76);
}

void VelmoraPluginWindow::updateIrFadeDisplay()
{
    const auto& p = processor->parameters;
    springEditWindow.getWaveformView().setIrPreviewFades (p.irFadeIn->getValue(), p.irFadeInCurve->getValue(),
                                                          p.irFadeOut->getValue(), p.irFadeOutCurve->getValue(), 80.0f);
}

void VelmoraPluginWindow::updateIrThumbnail()
{
    updateIrFadeDisplay();
    const auto& p = processor->parameters;
    // The upper limit is modelCount itself and not one less, because that index stands for "none".
    // getSpringModel has to accept it.
    const auto m = juce::jlimit (0, shared().modelCount, p.springType->getIndex());
    const auto model = shared().getSpringModel (m);
    // The engine's published copy: its working buffers may be resized by a rebuild meanwhile.
    juce::AudioBuffer<float> response;
    // Engine 1 holds the response for Decay on, labelled LONG, and engine 0 the one for SHORT.
    processor->springEngines[p.decay->get() ? 1 : 0].copyPreparedIr (response);
    springEditWindow.getWaveformView().setIrPreviewBuffer (response, processor->sampleRate, (float) model.displayGain);
}

//==============================================================================
void VelmoraPluginWindow::storeParameterLocks()
{
    // a lock set before the stored ones are shown must not drop them
    if (isTimerRunning (lockRestoreTimer))
        applyStoredParameterLocks();

    // Collects the names of the locked parameters from the three lists. The power switch is always
    // locked and so always among them. Names are cut at 50 characters both here and in
    // applyStoredParameterLocks; the two must agree, or a stored lock would not be found again.
    juce::StringArray names;
    for (auto* knob : knobList)
        if (auto* parameter = knob->getParameter(); parameter != nullptr && knob->isLocked())
            names.add (parameter->getName (50));
    for (auto* button : buttonList)
        if (auto* parameter = button->getParameter(); parameter != nullptr && button->isLocked())
            names.add (parameter->getName (50));
    for (auto* box : boxList)
        if (auto* parameter = box->getParameter(); parameter != nullptr && box->isLockMenuEnabled() && box->isLocked())
            names.add (parameter->getName (50));

    processor->setParameterLocks (names, names.joinIntoString ("|"));
}

void VelmoraPluginWindow::applyStoredParameterLocks()
{
    // Stopping the timer makes this a one-time step and also tells storeParameterLocks that the
    // stored locks are already in place. Locks are only added here: a control that is not in the
    // list keeps the lock it has.
    stopTimer (lockRestoreTimer);
    const auto stored = processor->lockedParameters.get();
    const auto isStored = [&stored] (juce::AudioProcessorParameter* p) { return p != nullptr && stored.contains (p->getName (50)); };

    for (auto* knob : knobList)
        if (isStored (knob->getParameter()))
            knob->setLocked (true);
    for (auto* button : buttonList)
        if (isStored (button->getParameter()))
            button->setLocked (true);
    for (auto* box : boxList)
        if (box->isLockMenuEnabled() && isStored (box->getParameter()))
            box->setLocked (true);
}

void VelmoraPluginWindow::setAllLocks (bool shouldLock)
{
    for (auto* knob : knobList)
        knob->setLocked (shouldLock);
    // a button without the lock menu (the power switch) stays locked either way
    for (auto* button : buttonList)
        button->setLocked (shouldLock);
    // The name box has no lock of its own, so it is passed over here as it is when the locks are
    // stored.
    for (auto* box : boxList)
        if (box->isLockMenuEnabled())
            box->setLocked (shouldLock);
}

void VelmoraPluginWindow::actionListenerCallback (const juce::String& message)
{
    // The text must match exactly, including the small "un" of the last message; anything else is
    // ignored. Each accepted message ends by storing the locks, so the processor's list follows
    // the controls.
    if (message == "LockParameterUpdate")
    {
        storeParameterLocks();
    }
    else if (message == "LockParameterAll")
    {
        setAllLocks (true);
        storeParameterLocks();
    }
    else if (message == "unLockParameterAll")
    {
        setAllLocks (false);
        storeParameterLocks();
    }
}

//==============================================================================
void VelmoraPluginWindow::sliderValueChanged (juce::Slider* slider)
{
    // The listener interface passes a plain slider, and only the library's knob knows its
    // parameter. Other sliders are ignored.
    auto* knob = dynamic_cast<kestrel::KestrelKnob*> (slider);
    if (knob == nullptr)
        return;
    // The knob's value goes to the host unchanged, so it must already be normalised. No gesture is
    // opened here, because for a drag the two methods below do that around the whole movement.
    if (auto* parameter = knob->getParameter())
        parameter->setValueNotifyingHost ((float) knob->getValue());
    if (knob == &irFadeInKnob || knob == &irFadeInCurveKnob || knob == &irFadeOutKnob || knob == &irFadeOutCurveKnob)
        updateIrFadeDisplay();
}

// Opens the gesture that sliderDragEnded closes. Both skip a knob without a parameter, so the
// calls stay balanced.
void VelmoraPluginWindow::sliderDragStarted (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<kestrel::KestrelKnob*> (slider))
        if (auto* parameter = knob->getParameter())
            parameter->beginChangeGesture();
}

void VelmoraPluginWindow::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<kestrel::KestrelKnob*> (slider))
        if (auto* parameter = knob->getParameter())
            parameter->endChangeGesture();
}

// Sorts clicks into three kinds: a button with a parameter writes it and is done, the step arrows
// change the model, and the information and edit buttons open or close their panels, of which one
// shows at a time.
void VelmoraPluginWindow::buttonClicked (juce::Button* clicked)
{
    auto* button = dynamic_cast<kestrel::KestrelButton*> (clicked);
    if (button == nullptr)
        return;

    if (auto* parameter = button->getParameter())
    {
        // A click has no drag around it, so the gesture is opened and closed on the spot.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (button->getToggleState() ? 1.0f : 0.0f);
        parameter->endChangeGesture();
        return;
    }

    // The arrows work through the name box, and boxFollowUp then updates the description and the
    // buttons.
    if (button == &stepBackButton || button == &stepForwardButton)
    {
        if (button == &stepBackButton)
            nameBox.selectPreviousItem();
        else
            nameBox.selectNextItem();
        boxFollowUp();
        return;
    }

    if (button == &infoButton)
    {
        // The text comes before any fade, because setModelText also sets the panel's opacity.
        showModelText (processor->parameters.springType->getIndex());
        bool open = false;
        if (springInfoWindow.isVisible())
        {
            springEditWindow.hideAnimated();
            springInfoWindow.hideAnimated();
            updateIrEditorVisibility (false);
            placeButton (infoButton, infoPair, 635, 76);
            placeButton (irEditButton, editPair, 292, 76);
            // The back arrow is set in each branch and the forward arrow once below, through open.
            // They are set by hand because updateIrEditorVisibility changes them only when the
            // edit panel's state has changed.
            stepBackButton.setVisible (false);
        }
        else
        {
            springEditWindow.hideAnimated();
            updateIrEditorVisibility (false); // now, or the next poll hides the arrows shown below
            springInfoWindow.showAnimated();
            placeButton (infoButton, openPanelPair, 635, 76);
            placeButton (irEditButton, editPair, 292, 76);
            stepBackButton.setVisible (true);
            open = true;
        }
        stepForwardButton.setVisible (open);
        return;
    }

    if (button == &irEditButton)
    {
        // Loads the current response first, so the panel does not fade in with an old waveform.
        updateIrThumbnail();
        springInfoWindow.hideAnimated();
        // Read before the panel is told to move, since the fade calls change its visibility. The
        // same value then picks the button's look.
        const auto open = ! springEditWindow.isVisible();
        if (open)
            springEditWindow.showAnimated();
        else
            springEditWindow.hideAnimated();
        placeButton (infoButton, infoPair, 635, 76);
        placeButton (irEditButton, open ? openPanelPair : editPair, 292, 76);
        updateIrEditorVisibility (false);
    }
}

void VelmoraPluginWindow::boxFollowUp()
{
    // Id 0 means that nothing is selected; otherwise the model index is the id minus 1. An index
    // equal to modelCount stands for "none", which has neither a description panel nor a response
    // to edit, so both buttons go.
    const auto id = nameBox.getSelectedId();
    if (id > 0)
        showModelText (id - 1);
    infoButton.setVisible (processor->modelIndex != shared().modelCount);
    irEditButton.setVisible (infoButton.isVisible());
}

// Shows the information and edit buttons only for a real model, read from the parameter. The edit
// button copies the first one's state, so the two cannot differ.
void VelmoraPluginWindow::updateModelButtons()
{
    infoButton.setVisible (isModelSelected());
    irEditButton.setVisible (infoButton.isVisible());
}

void VelmoraPluginWindow::comboBoxChanged (juce::ComboBox* changed)
{
    auto* box = dynamic_cast<kestrel::KestrelBox*> (changed);
    // Finds the partner of the box that changed; the result is null for any other combo box, and
    // the change is then ignored.
    auto* other = box == &pictureBox ? &nameBox : (box == &nameBox ? &pictureBox : nullptr);
    if (other == nullptr)
        return;

    // The parameter is written before the other box is synchronised, because that box reads its
    // selection from the parameter.
    setWithGesture (processor->parameters.springType, box->getNormalisedSelection());
    other->syncFromParameter();
    if (const auto id = box->getSelectedId(); id > 0)
        showModelText (id - 1);
    updateModelButtons();
    // The models come first in the box and a separator has no index, so an index from modelCount
    // on is "none". There is no response to show then, and the waveform is cleared.
    if (pictureBox.getSelectedItemIndex() >= shared().modelCount)
        springEditWindow.getWaveformView().setIrPreviewSilence();
}

void VelmoraPluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &presetSelector)
    {
        // a preset was chosen: the graph draws afresh and the controls follow at once
        filterGraph.setBufferedToImage (false);
        filterGraph.repaint();
        filterGraph.setBufferedToImage (true);
        filterGraph.repaint();
        // keeps "Bypass" and the locked controls; a refused file changes nothing
        processor->stateStore.loadPresetFile (presetSelector.getCurrentPresetFile());
        // Runs after a refused file as well and then simply shows the unchanged state.
        followLoadedState();
        return;
    }

    if (source == &springInfoWindow)
    {
        // the panel closed itself after a click
        placeButton (infoButton, infoPair, 635, 76);
        // The arrows were shown for the information panel only, so they go with it.
        stepBackButton.setVisible (false);
        stepForwardButton.setVisible (false);
        return;
    }

    // one of the spring engines has a new response: reload the waveform after the burst
    startTimer (thumbnailTimer, 15);
}

//==============================================================================
void VelmoraPluginWindow::mouseDown (const juce::MouseEvent& e)
{
    // Plays the sound for a click within caseSoundEdge pixels of the left or right side, and only
    // while the option is on. Clicks on a control do not come here, as the control takes them.
    if (processor->caseSoundEnabled && (e.x < caseSoundEdge || e.x > getWidth() - caseSoundEdge))
        processor->playCaseSound();

    // A knob without an open bubble yields null, the cast keeps it null, and the knob is skipped.
    // The others have their timer restarted with 100 ms.
    for (auto* knob : knobList)
        if (auto* bubble = dynamic_cast<juce::Timer*> (knob->getEditBubble()))
            bubble->startTimer (100);
}

void VelmoraPluginWindow::timerCallback (int timerId)
{
    if (! isShowing())
        return; // a one-shot timer stays armed until the window shows again

    switch (timerId)
    {
        case refreshTimer:
            refresh();
            break;
        case equaliserTimer:
            updateEqualiserGraph();
            break;
        // Each engine message restarts this timer from 15 ms, so a burst of them leads to one
        // reload after the last. Stopping it here makes it fire once.
        case thumbnailTimer:
            updateIrThumbnail();
            stopTimer (thumbnailTimer);
            break;
        case lockRestoreTimer:
            applyStoredParameterLocks();
            break;
        default:
            break;
    }
}

bool VelmoraPluginWindow::isModelSelected() const
{
    auto* parameter = processor->parameters.springType;
    // Indices below modelCount are models; modelCount itself is "none".
    return parameter != nullptr && parameter->getIndex() < shared().modelCount;
}

void VelmoraPluginWindow::showModelText (int modelIndex)
{
    // With 8 models, -1 becomes 0 and 12 becomes 8. The value 8 is kept, so the shared data must
    // have an entry for "none" too.
    const auto m = juce::jlimit (0, shared().modelCount, modelIndex);
    springInfoWindow.setModelText (m, shared().getSpringModel (m).description);
}

// The path from the processor to the window, run on the poll timer and right after a state was
// loaded. Because it runs so often, the costlier steps compare with what is already shown and act
// only on a difference.
void VelmoraPluginWindow::refresh()
{
    auto& p = processor->parameters;

    // 1. controls from their parameters
    for (auto* knob : knobList)
        knob->syncFromParameter();
    for (auto* button : buttonList)
        button->syncFromParameter();
    for (auto* box : boxList)
        box->syncFromParameter();

    // 2. the description of the model in use
    if (p.springType != nullptr)
        if (const auto m = juce::jlimit (0, shared().modelCount, p.springType->getIndex()); m != springInfoWindow.getModelIndex())
            showModelText (m);

    // 3. the information and edit buttons only with a model
    updateModelButtons();

    // 4. meter
    meterKnob.setValue (processor->outputMeter.getLevel() * processor->meterGain, juce::dontSendNotification);
    // The value was set without a notification, so that it does not come back as user input; the
    // text therefore has to be updated by hand.
    meterKnob.updateValueText();

    // 5. equaliser display
    const auto bypassOn = isOn (p.bypass);
    const auto eqActive = isOn (p.eqEnable) && bypassOn;
    filterGraph.setActive (eqActive);
    filterGraphNumbers.setActive (eqActive);

    // 6. the edit panel's toggle and curves, and its length text
    springEditWindow.syncWithParameter();
    // The text is built only while it can be seen; createMainControls sets the first one.
    if (springEditWindow.isVisible())
        irLengthLabel.setText (SpringEditWindow::getIrLengthText (*processor), juce::dontSendNotification);

    // 7. the power switch greys the meter and the picture
    if (bypassOn != meterBypassShown)
    {
        // Remembers what the meter shows, so the filmstrip is attached again only when the power
        // switch has changed and not on each tick.
        meterBypassShown = bypassOn;
        meterKnob.attachParameter (nullptr, guiImage (bypassOn ? meterLit : meterUnlit), frames, 47, 71);
        disabledOverlay.setVisible (! bypassOn);
    }

    // 8. once the panel's fade has ended
    if (! springEditWindow.getAnimator().isAnimating())
        updateIrEditorVisibility (false);

    // 9. the model's loading progress
    const auto modelCount = processor->getModelCount();
    // Keeps the slot inside the two engines, whatever engineSlot holds at this moment.
    const auto slot = juce::jlimit (0, 1, processor->engineSlot.load());
    // An engine counts its progress up to 10, so 7 becomes 0.7. With no model selected the value
    // is 1, at which the bar draws nothing.
    const auto progress = processor->modelIndex.load() < modelCount
                              ? juce::jlimit (0.0, 1.0, processor->springEngines[slot].progress.load() / 10.0)
                              : 1.0;
    if (progress != loadingProgress.progress)
    {
        loadingProgress.progress = progress;
        loadingProgress.repaint();
    }

    // 10. toggle labels
    updateToggleLabels();

    // 11. the notifications button follows its window
    notificationsButton.setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);

    // the badge shows while the service has a new notice, also one that arrives later
    if (const auto notice = processor->notifications.newNotice.load(); notice != notificationBadge.count)
    {
        notificationBadge.count = notice;
        notificationBadge.repaint();
    }
}

// A snapshot of the seven equaliser parameters, used only for comparison with the previous one.
// The order has no meaning beyond being the same each time.
std::array<float, 7> VelmoraPluginWindow::eqNormalisedValues() const
{
    auto& p = processor->parameters;
    return { p.bassGain->getValue(), p.bassFrequency->getValue(), p.midGain->getValue(), p.midFrequency->getValue(),
             p.midQ->getValue(),     p.trebleGain->getValue(),    p.trebleFrequency->getValue() };
}

// Copies the parameters into the display side of the equaliser, gains as decibels. Six setters get
// the flag; the treble gain is set without it and comes last, so keep it there when adding a
// setter.
void VelmoraPluginWindow::setDisplayEqualiser (bool recalculate)
{
    auto& p = processor->parameters;
    auto& eq = processor->circuitEq;
    eq.setDisplayBassFrequency (p.bassFrequency->get(), recalculate);
    eq.setDisplayBassGain (decibelsOrFloor (p.bassGain->get()), recalculate);
    eq.setDisplayMidQ (p.midQ->get(), recalculate);
    eq.setDisplayMidFrequency (p.midFrequency->get(), recalculate);
    eq.setDisplayMidGain (decibelsOrFloor (p.midGain->get()), recalculate);
    eq.setDisplayTrebleFrequency (p.trebleFrequency->get(), recalculate);
    eq.setDisplayTrebleGain (decibelsOrFloor (p.trebleGain->get()));
}

void VelmoraPluginWindow::updateEqualiserGraph()
{
    const auto now = eqNormalisedValues();
    // Parameters can change from the host without any callback in this window, so the values are
    // compared on each tick.
    if (now != eqValueCache)
    {
        eqValueCache = now;
        setDisplayEqualiser (false);
    }
    // Asked on each tick and not only after a change above, so a response that becomes ready later
    // still reaches the graph.
    if (processor->circuitEq.hasChanged())
        filterGraph.setValues (processor->circuitEq.getResponseDb());
}

//==============================================================================
void VelmoraPluginWindow::refreshBackgroundImages()
{
    // The overlay stays up and keeps the clicks until rebuildControls takes it down, so the
    // controls cannot be used while their images are being replaced.
    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (kestrel::LoadingOverlay::tickMs);
    // A second request before the first is done adds no second entry, so the window is rebuilt
    // once for both.
    windowsAwaitingImages().addIfNotAlreadyThere (this);
    // The pass calls back on its own thread under the message-manager lock: only post from
    // there, so nothing long runs under the lock and a window gone by then is skipped.
    shared().setBrightnessContrast (processor->brightness, processor->contrast,
                                    [] { juce::MessageManager::callAsync (rebuildWindowsAwaitingImages); });
}

// The last step of a re-rendering. The controls keep the images they were given, so header and
// main controls are set up again with the new ones, the header first because it clears the lists.
// Only then does the overlay go.
void VelmoraPluginWindow::rebuildControls()
{
    createHeaderBar();
    createMainControls();
    loadingOverlay.stopTimer();
    loadingOverlay.setVisible (false);
}
