/*
 * Draws new values for the unlocked controls in a fixed order: knobs, scaled knobs, switches,
 * spring model, noise. A knob may be both in the general list and in a named field; the later,
 * scaled draw then replaces the first, so that order has to stay.
 */
#include "editor/Randomiser.h"

#include "widgets/KestrelBox.h"
#include "widgets/KestrelButton.h"
#include "widgets/KestrelKnob.h"

namespace
{
// The cap stays below 1, so hundredths tops out at 0.99.
float draw (juce::Random& random)
{
    return juce::jmin (random.nextFloat(), 0.9999999f);
}

// Rounds down to two decimals: 0.678 becomes 0.67.
float hundredths (float r)
{
    return std::floor (r * 100.0f) / 100.0f;
}

void setKnob (kestrel::KestrelKnob* knob, double value)
{
    // the window's slider listener passes the value to the parameter, without a gesture
    knob->setValue (value, juce::sendNotificationAsync);
    if (!knob->isUserInteracting())
        knob->updateValueText();
}

bool takesPart (const kestrel::KestrelKnob* knob)
{
    return knob != nullptr && !knob->isRandomLocked();
}
} // namespace

void Randomiser::randomize (juce::Random& random, const Controls& c)
{
    for (auto* knob : c.knobs)
        if (takesPart (knob))
            setKnob (knob, hundredths (draw (random)));

    // The factors limit the range: at most 0.99 * 0.55 = 0.5445 for the levels and 0.99 * 0.65 =
    // 0.6435 for the gains.
    const std::pair<kestrel::KestrelKnob*, float> scaled[] = { { c.input, levelFactor }, { c.drive, levelFactor },
        { c.bassGain, gainFactor }, { c.midGain, gainFactor }, { c.trebleGain, gainFactor } };
    for (const auto& [knob, factor] : scaled)
        if (takesPart (knob))
            setKnob (knob, hundredths (draw (random)) * factor);

    for (auto* button : c.buttons)
        if (button != nullptr && !button->isLocked() && (c.bypass == nullptr || button->getParameter() != c.bypass))
            button->setToggleState (random.nextBool(), juce::sendNotification); // click and state messages

    const auto boxLocked = c.pictureBox != nullptr && c.pictureBox->isLockMenuEnabled() && c.pictureBox->isLocked();
    if (!boxLocked && c.springType != nullptr && c.modelCount > 0)
    {
        // through the host, so its copy, automation and undo follow
        const auto model = random.nextInt (c.modelCount);
        c.springType->beginChangeGesture();
        c.springType->setValueNotifyingHost (c.springType->convertTo0to1 ((float) model));
        c.springType->endChangeGesture();
    }

    // Unlike the other knobs this value is not rounded to hundredths; it stays below 0.45.
    if (takesPart (c.noise))
        setKnob (c.noise, draw (random) * noiseFactor);
}
