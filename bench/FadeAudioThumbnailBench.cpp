#include "dsp/FadeCurveSettings.h"
#include "widgets/FadeAudioThumbnailComponent.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int viewWidth = 375, viewHeight = 167;

/** A 3 s mono response at 48 kHz, seeded noise decaying. */
juce::AudioBuffer<float> response()
{
    const int n = 3 * 48000;
    juce::AudioBuffer<float> b (1, n);
    juce::Random random (5);
    for (int i = 0; i < n; ++i)
        b.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-5.0f * (float) i / (float) n));
    return b;
}

/** The view zoomed by `zoom`, its viewport scrolled to the middle of a half-length fade-in:
    the span where both the waveform and a curve fill the visible width. */
struct ZoomedView
{
    explicit ZoomedView (int zoom)
    {
        view.setSize (viewWidth, viewHeight);
        view.setIrPreviewBuffer (response(), 48000.0, 1.0f);
        view.setIrPreviewFades (0.5f, 0.3f, 0.6f, 0.7f, 80.0f);
        auto& inner = view.getInner();
        inner.setBounds (0, 0, viewWidth * zoom, viewHeight);
        viewX = juce::jmax (0, inner.getWidth() / 4 - viewWidth / 2);
    }

    /** One repaint of the visible span, as the viewport asks for it. */
    void paint (juce::Image& target, const std::function<void (juce::Graphics&)>& draw)
    {
        target.clear (target.getBounds());
        juce::Graphics g (target);
        g.setOrigin ({ -viewX, 0 });
        g.reduceClipRegion (viewX, 0, viewWidth, viewHeight);
        draw (g);
    }

    kestrel::FadeAudioThumbnailComponent view;
    int viewX = 0;
};
} // namespace

// One repaint of the waveform view's visible span at zoom 1, 100 and 2000 (the highest).
static void fadeViewRepaint (benchmark::State& state)
{
    ZoomedView zoomed ((int) state.range (0));
    juce::Image target (juce::Image::ARGB, viewWidth, viewHeight, true);
    auto& inner = zoomed.view.getInner();
    zoomed.paint (target, [&] (juce::Graphics& g) { inner.paint (g); }); // fills the thumbnail's pixel cache
    for (auto _ : state)
    {
        zoomed.paint (target, [&] (juce::Graphics& g) { inner.paint (g); });
        benchmark::ClobberMemory();
    }
}
BENCHMARK (fadeViewRepaint)->Arg (1)->Arg (100)->Arg (2000)->Unit (benchmark::kMicrosecond);

// The anchor: the same repaint's fade-in built and stroked over its whole zoomed length, one
// vertex per pixel, as a path that ignores the clip would be.
static void fadeViewWholePathStroke (benchmark::State& state)
{
    ZoomedView zoomed ((int) state.range (0));
    juce::Image target (juce::Image::ARGB, viewWidth, viewHeight, true);
    const auto w = zoomed.view.getInner().getWidth();
    const auto n = (long long) std::nearbyint (w * 0.5);
    const auto g = kestrel::FadeCurveSettings::midpointGain (0.3, 80.0);
    for (auto _ : state)
    {
        zoomed.paint (target, [&] (juce::Graphics& gr)
                      {
                          juce::Path path;
                          path.startNewSubPath (0.0f, viewHeight - 1.0f);
                          for (long long k = 0; k < n; ++k)
                              path.lineTo ((float) k, (float) (viewHeight * (1.0 - kestrel::InternalFadeAudioThumbnailComponent::curveValue (k + 1, n, g))));
                          gr.setColour (juce::Colour (0xff9e4b1c));
                          gr.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
                      });
        benchmark::ClobberMemory();
    }
}
BENCHMARK (fadeViewWholePathStroke)->Arg (1)->Arg (2000)->Unit (benchmark::kMicrosecond);
