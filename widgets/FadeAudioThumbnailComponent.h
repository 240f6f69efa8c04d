#pragma once

#include "widgets/InternalFadeAudioThumbnailComponent.h"

#include <atomic>
#include <memory>

namespace kestrel
{
/** The impulse response as a waveform with the editor's fade curves over it, zoomed
    horizontally by ctrl or alt with the wheel (1× to 2000×, the point under the mouse kept
    in place) and scrolled with its horizontal scroll bar or the plain wheel. The drawing is
    InternalFadeAudioThumbnailComponent, shown through a viewport. Message thread only. */
class FadeAudioThumbnailComponent : public juce::Component, public juce::Timer
{
public:
    FadeAudioThumbnailComponent();
    ~FadeAudioThumbnailComponent() override;

    /** Shows a copy of the response at its sample rate, scaled by gain. */
    void setIrPreviewBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate, float gain);
    /** A flat line: what shows while no spring model is selected. */
    void setIrPreviewSilence();
    /** Fade-in length and fade-out start as fractions of the shown length, curve values
        0 … 1 and the curve law's range in dB. */
    void setIrPreviewFades (float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve, float rangeDb);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    InternalFadeAudioThumbnailComponent& getInner() noexcept { return *inner; }
    juce::Viewport& getViewport() noexcept { return *viewport; }
    float getZoom() const noexcept { return zoom.load(); }
    float getScrollRatio() const noexcept { return scrollRatio.load(); }

    static constexpr float maximumZoom = 2000.0f;

private:
    void timerCallback() override {}

    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<InternalFadeAudioThumbnailComponent> inner; // destroyed before the viewport
    std::atomic<float> zoom { 1.0f };
    std::atomic<float> scrollRatio { 0.0f }; // view x over the inner width, as of the last zoom step

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeAudioThumbnailComponent)
};
} // namespace kestrel
