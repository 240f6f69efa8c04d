// The impulse-response edit panel on its own, over a real processor: the toggle clicked
// through the window's peer, the parameter moved as automation would move it.
#include "gui/PanelTestSupport.h"

#include "core/VelmoraAudioProcessor.h"
#include "editor/SpringEditWindow.h"

namespace
{
// Puts the panel in a desktop window over its own processor, with host listening to the enable
// parameter in place of a plug-in host. host is the last member and so is destroyed before the
// processor, which is why TearDown has to take it off the parameter first.
class SpringEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<TestWindow> (juce::Rectangle<int> { 20, 20, 700, 340 });
        mouse = std::make_unique<MouseDriver> (*window);
        processor = std::make_unique<VelmoraAudioProcessor>();
        panel = std::make_unique<SpringEditWindow> (processor.get());
        window->addChildComponent (*panel);
        panel->setBounds (288, 103, 375, 167);
        enable().addListener (&host);
    }

    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped; there is no processor then, and enable()
        // would dereference null.
        if (processor != nullptr)
            enable().removeListener (&host);
        panel.reset();
    }

    kestrel::KestrelParameterBool& enable() { return *processor->parameters.irEditorEnable; }

    void setFromHost (bool on)
    {
        enable().setValueNotifyingHost (on ? 1.0f : 0.0f);
        // Wipes the record of the change just made, so what host holds later came from the panel.
        // The object stays at the same address and remains registered.
        host = {};
    }

    void show()
    {
        panel->showAnimated();
        // Gives the fade-in time to finish before pixels or visibility are checked.
        pumpMessages (80);
    }

    /** Columns of the panel that hold fade-coloured pixels. */
    int curveColumns()
    {
        const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
        int columns = 0;
        // The last 30 columns are left out because the toggle is there: at a width of 375 the scan
        // ends at x = 344 and the toggle starts at 349.
        for (int x = 0; x < image.getWidth() - 30; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (const auto c = image.getPixelAt (x, y); (int) c.getRed() - (int) c.getBlue() > 60)
                {
                    ++columns;
                    break;
                }
        return columns;
    }

    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    std::unique_ptr<VelmoraAudioProcessor> processor;
    std::unique_ptr<SpringEditWindow> panel;
    HostView host;
};

