#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

namespace kestrel
{
/** The drawing inside FadeAudioThumbnailComponent's viewport: the response's waveform and,
    over it, the fade-in and fade-out curves by the law the engine applies them with
    (FadeCurveSettings). As wide as the zoomed view; only the part in the clip is drawn.
    Message thread only. */
class InternalFadeAudioThumbnailComponent : public juce::Component, public juce::AsyncUpdater
{
public:
    InternalFadeAudioThumbnailComponent();
    ~InternalFadeAudioThumbnailComponent() override;

    /** Copies the buffer and scales it by gain (0 silences it). A buffer of at most one
        sample empties the waveform without a repaint. */
    void setAudioBuffer (const juce::AudioBuffer<float>& source, double sampleRate, float gain);

    /** Fractions of the shown length and curve values 0 … 1, as the editor's parameters hold them. */
    void setFades (float newFadeIn, float newFadeInCurve, float newFadeOut, float newFadeOutCurve, float rangeDb);

    /** Height of the curve at step k of a fade of n steps whose middle gain is midGain:
        0 at k = 0, midGain at n / 2, 1 at n. Closed form of the engine's running sum,
        so any span of a long fade costs only its own points. */
    static double curveValue (long long k, long long n, double midGain) noexcept;

    void paint (juce::Graphics&) override;
    void handleAsyncUpdate() override;

    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }
    const juce::AudioThumbnail& getThumbnail() const noexcept { return thumbnail; }

    /** Draw the two curves; the edit window keeps it equal to "IR Editor Enable" and repaints. */
    bool showFades = true;
    juce::Colour fadeColour { 0xff9e4b1c };

    static constexpr juce::uint32 waveformColour = 0xff828486;

private:
    void addFadePath (juce::Path& path, bool fadeInSide, juce::Rectangle<int> clip) const;

    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioFormatManager formatManager; // the thumbnail only needs one to exist: it is fed from buffers
    juce::AudioThumbnail thumbnail { 10, formatManager, thumbnailCache };
    juce::AudioBuffer<float> buffer;
    std::atomic<float> fadeIn { 0.0f };
    std::atomic<float> fadeOut { 1.0f };
    std::atomic<float> fadeInCurve { 0.5f };
    std::atomic<float> fadeOutCurve { 0.5f };
    std::atomic<float> curveRangeDb { 80.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalFadeAudioThumbnailComponent)
};
} // namespace kestrel
