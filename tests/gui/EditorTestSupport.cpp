/*
 * Opens a processor's editor on the desktop for a test, takes the two down in order and compares
 * rendered pixels. The editor pointer stays null when creation fails, so window() and centreOf()
 * need it to be set.
 */
#include "EditorTestSupport.h"

OpenEditor::OpenEditor (std::optional<double> scale, const std::function<void (VelmoraAudioProcessor&)>& beforeOpening)
{
    // Set before the editor is created, because it takes its opening size from here.
    if (scale)
        processor.windowSize = *scale;
    if (beforeOpening)
        beforeOpening (processor);
    editor.reset (dynamic_cast<VelmoraProcessorEditor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
        return;
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (150);
}

OpenEditor::~OpenEditor()
{
    close();
}

void OpenEditor::close()
{
    if (editor == nullptr)
        return;
    // The processor must drop its pointer to the editor while the editor still exists.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

juce::Point<float> OpenEditor::centreOf (juce::Component& c) const
{
    return editor->window->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
}

juce::Image windowPixels (VelmoraPluginWindow& window, juce::Rectangle<int> area)
{
    return window.createComponentSnapshot (area, true, 1.0f);
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++n;
    return n;
}
