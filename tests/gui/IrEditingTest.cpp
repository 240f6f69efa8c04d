// The impulse-response editor through the whole window: knobs dragged and the panel's toggle
// clicked through the editor's peer, the engine's rebuilt response compared with what the
// edit values make of its source.
#include "gui/EditorTestSupport.h"

#include "dsp/FadeCurveSettings.h"

namespace
{
constexpr double rate = 48000.0;

void drag (MouseDriver& mouse, juce::Component& knob, float dy)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    mouse.down (knob, centre);
    mouse.dragTo (knob, centre.translated (0.0f, dy), 8);
    mouse.up();
    mouse.pause();
}

/** Ticks the processor's watchdog, as the host's silence would, until the engine has rebuilt. */
bool rebuildWithoutAudio (VelmoraAudioProcessor& v, kestrel::ConvolverEngine& engine)
{
    const auto before = engine.loadStartMs.load();
    for (int tick = 0; tick < 100; ++tick)
    {
        v.timerCallback (1);
        if (engine.loadStartMs.load() != before && engine.progress.load() == 10.0)
            return true;
    }
    return false;
}

/** The engine's source trimmed to the end value and faded as the engine's settings say. */
juce::AudioBuffer<float> expectedResponse (const kestrel::ConvolverEngine& engine, float end, float fadeIn,
                                           float fadeInCurve, float fadeOut, float fadeOutCurve)
{
    const auto n = (int) ((double) engine.irLength * end);
    juce::AudioBuffer<float> b (engine.sourceIr.getNumChannels(), n);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        b.copyFrom (ch, 0, engine.sourceIr, ch, 0, n);
    kestrel::FadeCurveSettings fades;
    fades.set (fadeIn, fadeInCurve, fadeOut, fadeOutCurve);
    fades.applyFadeCurves (b, n);
    return b;
}

TEST (IrEditing, KnobsAndToggleInTheWindowChangeTheResponseTheEngineBuilds)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.0, [] (VelmoraAudioProcessor& p)
                  {
                      p.setPlayConfigDetails (2, 2, rate, 256);
                      p.prepareToPlay (rate, 256);
                  });
    auto& w = e.window();
    auto& v = e.processor;
    auto& params = v.parameters;
    auto& engine = v.springEngines[v.engineSlot.load()];
    ASSERT_TRUE (engine.loaded.load());
    ASSERT_EQ (engine.irSampleRate, rate); // so the rebuild resamples nothing
    ASSERT_TRUE (params.irEditorEnable->get());
    juce::AudioBuffer<float> response;
    engine.copyPreparedIr (response);
    const auto fullLength = response.getNumSamples();
    MouseDriver mouse (*e.editor);

    // the edit button opens the panel over the picture, with the response in it
    mouse.click (w.irEditButton, w.irEditButton.getLocalBounds().getCentre().toFloat());
    mouse.pause();
    pumpMessages (150);
    ASSERT_TRUE (w.springEditWindow.isVisible());
    ASSERT_TRUE (w.irEndKnob.isShowing());
    auto& view = w.springEditWindow.getWaveformView();
    EXPECT_EQ (view.getInner().getBuffer().getNumSamples(), fullLength);

    drag (mouse, w.irEndKnob, 60.0f);
    drag (mouse, w.irFadeInKnob, -40.0f);
    drag (mouse, w.irFadeOutCurveKnob, -30.0f);
    const auto end = params.irEnd->getValue(), fadeIn = params.irFadeIn->getValue();
    const auto fadeOutCurve = params.irFadeOutCurve->getValue();
    ASSERT_LT (end, 0.9f);
    ASSERT_GT (end, 0.1f);
    ASSERT_GT (fadeIn, 0.02f);
    ASSERT_GT (fadeOutCurve, 0.55f);

    ASSERT_TRUE (rebuildWithoutAudio (v, engine));
    pumpMessages (120); // the engine's broadcast, then the window's 15 ms reload

    juce::AudioBuffer<float> rebuilt;
    engine.copyPreparedIr (rebuilt);
    const auto expected = expectedResponse (engine, end, fadeIn, params.irFadeInCurve->getValue(),
                                            params.irFadeOut->getValue(), fadeOutCurve);
    ASSERT_EQ (rebuilt.getNumSamples(), expected.getNumSamples());
    EXPECT_LT (rebuilt.getNumSamples(), fullLength);
    float worst = 0.0f;
    for (int ch = 0; ch < rebuilt.getNumChannels(); ++ch)
        for (int i = 0; i < rebuilt.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (rebuilt.getSample (ch, i) - expected.getSample (ch, i)));
    EXPECT_LT (worst, 1e-6f);
    EXPECT_EQ (rebuilt.getSample (0, 0), 0.0f);

    // the view and the length text show what the engine now holds
    EXPECT_EQ (view.getInner().getBuffer().getNumSamples(), rebuilt.getNumSamples());
    pumpMessages (120);
    EXPECT_EQ (w.irLengthLabel.getText(), SpringEditWindow::getIrLengthText (v));
    EXPECT_TRUE (w.irLengthLabel.getText().contains (juce::String (rebuilt.getNumSamples() / rate, 2) + " sec"));
    saveScreenshot (*e.editor, "editor_ir_edit");

    // the panel's toggle turns the editor off: the whole response again, and no curves
    auto& toggle = w.springEditWindow.getEnableButton();
    mouse.click (toggle, toggle.getLocalBounds().getCentre().toFloat());
    mouse.pause();
    EXPECT_FALSE (params.irEditorEnable->get());
    EXPECT_FALSE (view.getInner().showFades);
    ASSERT_TRUE (rebuildWithoutAudio (v, engine));
    pumpMessages (120);
    engine.copyPreparedIr (response);
    EXPECT_EQ (response.getNumSamples(), fullLength);
    EXPECT_EQ (view.getInner().getBuffer().getNumSamples(), fullLength);
}

TEST (IrEditing, AutomatedEnableSwitchReachesThePanelWithinOnePoll)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    auto* enable = e.processor.parameters.irEditorEnable;
    for (const auto on : { false, true })
    {
        enable->setValueNotifyingHost (on ? 1.0f : 0.0f);
        pumpMessages (2 * e.processor.editorPollInterval);
        EXPECT_EQ (w.springEditWindow.getEnableButton().getToggleState(), on);
        EXPECT_EQ (w.springEditWindow.getWaveformView().getInner().showFades, on);
    }
}
} // namespace
