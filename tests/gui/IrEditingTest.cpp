// The impulse-response editor through the whole window.
#include "gui/EditorTestSupport.h"

namespace
{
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
