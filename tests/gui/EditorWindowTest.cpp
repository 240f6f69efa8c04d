#include "gui/ToleratedXErrors.h"

#include "core/PluginIdentity.h"
#include "core/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
void saveScreenshot (juce::Component& c, const juce::String& name)
{
    const juce::File dir (VELMORA_SCREENSHOT_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out));
}

TEST (EditorWindow, OpensOnTheDesktopAtTheDesignSize)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    juce::Desktop::getInstance().getDisplays(); // opens the X display
    installToleratedXErrorHandler();

    VelmoraAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    EXPECT_TRUE (editor->isOnDesktop());
    EXPECT_EQ (editor->getWidth(), velmora::identity::editorWidth);
    EXPECT_EQ (editor->getHeight(), velmora::identity::editorHeight);
    saveScreenshot (*editor, "editor");

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace
