/*
 * Checks the text form of the plug-in state on its way through the system clipboard. One test
 * copies the state, disturbs the processor and pastes it back; the other offers texts that have to
 * be refused without a trace. Both compare snapshots of the processor's values, and the clipboard
 * they use is the real one of the display.
 */
#include "gui/ToleratedXErrors.h"
#include "unit/StateTestProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class StateClipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        // Xlib keeps one error handler per process and the last one set wins, so the desktop is
        // brought up before ours is installed.
        juce::Desktop::getInstance().getDisplays();
        installToleratedXErrorHandler();
        processor.lockedParameters = { "Input" };
        processor.lockedParameterText = "Input";
        // The locks and this path are session data: the copy test looks for them in the copied
        // text and expects not to find them.
        processor.presetPath = "/presets/Kept.qvp";
    }

    StateTestProcessor processor { false };
};

TEST_F (StateClipboard, CopyThenPasteRestoresTheValues)
{
    processor.byName ("Input")->setValueNotifyingHost (0.8f);
    processor.byName ("Spring Type")->setValueNotifyingHost (processor.byName ("Spring Type")->getValueForText ("RV-1"));
    processor.byName ("Bypass")->setValueNotifyingHost (0.0f);
    const auto values = processor.values();
    processor.stateStore.copyStateToClipboard();

    const auto text = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (text, processor.stateStore.createStateXml()->toString());
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.contains ("ParameterLock"));
    EXPECT_FALSE (text.contains ("Kept.qvp"));

    // With every parameter back at its default, equal values further down can only come from the
    // paste. The new path likewise shows whether a paste touches the preset.
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
    processor.presetPath = "/presets/Other.qvp";
    EXPECT_TRUE (processor.stateStore.pasteStateFromClipboard());

    EXPECT_EQ (processor.values(), values); // a locked Input and Bypass too: a paste is no preset
    EXPECT_EQ (processor.presetPath, "/presets/Other.qvp");
    EXPECT_EQ (processor.lockedParameters, juce::StringArray ({ "Input" }));
    // An assertion, not an expectation, because back() on an empty container is undefined.
    ASSERT_FALSE (processor.modelReloads.empty());
    EXPECT_FALSE (processor.modelReloads.back()); // rebuilt at once
}

TEST_F (StateClipboard, PastingAnythingElseChangesNothing)
{
    processor.byName ("Input")->setValueNotifyingHost (0.8f);
    const auto values = processor.values();
    // The last two as another program may offer them: a processing instruction the framework's
    // parser loops on, and bytes that are no UTF-8, taken unchecked from the window system.
    for (const auto& text : std::initializer_list<juce::String> { "", "Hello", "<Velmora_SETTINGS Input=\"0.1\"",
             "<Other Input=\"0.1\"/>",
             "<!DOCTYPE v [<!ENTITY e SYSTEM \"/etc/passwd\">]><Velmora_SETTINGS Input=\"0.1\" Preset=\"&e;\"/>",
             "<Velmora_SETTINGS Input=\"0.1\"><?p?>x</Velmora_SETTINGS>",
             juce::String::fromUTF8 ("<Velmora_SETTINGS Input=\"0.1\" Preset=\"&\x89\x89\xff\xff\"/>") })
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        // The texts that carry Input=0.1 differ from the 0.8 set above, so even a paste that
        // reports failure after applying one attribute shows up in the values.
        EXPECT_FALSE (processor.stateStore.pasteStateFromClipboard()) << text;
        EXPECT_EQ (processor.values(), values) << text;
    }
    EXPECT_TRUE (processor.modelReloads.empty());
}
} // namespace
