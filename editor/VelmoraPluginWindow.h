#pragma once

#include "core/GlobalSettings.h"
#include "editor/AboutWindow.h"
#include "editor/DisabledOverlay.h"
#include "editor/FilterGraph.h"
#include "editor/FilterGraphLines.h"
#include "editor/FilterGraphNumbers.h"
#include "editor/InputBandwidthLink.h"
#include "editor/KestrelLabel.h"
#include "editor/KestrelTopBox.h"
#include "editor/LoadingOverlay.h"
#include "editor/LoadingProgress.h"
#include "editor/PresetActions.h"
#include "editor/SpringEditWindow.h"
#include "editor/SpringInfoWindow.h"
#include "editor/StraightLine.h"
#include "editor/StraightLink.h"
#include "widgets/ComboboxSubmenu.h"
#include "widgets/KestrelBox.h"
#include "widgets/KestrelButton.h"
#include "widgets/KestrelKnob.h"
#include "widgets/KestrelLookAndFeel.h"
#include "widgets/KestrelTopNotificationAmount.h"
#include "widgets/NotificationWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class SharedData;
class VelmoraAudioProcessor;
class VelmoraProcessorEditor;

/** The editor's whole content at the design size of 1030 × 500 (the editor scales it as a
    whole). It owns every control by value, relays the widgets' callbacks to the parameters
    (the widgets never write them) and polls the processor: every 55 ms the controls, meter
    and labels, every 115 ms the equaliser curve. Message thread only. */
