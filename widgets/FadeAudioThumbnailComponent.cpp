/*
 * Keeps a waveform drawing as wide as the zoomed view inside a viewport and turns ctrl or alt
 * wheel steps into a new width and scroll position. The preview setters pass their data on to the
 * inner component. A zoom step stores zoom and scrollRatio and then calls resized(), which derives
 * the inner width and the view position from them, so a new layout keeps the zoom too.
 */
#include "widgets/FadeAudioThumbnailComponent.h"

#include <cmath>

namespace kestrel
{
FadeAudioThumbnailComponent::FadeAudioThumbnailComponent()
    : viewport (std::make_unique<juce::Viewport>()),
      inner (std::make_unique<InternalFadeAudioThumbnailComponent>())
{
    // Horizontal bar only, and no scrolling where it does not show.
    viewport->setScrollBarsShown (false, true, false, false);
    viewport->setScrollBarThickness (8);
    viewport->getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xabb9c4).withAlpha (0.35f));
    viewport->setViewedComponent (inner.get(), false);
    addAndMakeVisible (*viewport);
}

FadeAudioThumbnailComponent::~FadeAudioThumbnailComponent()
{
    inner.reset();
    viewport.reset();
}

void FadeAudioThumbnailComponent::setIrPreviewBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                      float gain)
{
    inner->setAudioBuffer (buffer, sampleRate, gain);
}

void FadeAudioThumbnailComponent::setIrPreviewSilence()
{
    // An empty buffer would not do: the inner component drops one of at most one sample without a
    // repaint, leaving the old waveform on screen.
    juce::AudioBuffer<float> silence (1, 500);
    silence.clear();
    inner->setAudioBuffer (silence, 44100.0, 1.0f);
}

void FadeAudioThumbnailComponent::setIrPreviewFades (float fadeIn, float fadeInCurve, float fadeOut,
                                                     float fadeOutCurve, float rangeDb)
{
    inner->setFades (fadeIn, fadeInCurve, fadeOut, fadeOutCurve, rangeDb);
}

void FadeAudioThumbnailComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Without a modifier the viewport has already scrolled (or had nothing to scroll).
    if (! (e.mods.isCtrlDown() || e.mods.isAltDown()))
        return;

    const auto z = juce::jlimit (1.0, (double) maximumZoom,
                                 std::pow (10.0, std::log10 ((double) zoom.load()) + 0.1 * (double) wheel.deltaY));
    zoom.store ((float) z);

    if (z == 1.0)
    {
        scrollRatio.store (0.0f);
    }
    else
    {
        const auto mx = (double) e.position.x;
        const auto innerWidth = (double) juce::jmax (1, inner->getWidth());
        const auto zoomedWidth = (double) viewport->getWidth() * z;
        // The content fraction under the mouse, less the mouse's share of the new width. With
        // width 400, zoom 1, mouse at 100 and deltaY 1, z is 1.259 and the ratio 0.25 - 0.1986 =
        // 0.0514. resized() then scrolls to 26 of 504, and (26 + 100) / 504 is 0.25 again.
        scrollRatio.store ((float) (((double) viewport->getViewPositionX() + mx) / innerWidth
                                    - (zoomedWidth > 0.0 ? mx / zoomedWidth : 0.0)));
    }
    resized();
}

void FadeAudioThumbnailComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // nearest, halves to even (the message thread keeps the default rounding mode)
    const auto innerWidth = juce::jmax ((int) std::nearbyint ((double) w * (double) zoom.load()), 0);
    // The inner width comes first, because the viewport limits the view position to the size of
    // its content.
    inner->setBounds (0, 0, innerWidth, h);
    viewport->setBounds (0, 0, w, h);
    viewport->setViewPosition ((int) std::nearbyint ((double) innerWidth * (double) scrollRatio.load()), 0);
}
} // namespace kestrel
