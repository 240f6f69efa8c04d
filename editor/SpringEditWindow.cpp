/*
 * Shows the impulse response waveform with a toggle for its fade curves, and keeps toggle, curves
 * and parameter in agreement. A click goes from buttonClicked to the host; a change from elsewhere
 * comes in through syncWithParameter. Both end in setShowFades, which repaints the waveform when
 * the flag really changes. The processor may be null, in which case the editor counts as disabled,
 * but a given one must outlive the panel.
 */
#include "editor/SpringEditWindow.h"

#include "core/VelmoraAudioProcessor.h"
#include "resources/ArtworkNames.h"

#include <BinaryData.h>

namespace
{
// A missing resource gives a null image rather than an error.
juce::Image embeddedImage (const char* name)
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (name, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    return {};
}

juce::String seconds (double value)
{
    // Exactly the engine's mark for a length not computed yet.
    return juce::String (value == kestrel::ConvolverEngine::notComputed ? 0.0 : value, 2);
}
} // namespace

SpringEditWindow::SpringEditWindow (VelmoraAudioProcessor* owner)
    : waveformView (std::make_unique<kestrel::FadeAudioThumbnailComponent>()), processor (owner)
{
    enableImages[0] = embeddedImage (velmora::artwork::irEnableOnResource);
    enableImages[1] = embeddedImage (velmora::artwork::irEnableOffResource);
    setAlwaysOnTop (true);
    setBufferedToImage (true);
}

SpringEditWindow::~SpringEditWindow()
{
    // The base class listener goes before the members are destroyed, so the button can't call a
    // half-destroyed panel.
    enableButton.removeListener (this);
}

bool SpringEditWindow::editorEnabled() const
{
    return processor != nullptr && processor->parameters.irEditorEnable != nullptr
           && processor->parameters.irEditorEnable->getValue() >= 0.5f;
}

void SpringEditWindow::setShowFades (bool show)
{
    auto& inner = waveformView->getInner();
    if (inner.showFades == show)
        return;
    inner.showFades = show;
    inner.repaint();
}

void SpringEditWindow::resized()
{
    // Repeating this set-up is harmless: showAnimated calls resized again, and JUCE adds neither
    // the same child nor the same listener twice.
    addAndMakeVisible (*waveformView);
    waveformView->setBounds (getLocalBounds());
    setShowFades (editorEnabled());

    addAndMakeVisible (enableButton);
    // The off image is passed first, as the normal one. At a panel width of 375 the toggle starts
    // at x = 349 and, 19 pixels wide at half size, ends 7 pixels from the right edge.
    enableButton.attachParameter (processor != nullptr ? processor->parameters.irEditorEnable : nullptr,
                                  enableImages[1], enableImages[0], getWidth() - 26, 5);
    enableButton.addListener (this);
    enableButton.setClickingTogglesState (true);
    enableButton.setImageScale (2);
}

void SpringEditWindow::buttonClicked (juce::Button* button)
{
    if (button != &enableButton || processor == nullptr || processor->parameters.irEditorEnable == nullptr)
        return;
    auto& parameter = *processor->parameters.irEditorEnable;
    parameter.beginChangeGesture();
    // The button toggles itself before it reports the click, so its state is already the new one.
    // The gesture lets the host record the click as one edit.
    parameter.setValueNotifyingHost (enableButton.getToggleState() ? 1.0f : 0.0f);
    parameter.endChangeGesture();
    setShowFades (editorEnabled());
}

void SpringEditWindow::syncWithParameter()
{
    const auto enabled = editorEnabled();
    // Called on each poll, so it leaves early while parameter and toggle agree.
    if (enabled == enableButton.getToggleState())
        return;
    enableButton.syncFromParameter();
    setShowFades (enabled);
    repaint();
}

void SpringEditWindow::showAnimated()
{
    resized();
    // JUCE's fadeIn makes the component visible at once, so isVisible is true before the fade has
    // ended.
    animator.fadeIn (this, 35);
}

void SpringEditWindow::hideAnimated()
{
    if (getAlpha() > 0.0f)
        animator.fadeOut (this, 35);
}

void SpringEditWindow::mouseDown (const juce::MouseEvent&)
{
    // Only clicks on the panel itself arrive here: the view and the toggle take their own.
    hideAnimated();
}

void SpringEditWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xed131414));
}

juce::String SpringEditWindow::getIrLengthText (const VelmoraAudioProcessor& p)
{
    // The slot is clamped to 0 or 1 before it indexes the two engines. With 2.5 seconds loaded and
    // nothing prepared yet, the text reads "2.50" and "0.00".
    const auto& engine = p.springEngines[juce::jlimit (0, 1, p.engineSlot.load())];
    return "Total Length: " + seconds (engine.sourceSeconds.load()) + " sec  |  " + "Edit Length: "
           + seconds (engine.preparedSeconds.load()) + " sec";
}