class VelmoraPluginWindow : public juce::Component,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            public juce::ComboBox::Listener,
                            public juce::ChangeListener,
                            public juce::ActionListener,
                            public juce::MultiTimer
{
public:
    enum TimerId
    {
        refreshTimer = 0,
        equaliserTimer = 1,
        thumbnailTimer = 2,
        lockRestoreTimer = 3
    };

    static constexpr int designWidth = 1030;
    static constexpr int designHeight = 500;
    static constexpr int caseSoundEdge = 22; // design pixels from the left or right edge
    static constexpr int noneItemId = 30;

    /** The order of the models in both spring-model selectors, by model index. */
    static constexpr std::array<int, 23> modelDisplayOrder { 0, 8, 17, 18, 1, 12, 13, 9, 20, 21, 16, 19,
                                                              22, 2, 3, 14, 15, 11, 4, 5, 6, 7, 10 };

    VelmoraPluginWindow (VelmoraAudioProcessor& processor, VelmoraProcessorEditor& editor);
    ~VelmoraPluginWindow() override;

    void loadHeaderImages();
    void createHeaderBar();
    /** Builds every control below the header; safe on a built window (after createHeaderBar,
        which empties the three widget lists). */
    void createMainControls();
    void createSettingsMenu();

    // header bar
    void showSocialMenu();
    /** The previous preset, the last one before the first. */
    void selectPreviousPreset();
    void showNotificationPanel();
    void showSettingsMenu();
    void chooseSavePresetFile();
    void confirmDeletePreset();
    void randomizeParameters();
    /** Loads the state on the clipboard; text that is no state of ours, or that the state
        reader refuses, changes nothing and the user is told so. */
    void pasteStateFromClipboard();
    /** Every knob, button and box swaps its mouse buttons, or not. */
    void setLeftHanded (bool leftHanded);

    /** Re-renders the shared images for the processor's brightness and contrast, then
        rebuilds the controls on the message thread (nothing happens once the window has gone). */
    void refreshBackgroundImages();
    void rebuildControls();

    void updateToggleLabels();
    void updateIrEditorVisibility (bool force);
    void updateIrFadeDisplay();
    void updateIrThumbnail();
    void storeParameterLocks();
    void applyStoredParameterLocks();
    void setAllLocks (bool shouldLock);

    // Component
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

    // Slider::Listener
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // Button::Listener
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    // ComboBox::Listener
    void comboBoxChanged (juce::ComboBox*) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void actionListenerCallback (const juce::String& message) override;
    void timerCallback (int timerId) override;

    /** The processor's shared spring-model table and GUI images, and its look-and-feel. */
    SharedData& shared() const;
    kestrel::KestrelLookAndFeel& lookAndFeel();

    // The overlay and the windows it covers the editor with.
    kestrel::LoadingOverlay loadingOverlay;
    AboutWindow aboutWindow;
    kestrel::NotificationWindow notificationWindow;
    SpringInfoWindow springInfoWindow;
    SpringEditWindow springEditWindow;

    juce::ImageComponent backgroundImage;
    juce::PopupMenu socialMenu, settingsMenu;
    juce::Image headerImages[16];
    std::unique_ptr<juce::Drawable> logoDrawable;
    juce::Label pluginNameLabel;
    kestrel::KestrelTopBox presetBarBox, headerButtonsBox;
    kestrel::KestrelTopNotificationAmount notificationBadge;
    kestrel::ComboboxSubmenu presetSelector;
    kestrel::KestrelButton socialMenuButton, prevPresetButton, nextPresetButton, savePresetButton, deletePresetButton,
        randomizerButton, notificationsButton, optionsButton, bypassButton;

    bool meterBypassShown = false;

    juce::Array<kestrel::KestrelKnob*> knobList;
    kestrel::KestrelKnob inputKnob, inputHighPassKnob, inputLowPassKnob, driveKnob, dryKnob, wetKnob, preDelayKnob,
        stereoWidthKnob, emphasisKnob, compressKnob, noiseKnob, irPitchKnob, irStartKnob, irEndKnob, irFadeInKnob,
        irFadeInCurveKnob, irFadeOutKnob, irFadeOutCurveKnob, bassFrequencyKnob, bassGainKnob, midFrequencyKnob,
        midQKnob, midGainKnob, trebleFrequencyKnob, trebleGainKnob;
    kestrel::KestrelKnob meterKnob;

    juce::Array<kestrel::KestrelButton*> buttonList;
    kestrel::KestrelButton decaySwitch, hqSwitch, phaseInvertSwitch, noiseEnvelopeSwitch, eqEnableSwitch, eqModeSwitch,
        softClipSwitch, infoButton, irEditButton, stepBackButton, stepForwardButton;

    juce::ImageComponent bandwidthDivider;

    juce::Array<kestrel::KestrelBox*> boxList;
    kestrel::KestrelBox pictureBox, nameBox;

    FilterGraph filterGraph;
    FilterGraphLines filterGraphLines;
    FilterGraphNumbers filterGraphNumbers;

    InputBandwidthLink inputBandwidthLink;
    StraightLink noiseLink, fadeInLink, fadeOutLink;
    StraightLine pitchSeparator, endSeparator;
    DisabledOverlay disabledOverlay;
    juce::Label irLengthLabel;
    LoadingProgress loadingProgress;

    juce::OwnedArray<KestrelLabel> sectionLabels, controlLabels, toggleLabels, bandLabels;
    std::array<KestrelLabel*, 14> toggleLabelPairs {}; // off, on for each of the seven switches
    std::array<int, 7> toggleLabelStates { -1, -1, -1, -1, -1, -1, -1 };
    const juce::Colour toggleLabelColours[2] { juce::Colour (0xffba6b36), juce::Colour (0xffd2d2d2) };

    juce::Array<juce::Component*> showWithIrEditor, hideWithIrEditor;
    juce::Random windowRandom;
    kestrel::GlobalSettings settings;
    /** Save and delete behind the header's buttons; holds the save chooser. */
    PresetActions presetActions { presetSelector, settings, *this };
    std::array<float, 7> eqValueCache { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };

    VelmoraAudioProcessor* processor = nullptr;
    VelmoraProcessorEditor* editor = nullptr;

private:
    const juce::Image& guiImage (int index) const;
    void placeKnob (kestrel::KestrelKnob& knob, juce::RangedAudioParameter* parameter, int image, int x, int y);
    void placeSwitch (kestrel::KestrelButton& button, juce::RangedAudioParameter* parameter, int pairFirst, int x, int y);
    void placeButton (kestrel::KestrelButton& button, int pairFirst, int x, int y);
    void fillModelBox (kestrel::KestrelBox& box, bool withPictures);
    void updateModelButtons();
    void boxFollowUp();
    void createSpringSelectors();
    void createLabels();
    void showModelText (int modelIndex);
    bool isModelSelected() const;
    void refresh();
    /** The controls, panels and displays after a preset or a pasted state has loaded. */
    void followLoadedState();
    void updateEqualiserGraph();
    void setDisplayEqualiser (bool recalculate);

    std::array<float, 7> eqNormalisedValues() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraPluginWindow)
};
