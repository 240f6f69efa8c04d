#include "editor/KestrelLabel.h"

KestrelLabel::~KestrelLabel()
{
    onClick = nullptr; // before the label base goes
}

juce::Range<float> KestrelLabel::getTextSpan()
{
    const auto font = getLookAndFeel().getLabelFont (*this);
    const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
    const auto width = juce::jmin (area.getWidth(), font.getStringWidthFloat (getText()));
    const auto justification = getJustificationType();
    auto left = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        left = area.getCentreX() - width * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        left = area.getRight() - width;
    return { left, left + width };
}

bool KestrelLabel::hitTest (int x, int y)
{
    if (! onClick)
        return juce::Label::hitTest (x, y);

    // the value labels of a switch overlap by design; each owns only the pixels of its word
    // (the framework asks with the pixel's top-left corner, so the word's last pixel counts)
    const auto span = getTextSpan();
    return juce::isPositiveAndBelow (y, getHeight()) && (float) x + 1.0f > span.getStart()
           && (float) x < span.getEnd();
}

void KestrelLabel::mouseEnter (const juce::MouseEvent&)
{
    if (onClick)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void KestrelLabel::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
