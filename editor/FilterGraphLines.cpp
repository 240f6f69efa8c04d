#include "editor/FilterGraphLines.h"

void FilterGraphLines::paint (juce::Graphics& g)
{
    const juce::Colour base (0xff515358);
    const auto w = (float) getWidth();
    const auto h = getHeight();
    const auto middle = h / 2;
    const auto e = 2 * middle; // an odd height keeps the lower lines mirrored on the 0 dB line

    g.setColour (base.withAlpha (0.32f));
    for (const auto y : { 13, 31, 49, e - 49, e - 13, e - 31 })
        g.drawLine (0.0f, (float) y, w, (float) y);

    g.setColour (base.withAlpha (0.95f));
    g.drawLine (0.0f, (float) middle, w, (float) middle);

    // each decade fades in towards its upper end
    const auto drawGroup = [&] (size_t first, size_t last, float c)
    {
        for (auto i = first; i <= last; ++i)
        {
            g.setColour (base.withAlpha (0.75f * c));
            g.drawLine ((float) gridX[i], 0.0f, (float) gridX[i], (float) h);
            c += 0.06f;
        }
    };
    drawGroup (0, 7, 0.48f);
    drawGroup (8, 16, 0.36f);
    drawGroup (17, 25, 0.36f);
}
