#include "widgets/InternalFadeAudioThumbnailComponent.h"

#include "dsp/FadeCurveSettings.h"

#include <cmath>
#include <limits>

namespace kestrel
{
InternalFadeAudioThumbnailComponent::InternalFadeAudioThumbnailComponent() = default;

InternalFadeAudioThumbnailComponent::~InternalFadeAudioThumbnailComponent()
{
    cancelPendingUpdate();
}

void InternalFadeAudioThumbnailComponent::setAudioBuffer (const juce::AudioBuffer<float>& source, double sampleRate,
                                                          float gain)
{
    buffer.makeCopyOf (source); // keeps a cleared source marked as cleared

    constexpr auto tolerance = std::numeric_limits<float>::epsilon();
    if (! buffer.hasBeenCleared() && std::abs (gain - 1.0f) > tolerance)
    {
        if (std::abs (gain) <= tolerance)
            buffer.clear();
        else
            buffer.applyGain (gain);
    }

    const int n = buffer.getNumSamples();
    if (n <= 1)
    {
        thumbnail.clear();
        return;
    }

    thumbnail.reset (buffer.getNumChannels(), sampleRate, n);
    thumbnail.addBlock (0, buffer, 0, n);
    triggerAsyncUpdate();
}

void InternalFadeAudioThumbnailComponent::setFades (float newFadeIn, float newFadeInCurve, float newFadeOut,
                                                    float newFadeOutCurve, float rangeDb)
{
    fadeIn.store (newFadeIn);
    fadeInCurve.store (newFadeInCurve);
    fadeOut.store (newFadeOut);
    fadeOutCurve.store (newFadeOutCurve);
    curveRangeDb.store (rangeDb);
    repaint();
}

double InternalFadeAudioThumbnailComponent::curveValue (long long k, long long n, double midGain) noexcept
{
    if (k <= 0)
        return n <= 0 ? 1.0 : 0.0;
    if (k >= n)
        return 1.0;

    const auto t = (double) k / (double) n;
    // The engine's running sum s = s·m + r with m = (1/g − 1)^(2/n) is (m^k − 1) / (m^n − 1);
    // with L = ln (1/g − 1) that is expm1 (2Lk/n) / expm1 (2L), exact even where m rounds to 1.
    if (! (midGain > 0.0) || ! std::isfinite (midGain))
        return t; // no finite m: the engine falls back to the straight line too
    if (midGain >= 1.0)
        return 1.0; // m = 0: full gain from the first step on
    const double L = std::log (1.0 / midGain - 1.0);
    if (L == 0.0)
        return t; // m = 1: the straight line
    return std::expm1 (2.0 * L * t) / std::expm1 (2.0 * L);
}

void InternalFadeAudioThumbnailComponent::addFadePath (juce::Path& path, bool fadeInSide, juce::Rectangle<int> clip) const
{
    const auto w = getWidth();
    const auto fraction = (double) (fadeInSide ? fadeIn.load() : fadeOut.load());
    if (fadeInSide ? ! (fraction > 0.0) : ! (fraction < 1.0))
        return;

    // nearest, halves to even (the message thread keeps the default rounding mode)
    const auto n = (long long) std::nearbyint (fadeInSide ? (double) w * fraction : (1.0 - fraction) * (double) w);
    const auto g = FadeCurveSettings::midpointGain (fadeInSide ? fadeInCurve.load() : fadeOutCurve.load(),
                                                    curveRangeDb.load());
    const auto bottom = (double) getHeight(); // H + 2

    // Vertex −1 is the corner (x0, H + 1); vertex k is at x0 ± k with height y(k + 1). Only the
    // vertices over the clip (and two beyond it, for the joints) are built.
    const auto x0 = fadeInSide ? 0 : w;
    const auto dir = fadeInSide ? 1 : -1;
    const auto xAt = [&] (long long k) { return (float) (x0 + dir * k); };
    const auto yAt = [&] (long long k) { return (float) (bottom * (1.0 - curveValue (k + 1, n, g))); };

    const long long margin = 2;
    long long first, last;
    if (fadeInSide)
    {
        first = juce::jmax (-1LL, (long long) clip.getX() - margin);
        last = juce::jmin (n - 1, (long long) clip.getRight() + margin);
    }
    else
    {
        first = juce::jmax (-1LL, (long long) w - clip.getRight() - margin);
        last = juce::jmin (n - 1, (long long) w - clip.getX() + margin);
    }
    if (last < juce::jmax (first, 0LL))
        return;

    if (first < 0)
        path.startNewSubPath ((float) x0, (float) (bottom - 1.0));
    else
        path.startNewSubPath (xAt (first), yAt (first));
    for (auto k = juce::jmax (first + 1, 0LL); k <= last; ++k)
        path.lineTo (xAt (k), yAt (k));
}

void InternalFadeAudioThumbnailComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (thumbnail.getTotalLength() > 0.0)
    {
        g.setColour (juce::Colour (waveformColour));
        thumbnail.drawChannels (g, { 1, 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0) }, 0.0,
                                thumbnail.getTotalLength(), 1.0f);
    }

    if (! showFades)
        return;

    const auto clip = g.getClipBounds();
    juce::Path fadeInPath, fadeOutPath;
    addFadePath (fadeInPath, true, clip);
    addFadePath (fadeOutPath, false, clip);
    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.setColour (fadeColour);
    g.strokePath (fadeInPath, stroke);
    g.strokePath (fadeOutPath, stroke);
}

void InternalFadeAudioThumbnailComponent::handleAsyncUpdate()
{
    repaint();
}
} // namespace kestrel
