/*
 * Draws eight fixed frequency labels at hard-coded x positions; setActive() only picks the colour
 * that the next paint() uses.
 */
#include "editor/FilterGraphNumbers.h"
#include "widgets/KestrelLookAndFeel.h"

void FilterGraphNumbers::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;
    active = shouldBeActive;
    colour = active ? activeColour : inactiveColour;
    repaint();
}

void FilterGraphNumbers::paint (juce::Graphics& g)
{
    struct Mark
    {
        const char* text;
        // Left edge of the 20-pixel box: 26 puts the centre of "50" at x = 36.
        int x;
    };
    // each box centred on its frequency's grid line
    static constexpr Mark marks[] = { { "50", 26 },  { "100", 53 }, { "200", 80 }, { "500", 115 },
                                      { "1k", 142 }, { "2k", 169 },  { "5k", 205 }, { "10k", 232 } };

    g.setFont (kestrel::KestrelLookAndFeel::resolvedFont (getLookAndFeel(), juce::Font (12.0f)));
    g.setColour (colour);
    // A height of 120 gives 61, one pixel below the 0 dB line.
    const auto y = getHeight() / 2 + 1;
    for (const auto& m : marks)
        g.drawText (m.text, m.x, y, 20, 12, juce::Justification::centred, true);
}