TEST_F (SpringEditTest, ClickingTheToggleWritesTheParameterInOneGestureAndShowsTheCurves)
{
    setFromHost (false);
    show();
    panel->getWaveformView().setIrPreviewSilence();
    panel->getWaveformView().setIrPreviewFades (0.3f, 0.3f, 0.6f, 0.7f, 80.0f);
    // The fades are set but the parameter is off, so no curve may be drawn yet.
    EXPECT_FALSE (panel->getWaveformView().getInner().showFades);
    EXPECT_EQ (curveColumns(), 0);

    auto& toggle = panel->getEnableButton();
    mouse->click (toggle, toggle.getLocalBounds().getCentre().toFloat());
    mouse->pause();
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    // Exactly one value between one begin and one end: the click must not write the parameter a
    // second time when the toggle follows it.
    EXPECT_EQ (host.values, std::vector<float> { 1.0f });
    EXPECT_TRUE (enable().get());
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (panel->getWaveformView().getInner().showFades);
    // The bound is 90 + 150 - 10 = 230 of the 345 columns scanned, so a short stub of a curve
    // would not pass.
    EXPECT_GT (curveColumns(), 300 * 0.3 + 375 * 0.4 - 10);
    saveScreenshot (*window, "ir_edit_panel", panel->getBounds().expanded (4));

    mouse->click (toggle, toggle.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE (enable().get());
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (curveColumns(), 0);
    EXPECT_TRUE (panel->isVisible()); // the toggle's click is not the panel's
}

TEST_F (SpringEditTest, AutomationReachesTheToggleAndTheCurvesWithinOneRefresh)
{
    setFromHost (true);
    show();
    panel->getWaveformView().setIrPreviewFades (0.3f, 0.5f, 0.7f, 0.5f, 80.0f);
    ASSERT_TRUE (panel->getEnableButton().getToggleState());
    ASSERT_GT (curveColumns(), 0);

    // The toggle is on before the loop, so each of the three passes really changes the state.
    for (const auto on : { false, true, false })
    {
        setFromHost (on);
        // Called directly, so the test does not depend on when a timer fires.
        panel->syncWithParameter(); // one tick of the window's refresh
        EXPECT_EQ (panel->getEnableButton().getToggleState(), on);
        EXPECT_EQ (panel->getWaveformView().getInner().showFades, on);
        EXPECT_EQ (curveColumns() > 0, on);
        EXPECT_EQ (host.begins, 0); // following the parameter writes nothing back
        EXPECT_TRUE (host.values.empty());
    }
}

TEST_F (SpringEditTest, TheToggleKeepsToTheTopRightCornerAtAnySize)
{
    for (const auto width : { 375, 500, 200 })
    {
        panel->setSize (width, 167);
        show();
        // The toggle is 19 wide and starts 26 from the right, which leaves a margin of 7: x is
        // 349, 474 and 174 for the three widths.
        EXPECT_EQ (panel->getEnableButton().getBounds(), juce::Rectangle<int> (width - 26, 5, 19, 19));
        EXPECT_EQ (panel->getWaveformView().getBounds(), panel->getLocalBounds());
        EXPECT_TRUE (panel->getEnableButton().getClickingTogglesState());
        EXPECT_EQ (panel->getEnableButton().getTitle(), "IR Editor Enable");
    }
    EXPECT_TRUE (panel->isAlwaysOnTop());
    EXPECT_NE (panel->getCachedComponentImage(), nullptr); // buffered to an image
}

TEST_F (SpringEditTest, HidingFadesItOutOnceAndThenDoesNothing)
{
    show();
    ASSERT_TRUE (panel->isVisible());
    panel->hideAnimated();
    // The panel itself is hidden at once; the fade is played by a copy beside it, which must be
    // gone 80 ms later.
    EXPECT_FALSE (panel->isVisible());
    pumpMessages (80);
    EXPECT_EQ (visibleSiblings (*window, *panel), 0);
    panel->setAlpha (0.0f);
    panel->hideAnimated(); // transparent: nothing to fade
    EXPECT_FALSE (panel->isVisible());
}

struct LengthCase
{
    // Also becomes the end of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    int slot;
    double total, edited;
    const char* text;
};
// googletest finds this overload through the argument's namespace and prints the case's name in
// messages instead of its raw bytes.
void PrintTo (const LengthCase& c, std::ostream* os) { *os << c.name; }

class IrLengthText : public ::testing::TestWithParam<LengthCase>
{
protected:
    static void SetUpTestSuite() { shared = std::make_unique<VelmoraAudioProcessor>(); }
    static void TearDownTestSuite() { shared.reset(); }
    // One processor serves all the cases, so a case must set every field that the text depends on;
    // the test writes the slot and all four lengths.
    static inline std::unique_ptr<VelmoraAudioProcessor> shared;
};

TEST_P (IrLengthText, ShowsTheEngineInUseWithTwoDecimals)
{
    const auto p = GetParam();
    auto& processor = *shared;
    processor.engineSlot = p.slot;
    auto& used = processor.springEngines[p.slot];
    // With two engines, 1 - slot is the idle one. Its 9.0 and 8.0 appear in no expected text, so
    // reading the wrong engine shows up.
    auto& other = processor.springEngines[1 - p.slot];
    used.sourceSeconds = p.total;
    used.preparedSeconds = p.edited;
    other.sourceSeconds = 9.0;
    other.preparedSeconds = 8.0;
    EXPECT_EQ (SpringEditWindow::getIrLengthText (processor), juce::String (p.text));
}

// A length of exactly 42.42 is a mark that is shown as 0.00. 42.4201 is not the mark and rounds to
// 42.42, so the comparison must come before the rounding. The other rows show plain rounding:
// 3.456 gives 3.46 and 0.004 gives 0.00.
INSTANTIATE_TEST_SUITE_P (
    Table, IrLengthText,
    ::testing::Values (
        LengthCase { "NothingLoadedYet", 0, 42.42, 42.42, "Total Length: 0.00 sec  |  Edit Length: 0.00 sec" },
        LengthCase { "RoundsToTwoPlaces", 1, 3.456, 1.2, "Total Length: 3.46 sec  |  Edit Length: 1.20 sec" },
        LengthCase { "ShortEngine", 0, 2.5, 0.004, "Total Length: 2.50 sec  |  Edit Length: 0.00 sec" },
        LengthCase { "OnlyTheMarkIsZero", 1, 42.4201, 42.42, "Total Length: 42.42 sec  |  Edit Length: 0.00 sec" }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
