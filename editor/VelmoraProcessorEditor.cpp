#include "editor/VelmoraProcessorEditor.h"

#include "core/VelmoraAudioProcessor.h"
#include "editor/VelmoraPluginWindow.h"

#include <cmath>

namespace
{
/** The nearest whole size: the stored scale is the width over 1030 to six digits, which
    truncation loses a pixel of at many sizes on every reopen. A half goes down, so 0.75 and
    1.25 give the sizes the options menu gives them. */
int pixelsAtScale (double scale, int designSize)
{
    return (int) std::ceil (scale * designSize - 0.5);
}
} // namespace

VelmoraProcessorEditor::VelmoraProcessorEditor (VelmoraAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (&p)
{
    setLookAndFeel (processor->lookAndFeel.get());
    setResizable (true, true);
    setResizeLimits (designWidth / 2, designHeight / 2, designWidth * 2, designHeight * 2);
    getConstrainer()->setFixedAspectRatio (2.06);
    setSize (pixelsAtScale (processor->windowSize, designWidth), pixelsAtScale (processor->windowSize, designHeight));
    setOpaque (true);

    window = std::make_unique<VelmoraPluginWindow> (p, *this);
    addAndMakeVisible (*window);
    applyScale();

    if (! isTimerRunning())
        startTimer (savePeriodMs);

    if (resizableCorner != nullptr)
        resizableCorner->addMouseListener (this, true);
    window->addMouseListener (this, true);
}

VelmoraProcessorEditor::~VelmoraProcessorEditor()
{
    setLookAndFeel (nullptr);
    stopTimer();
    if (resizableCorner != nullptr)
        resizableCorner->removeMouseListener (this);
    window->removeMouseListener (this);
    window.reset();
}

void VelmoraProcessorEditor::applyScale()
{
    const auto scale = (double) getWidth() / designWidth;
    // Width alone decides, as the aspect ratio is fixed: 1545 pixels give 1.5.
    processor->windowSize = scale < 0.5 ? 0.5 : juce::jmin (scale, 2.0);
    window->setTransform (juce::AffineTransform::scale ((float) processor->windowSize));
    window->setTopLeftPosition (0, 0);
}

void VelmoraProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2c2c2d));
}

void VelmoraProcessorEditor::resized()
{
    if (window == nullptr)
        return; // the size set while constructing

    applyScale();
    // a drag keeps resizing while this runs; the last size is written when it fires
    if (! isTimerRunning())
        startTimer (savePeriodMs);
}

void VelmoraProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Restarting replaces the interval of a pending save, which loses nothing because the reset
    // saves too.
    if (resizableCorner != nullptr && e.eventComponent == resizableCorner.get() && e.getNumberOfClicks() > 1)
        startTimer (resetPeriodMs);
}

void VelmoraProcessorEditor::timerCallback()
{
    if (getTimerInterval() == resetPeriodMs)
    {
        processor->windowSize = 1.0;
        // The timer still counts as running here, so the resized() this causes does not start
        // another one.
        setBounds (getX(), getY(), designWidth, designHeight);
        repaint();
        window->repaint();
    }
    saveWindowSize();
    stopTimer();
}

bool VelmoraProcessorEditor::saveWindowSize()
{
    auto& settings = processor->settings;
    settings.loadProductSettings();
    settings.setProductDouble (kestrel::GlobalSettings::windowSizeKey, juce::jlimit (0.5, 2.0, processor->windowSize));
    return settings.saveProductSettings();
}
