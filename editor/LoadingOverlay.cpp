/*
 * Paints a veil, a label with running dots and a dashed frame; each timer tick changes the dots
 * and repaints, so the animation moves only while the owner keeps the timer running.
 */
#include "editor/LoadingOverlay.h"

#include "editor/EditorTexts.h"

namespace kestrel
{
LoadingOverlay::LoadingOverlay()
{
    setAlwaysOnTop (true);
    setVisible (false);
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0x8cc9c9c9));

    g.setFont (50.0f);
    g.setColour (juce::Colour (0xff202020).brighter (0.15f));
    // The label ends at w / 2 + 50, exactly where the dots' box begins, so added dots never shift
    // the word.
    g.drawText (velmora::texts::loadingLabel, 0, h / 2 - 25, w / 2 + 50, 50, juce::Justification::centredRight, true);
    g.drawText (dots, w / 2 + 50, h / 2 - 25, w / 2, 50, juce::Justification::centredLeft, true);

    // Twelve pixels drawn, twelve left out.
    const float dash[] = { 12.0f, 12.0f };
    const auto right = (float) (w - 7), bottom = (float) (h - 7);
    for (const auto& line : { juce::Line<float> (7.0f, 7.0f, right, 7.0f), juce::Line<float> (right, 7.0f, right, bottom),
                              juce::Line<float> (right, bottom, 7.0f, bottom), juce::Line<float> (7.0f, bottom, 7.0f, 7.0f) })
        g.drawDashedLine (line, dash, 2, 5.0f);
}

void LoadingOverlay::timerCallback()
{
    dots << ".";
    // A fourth dot empties the string, so the cycle lasts four ticks: one, two, three, none.
    if (dots.length() > 3)
        dots.clear();
    repaint();
}
} // namespace kestrel
