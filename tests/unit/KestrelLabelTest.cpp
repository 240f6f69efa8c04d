/*
 * Checks which part of a label reacts to the mouse. With an onClick action, hitTest accepts points
 * over the drawn text, whose horizontal extent getTextSpan gives; without one, the label answers
 * over its whole area.
 */
#include "editor/KestrelLabel.h"

#include <gtest/gtest.h>

namespace
{
/** A value label as the window makes them: 10.5 px text, centred, 12 px high. */
std::unique_ptr<KestrelLabel> valueLabel (const juce::String& text, int width)
{
    auto label = std::make_unique<KestrelLabel> (juce::String(), text);
    label->setFont (juce::Font (10.5f));
    label->setJustificationType (juce::Justification::centred);
    label->setBounds (0, 0, width, 12);
    return label;
}

TEST (KestrelLabel, ClickableLabelTakesTheMouseOnlyOverItsText)
{
    auto label = valueLabel ("SHORT", 59);
    // Even an empty action counts: having one set is what narrows the hit area.
    label->onClick = [] {};
    const auto span = label->getTextSpan();
    ASSERT_GT (span.getLength(), 10.0f);
    // Centred text in a 59 px label has its middle at 59 / 2 = 29.5.
    EXPECT_NEAR (span.getStart() + span.getLength() / 2, 29.5f, 0.01f);

    EXPECT_TRUE (label->hitTest (29, 6));
    EXPECT_TRUE (label->hitTest ((int) span.getStart(), 0));
    EXPECT_TRUE (label->hitTest ((int) span.getEnd() - 1, 11));
    EXPECT_FALSE (label->hitTest ((int) span.getStart() - 2, 6));
    EXPECT_FALSE (label->hitTest ((int) span.getEnd() + 1, 6));
    // Rows run from 0 to 11, so 12 is the first one below the label.
    EXPECT_FALSE (label->hitTest (29, 12));
}

TEST (KestrelLabel, BlanksCountAsText)
{
    auto plain = valueLabel ("OFF", 59);
    auto padded = valueLabel (" OFF", 59);
    EXPECT_GT (padded->getTextSpan().getLength(), plain->getTextSpan().getLength());
}

TEST (KestrelLabel, LabelWithoutActionAnswersLikeAnyLabel)
{
    auto label = valueLabel ("DECAY", 59);
    EXPECT_TRUE (label->hitTest (1, 1));
    EXPECT_TRUE (label->hitTest (57, 10));
}

TEST (KestrelLabel, TextWiderThanTheLabelSpansTheLabel)
{
    // At 20 px the text cannot fit, so the span has to stop at the label's edges.
    auto label = valueLabel ("A RATHER LONG TEXT", 20);
    const auto span = label->getTextSpan();
    EXPECT_GE (span.getStart(), 0.0f);
    EXPECT_LE (span.getEnd(), 20.0f);
}
} // namespace
