#pragma once

#include "widgets/FadeAudioThumbnailComponent.h"
#include "widgets/KestrelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VelmoraAudioProcessor;

/** The panel that takes the spring picture's place while the user edits the impulse
    response: the zoomable waveform with its fade curves, and a toggle in the top-right
    corner bound to "IR Editor Enable". The curves show only while that switch is on,
    whether it changes by a click here, by automation or by a preset (the window's refresh
    calls syncWithParameter). Message thread only. */
class SpringEditWindow : public juce::Component, public juce::Button::Listener
{
public:
    explicit SpringEditWindow (VelmoraAudioProcessor* processor);
    ~SpringEditWindow() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    /** Follows the parameter when it has changed elsewhere; the window's 55 ms refresh calls it. */
    void syncWithParameter();
    /** Lays out and fades in over 35 ms. */
    void showAnimated();
    /** Fades out over 35 ms; does nothing while fully transparent. */
    void hideAnimated();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** "Total Length: T sec  |  Edit Length: E sec" for the engine in use, two decimals;
        a length not yet computed shows as 0. */
    static juce::String getIrLengthText (const VelmoraAudioProcessor& processor);

    kestrel::FadeAudioThumbnailComponent& getWaveformView() noexcept { return *waveformView; }
    kestrel::KestrelButton& getEnableButton() noexcept { return enableButton; }
    /** The panel's own fades: the window waits for them to end before it swaps the knob rows. */
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

private:
    bool editorEnabled() const;
    void setShowFades (bool show);

    juce::ComponentAnimator animator;
    std::unique_ptr<kestrel::FadeAudioThumbnailComponent> waveformView;
    kestrel::KestrelButton enableButton;
    juce::Image enableImages[2]; // on, off: 38 × 38, shown at half size
    VelmoraAudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpringEditWindow)
};
