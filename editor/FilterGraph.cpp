/*
 * Turns a list of decibel values into a path, strokes it and shades the region between it and the
 * middle line. setValues and setActive store their state and ask for a repaint; paint then
 * rebuilds the path from the values, using the height that resized last stored.
 */
#include "editor/FilterGraph.h"

namespace
{
juce::Colour glowColour (juce::Colour c)
{
    return c.brighter (0.2f).withAlpha (0.55f);
}

// the equaliser's approximations can give -inf or NaN at extreme settings; a path
// with such points draws nothing at all
float drawable (float db) noexcept
{
    // NaN needs its own test because its comparisons are all false, so jlimit would hand it back
    // unchanged.
    if (std::isnan (db))
        return -100.0f;
    return juce::jlimit (-100.0f, 100.0f, db);
}
} // namespace

FilterGraph::FilterGraph()
{
    glow = std::make_unique<juce::GlowEffect>();
    glow->setGlowProperties (1.0f, glowColour (activeColour), {});
    setComponentEffect (glow.get());
    curve.setUsingNonZeroWinding (true);
}

FilterGraph::~FilterGraph()
{
    // The component holds a plain pointer to the effect, and glow is destroyed before the
    // Component base, so it is detached first.
    setComponentEffect (nullptr);
}

void FilterGraph::setValues (const std::vector<float>& newValues)
{
    values = newValues;
    repaint();
}

void FilterGraph::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;
    active = shouldBeActive;
    colour = active ? activeColour : inactiveColour;
    if (glow != nullptr)
        glow->setGlowProperties (2.0f, glowColour (colour), {});
    repaint();
}

float FilterGraph::yForDecibels (float db) const noexcept
{
    const auto h = graphHeight;
    // Linear over 40 dB with y growing downwards. At height 120, +20 dB gives 0, 0 dB gives 60 and
    // -20 dB gives 120; the -100 dB limit lands at 360, well below the visible area.
    return (0.0f - h) / 40.0f * (db + 20.0f) + h;
}

void FilterGraph::paint (juce::Graphics& g)
{
    curve.clear();
    if (values.empty())
        return;

    const auto n = (int) values.size();
    curve.startNewSubPath (0.0f, yForDecibels (drawable (values[0])));
    for (int i = 1; i < n; ++i)
        curve.lineTo ((float) i, yForDecibels (drawable (values[(size_t) i])));

    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (1.25f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // A copy, so closing the shape for the fill leaves the stroked curve open.
    auto area = curve;
    // Integer halving puts the baseline on the same row as the grid's 0 dB line.
    const auto middle = (float) (getHeight() / 2);
    area.lineTo ((float) (n - 1), middle);
    area.lineTo (0.0f, middle);
    area.closeSubPath();
    g.setColour (colour.withAlpha (0.12f));
    g.fillPath (area);
}

void FilterGraph::resized()
{
    graphHeight = (float) getHeight();
    repaint();
}
