#include "widgets/KestrelKnob.h"
#include "widgets/KestrelLookAndFeel.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

// One repaint of a large knob: a 132 px frame of the 129-frame strip drawn at half size,
// as the window's 55 ms poll does after a value change.
static void knobPaint (benchmark::State& state)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("knob_large_png", size);
    const auto strip = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    if (!strip.isValid())
    {
        state.SkipWithError ("no knob strip");
        return;
    }

    kestrel::KestrelLookAndFeel laf;
    kestrel::KestrelKnob knob;
    knob.setLookAndFeel (&laf);
    knob.attachParameter (nullptr, strip, 129, 0, 0);
    knob.useDoubleScaleImages();
    juce::Image target (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);

    double value = 0.0;
    for (auto _ : state)
    {
        knob.setValue (value, juce::dontSendNotification);
        value = value >= 1.0 ? 0.0 : value + 0.01;
        juce::Graphics g (target);
        knob.paint (g);
        benchmark::ClobberMemory();
    }
    knob.setLookAndFeel (nullptr);
}
BENCHMARK (knobPaint);
