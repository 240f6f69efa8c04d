/*
 * Checks the plugin window's geometry, labels, lists, rebuilds and opening states by opening a
 * real editor and reading its components back. The placement table runs as parameterised tests
 * over one shared editor; the other tests open their own, so they can change processor state
 * freely. Label checks go through expectLabels, which walks labelRows in creation order and lets
 * each row's Group pick the label array and the style; the rebuild test calls it again to show
 * that the labels came back the same. Tests that change an open window pump the message loop
 * before they look at the result. Without a display the tests skip.
 */
#include "gui/EditorTestSupport.h"

namespace
{
using Accessor = juce::Component& (*) (VelmoraPluginWindow&);
// A captureless lambda converts to the plain function pointer that Accessor names, and the
// explicit return type turns a member of any component class into a Component reference. Members
// of different types can therefore share one table.
#define MEMBER(m) [] (VelmoraPluginWindow& w) -> juce::Component& { return w.m; }

// Table entries are built before a window exists, so they carry a way to reach the component
// instead of a pointer to it.
struct Placement
{
    // Becomes the end of the test's name, as in ControlSitsAtItsBounds/drive, so it must be unique
    // in the table and use only letters, digits and underscores.
    const char* name;
    Accessor member;
    juce::Rectangle<int> bounds;
};
// GoogleTest finds this overload through the argument's namespace and prints the name for a
// parameter, where it would otherwise print the struct's raw bytes.
void PrintTo (const Placement& p, std::ostream* os) { *os << p.name; }

/** One editor for the whole table: the layout does not change while it is looked at. */
class MainWindowLayout : public ::testing::TestWithParam<Placement>
{
protected:
    // GoogleTest calls this once, before the first row. With no display the pointer stays null,
    // and that is what the test body looks at to decide whether to skip.
    static void SetUpTestSuite()
    {
        if (haveDisplay())
        {
            // Asking for the displays brings up JUCE's desktop before the X error handler goes in;
            // keep the two calls in this order, ahead of the first window.
            juce::Desktop::getInstance().getDisplays();
            installToleratedXErrorHandler();
            editor = std::make_unique<OpenEditor>();
        }
    }
    // Closes the window while the test program is still running; left to the static pointer, it
    // would live on until static destruction.
    static void TearDownTestSuite() { editor.reset(); }
    static std::unique_ptr<OpenEditor> editor;
};
std::unique_ptr<OpenEditor> MainWindowLayout::editor;

TEST_P (MainWindowLayout, ControlSitsAtItsBounds)
{
    // The skip returns from the test body, so the dereferences below never meet a null editor.
    if (editor == nullptr)
        GTEST_SKIP() << "no display";
    const auto& p = GetParam();
    auto& c = p.member (editor->window());
    // Bounds are relative to the parent, so the numbers in the table mean window coordinates only
    // if the control is a direct child of the window.
    EXPECT_EQ (c.getParentComponent(), &editor->window());
    EXPECT_EQ (c.getBounds(), p.bounds);
}

// sizes are half the images': large knob 132, equaliser knobs 96 and 108, sliders 200 x 44,
// small knob 60, curve knob 48, meter 380 x 216, switches 78 x 42 and 78 x 44, buttons 46
INSTANTIATE_TEST_SUITE_P (Table, MainWindowLayout,
    ::testing::Values (
        Placement { "background", MEMBER (backgroundImage), { 0, 0, 1030, 500 } },
        Placement { "bypass", MEMBER (bypassButton), { 958, 16, 20, 20 } },
        Placement { "meter", MEMBER (meterKnob), { 47, 71, 190, 108 } },
        Placement { "input", MEMBER (inputKnob), { 47, 269, 66, 66 } },
        Placement { "inputHighPass", MEMBER (inputHighPassKnob), { 45, 200, 100, 22 } },
        Placement { "inputLowPass", MEMBER (inputLowPassKnob), { 139, 200, 100, 22 } },
        Placement { "bandwidthDivider", MEMBER (bandwidthDivider), { 140, 202, 3, 18 } },
        Placement { "inputBandwidthLink", MEMBER (inputBandwidthLink), { 77, 235, 25, 21 } },
        Placement { "drive", MEMBER (driveKnob), { 169, 269, 66, 66 } },
        Placement { "dry", MEMBER (dryKnob), { 47, 385, 66, 66 } },
        Placement { "wet", MEMBER (wetKnob), { 169, 385, 66, 66 } },
        Placement { "loadingProgress", MEMBER (loadingProgress), { 390, 56, 169, 8 } },
        Placement { "pictureBox", MEMBER (pictureBox), { 288, 103, 375, 170 } },
        Placement { "springInfoWindow", MEMBER (springInfoWindow), { 288, 103, 375, 167 } },
        Placement { "springEditWindow", MEMBER (springEditWindow), { 288, 103, 375, 167 } },
        Placement { "disabledOverlay", MEMBER (disabledOverlay), { 288, 103, 375, 167 } },
        Placement { "nameBox", MEMBER (nameBox), { 365, 75, 220, 25 } },
        Placement { "stepBack", MEMBER (stepBackButton), { 350, 76, 23, 23 } },
        Placement { "stepForward", MEMBER (stepForwardButton), { 579, 76, 23, 23 } },
        Placement { "info", MEMBER (infoButton), { 635, 76, 23, 23 } },
        Placement { "irEdit", MEMBER (irEditButton), { 292, 76, 23, 23 } },
        Placement { "preDelay", MEMBER (preDelayKnob), { 280, 385, 66, 66 } },
        Placement { "stereoWidth", MEMBER (stereoWidthKnob), { 387, 385, 66, 66 } },
        Placement { "emphasis", MEMBER (emphasisKnob), { 494, 385, 66, 66 } },
        Placement { "compress", MEMBER (compressKnob), { 601, 385, 66, 66 } },
        Placement { "decay", MEMBER (decaySwitch), { 315, 299, 39, 21 } },
        Placement { "hq", MEMBER (hqSwitch), { 388, 299, 39, 21 } },
        Placement { "phaseInvert", MEMBER (phaseInvertSwitch), { 462, 299, 39, 21 } },
        Placement { "noise", MEMBER (noiseKnob), { 541, 289, 30, 30 } },
        Placement { "noiseEnvelope", MEMBER (noiseEnvelopeSwitch), { 609, 299, 39, 21 } },
        Placement { "noiseLink", MEMBER (noiseLink), { 579, 327, 30, 9 } },
        Placement { "irPitch", MEMBER (irPitchKnob), { 300, 301, 30, 30 } },
        Placement { "pitchSeparator", MEMBER (pitchSeparator), { 336, 303, 6, 45 } },
        Placement { "irStart", MEMBER (irStartKnob), { 351, 301, 30, 30 } },
        Placement { "irEnd", MEMBER (irEndKnob), { 396, 301, 30, 30 } },
        Placement { "endSeparator", MEMBER (endSeparator), { 432, 303, 6, 45 } },
        Placement { "irFadeIn", MEMBER (irFadeInKnob), { 448, 301, 30, 30 } },
        Placement { "irFadeInCurve", MEMBER (irFadeInCurveKnob), { 510, 305, 24, 24 } },
        Placement { "fadeInLink", MEMBER (fadeInLink), { 483, 339, 21, 9 } },
        Placement { "irFadeOut", MEMBER (irFadeOutKnob), { 560, 301, 30, 30 } },
        Placement { "irFadeOutCurve", MEMBER (irFadeOutCurveKnob), { 622, 305, 24, 24 } },
        Placement { "fadeOutLink", MEMBER (fadeOutLink), { 599, 339, 17, 9 } },
        Placement { "irLengthLabel", MEMBER (irLengthLabel), { 304, 270, 346, 25 } },
        Placement { "filterGraphLines", MEMBER (filterGraphLines), { 714, 73, 268, 128 } },
        Placement { "filterGraph", MEMBER (filterGraph), { 714, 74, 268, 126 } },
        Placement { "filterGraphNumbers", MEMBER (filterGraphNumbers), { 714, 73, 268, 128 } },
        Placement { "bassFrequency", MEMBER (bassFrequencyKnob), { 712, 243, 48, 48 } },
        Placement { "bassGain", MEMBER (bassGainKnob), { 710, 332, 54, 54 } },
        Placement { "midFrequency", MEMBER (midFrequencyKnob), { 789, 243, 48, 48 } },
        Placement { "midQ", MEMBER (midQKnob), { 857, 243, 48, 48 } },
        Placement { "midGain", MEMBER (midGainKnob), { 821, 332, 54, 54 } },
        Placement { "trebleFrequency", MEMBER (trebleFrequencyKnob), { 934, 243, 48, 48 } },
        Placement { "trebleGain", MEMBER (trebleGainKnob), { 933, 332, 54, 54 } },
        Placement { "eqEnable", MEMBER (eqEnableSwitch), { 742, 440, 39, 22 } },
        Placement { "eqMode", MEMBER (eqModeSwitch), { 828, 440, 39, 22 } },
        Placement { "softClip", MEMBER (softClipSwitch), { 915, 440, 39, 22 } },
        Placement { "aboutWindow", MEMBER (aboutWindow), { 0, 0, 1030, 500 } },
        Placement { "notificationWindow", MEMBER (notificationWindow), { 0, 0, 1030, 500 } },
        Placement { "loadingOverlay", MEMBER (loadingOverlay), { 0, 0, 1030, 500 } }),
    [] (const auto& info) { return std::string (info.param.name); });

// Decides both which of the window's arrays holds a label and how it should look. A new value
// needs a case in styleOf and groupOf and a place in the size check that ends expectLabels.
enum class Group
{
    section,
    control,
    toggle,
    band
};

// Labels are centred on what they name. INPUT is 86 wide at x 37, so its middle is 80, the same as
// the 66 wide input knob at x 47; its top, 345, is 10 below the knob's bottom edge at 335. Moving
// a control therefore means changing its row here as well as its Placement.
struct LabelRow
{
    // Compared exactly, so the leading or trailing space in texts such as " OFF" and "ON " counts.
    const char* text;
    Group group;
    juce::Rectangle<int> bounds;
};

// in creation order; rows 19, 27 and 29 take x from one control and y from another
const LabelRow labelRows[] = {
    LabelRow { "BANDWIDTH", Group::section, { 41, 230, 200, 12 } },
    LabelRow { "INPUT", Group::section, { 37, 345, 86, 12 } },
    LabelRow { "DRIVE", Group::section, { 159, 345, 86, 12 } },
    LabelRow { "DRY", Group::section, { 37, 461, 86, 12 } },
    LabelRow { "WET", Group::section, { 159, 461, 86, 12 } },
    LabelRow { "PRE DELAY", Group::section, { 265, 461, 96, 12 } },
    LabelRow { "STEREO WIDTH", Group::section, { 372, 461, 96, 12 } },
    LabelRow { "EMPHASIS", Group::section, { 484, 461, 86, 12 } },
    LabelRow { "COMPRESS", Group::section, { 591, 461, 86, 12 } },
    LabelRow { "DECAY", Group::control, { 305, 325, 59, 12 } },
    LabelRow { "SHORT", Group::toggle, { 285, 285, 59, 12 } },
    LabelRow { "LONG", Group::toggle, { 324, 285, 59, 12 } },
    LabelRow { "PHASE", Group::control, { 452, 325, 59, 12 } },
    LabelRow { " OFF", Group::toggle, { 432, 285, 59, 12 } },
    LabelRow { "INVERT", Group::toggle, { 471, 285, 59, 12 } },
    LabelRow { "HQ", Group::control, { 378, 325, 59, 12 } },
    LabelRow { " OFF", Group::toggle, { 358, 285, 59, 12 } },
    LabelRow { "ON ", Group::toggle, { 397, 285, 59, 12 } },
    LabelRow { "NOISE", Group::control, { 531, 325, 50, 12 } },
    LabelRow { "ENV", Group::control, { 599, 325, 59, 12 } },
    LabelRow { " OFF", Group::toggle, { 579, 285, 59, 12 } },
    LabelRow { "ON ", Group::toggle, { 618, 285, 59, 12 } },
    LabelRow { "PITCH", Group::control, { 285, 336, 60, 12 } },
    LabelRow { "START", Group::control, { 336, 336, 60, 12 } },
    LabelRow { "END", Group::control, { 381, 336, 60, 12 } },
    LabelRow { "FADE IN", Group::control, { 433, 336, 60, 12 } },
    LabelRow { "CURVE", Group::control, { 500, 336, 44, 12 } },
    LabelRow { "FADE OUT", Group::control, { 545, 336, 60, 12 } },
    LabelRow { "CURVE", Group::control, { 612, 336, 44, 12 } },
    LabelRow { "BASS", Group::band, { 700, 216, 74, 12 } },
    LabelRow { "FREQ", Group::section, { 702, 301, 68, 12 } },
    LabelRow { "GAIN", Group::section, { 700, 396, 74, 12 } },
    LabelRow { "MID", Group::band, { 811, 216, 74, 12 } },
    LabelRow { "FREQ", Group::section, { 779, 301, 68, 12 } },
    LabelRow { "Q", Group::section, { 847, 301, 68, 12 } },
    LabelRow { "GAIN", Group::section, { 811, 396, 74, 12 } },
    LabelRow { "TREBLE", Group::band, { 923, 216, 74, 12 } },
    LabelRow { "FREQ", Group::section, { 924, 301, 68, 12 } },
    LabelRow { "GAIN", Group::section, { 923, 396, 74, 12 } },
    LabelRow { "ENABLE", Group::control, { 732, 467, 59, 12 } },
    LabelRow { " OFF", Group::toggle, { 712, 426, 59, 12 } },
    LabelRow { "ON ", Group::toggle, { 751, 426, 59, 12 } },
    LabelRow { "MODE", Group::control, { 818, 467, 59, 12 } },
    LabelRow { " MIX", Group::toggle, { 798, 426, 59, 12 } },
    LabelRow { "WET ", Group::toggle, { 837, 426, 59, 12 } },
    LabelRow { "SOFT CLIP", Group::control, { 905, 467, 59, 12 } },
    LabelRow { " OFF", Group::toggle, { 885, 426, 59, 12 } },
    LabelRow { "ON ", Group::toggle, { 924, 426, 59, 12 } },
};

struct GroupStyle
{
    float height;
    bool bold;
    // ARGB. Zero means that no fixed colour is expected and the colour check is left out.
    juce::uint32 colour;
    // Stands for two things at once: the label intercepts mouse clicks itself, and it has an
    // onClick handler.
    bool takesClicks;
};

GroupStyle styleOf (Group g)
{
    switch (g)
    {
        case Group::section: return { 14.0f, false, 0xffd2d2d2, false };
        case Group::control: return { 12.0f, false, 0xffd2d2d2, false };
        case Group::toggle:  return { 10.5f, false, 0, true }; // coloured by state
        case Group::band:    return { 14.0f, true, 0xffc0c0c0, false };
    }
    // Each enumerator returns above; this only gives the function a value for anything outside the
    // enum.
    return {};
}

// Hands back the window's own array by reference, so indices and sizes are those of the live
// labels. The band case leaves the switch and takes the final return, which gives every path a
// result.
juce::OwnedArray<KestrelLabel>& groupOf (VelmoraPluginWindow& w, Group g)
{
    switch (g)
    {
        case Group::section: return w.sectionLabels;
        case Group::control: return w.controlLabels;
        case Group::toggle:  return w.toggleLabels;
        case Group::band:    break;
    }
    return w.bandLabels;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, and
// the calling test carries on after it.
void expectLabels (VelmoraPluginWindow& w)
{
    // Next unread index in each group's array; operator[] starts a missing entry at 0. DECAY is
    // the tenth row but is read from controlLabels[0], because the nine rows before it are all
    // section labels.
    std::map<Group, int> next;
    int total = 0;
    for (const auto& row : labelRows)
    {
        // Adds the row to any failure message below, since many rows share a text such as "FREQ".
        // The number counts from 0, so the nineteenth row, NOISE, is reported as 18.
        SCOPED_TRACE (juce::String (total) + " \"" + row.text + "\"");
        auto& group = groupOf (w, row.group);
        // Stops before the index runs past the array when the window has fewer labels than the
        // table, as the pointer read next is dereferenced unchecked.
        ASSERT_LT (next[row.group], group.size());
        auto* label = group[next[row.group]++];
        ++total;
        EXPECT_EQ (label->getText(), juce::String (row.text));
        EXPECT_EQ (label->getBounds(), row.bounds);
        EXPECT_EQ (label->getParentComponent(), &w);
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
        const auto style = styleOf (row.group);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), style.height);
        EXPECT_EQ (label->getFont().isBold(), style.bold);
        if (style.colour != 0)
        {
            EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (style.colour));
        }
        bool self = false, children = false;
        // Fills both flags through references; only the label's own flag is compared.
        label->getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, style.takesClicks);
        EXPECT_EQ ((bool) label->onClick, style.takesClicks);
        EXPECT_FALSE (label->isEditable());
    }
    // 16 section, 15 control, 14 toggle and 3 band rows.
    EXPECT_EQ (total, 48);
    // The walk above would not notice surplus labels at the end of an array. Each counter now
    // holds the number of rows seen for its group, so an extra or duplicated label shows up as a
    // larger size.
    for (const auto g : { Group::section, Group::control, Group::toggle, Group::band })
        EXPECT_EQ (groupOf (w, g).size(), next[g]);
}

TEST (MainWindowLabels, TextsStylesAndPlaces)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    expectLabels (e.window());
}

TEST (MainWindowLabels, LieOnTopOfEveryControl)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    // Children with a higher index are painted in front. The first section label is the first one
    // created, so a control below it is below the labels added after it too. If the array were
    // empty the index would be -1 and each comparison with it would fail.
    const auto firstLabel = w.getIndexOfChildComponent (w.sectionLabels[0]);
    for (auto* knob : w.knobList)
        EXPECT_LT (w.getIndexOfChildComponent (knob), firstLabel) << knob->getTitle();
    for (auto* button : w.buttonList)
        EXPECT_LT (w.getIndexOfChildComponent (button), firstLabel);
    // the graph's numbers over its curve over its grid
    EXPECT_LT (w.getIndexOfChildComponent (&w.filterGraphLines), w.getIndexOfChildComponent (&w.filterGraph));
    EXPECT_LT (w.getIndexOfChildComponent (&w.filterGraph), w.getIndexOfChildComponent (&w.filterGraphNumbers));
}

// Order matters here as well as content: position i in each list is compared with name i.
TEST (MainWindowLists, KnobsButtonsAndBoxesInTheirOrder)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    const juce::StringArray knobs { "Input", "Input HP", "Input LP", "Drive", "Dry", "Wet", "Pre-Delay",
                                    "Stereo Width", "Emphasis", "Compress", "Noise", "IR Pitch", "IR Start",
                                    "IR End", "IR Fade In", "IR Fade In Curve", "IR Fade Out", "IR Fade Out Curve",
                                    "Bass Frequency", "Bass Gain", "Mid Frequency", "Mid Q", "Mid Gain",
                                    "Treble Frequency", "Treble Gain" };
    // Sizes are asserted first, so the loop cannot index beyond the list.
    ASSERT_EQ (w.knobList.size(), knobs.size());
    for (int i = 0; i < knobs.size(); ++i)
    {
        ASSERT_NE (w.knobList[i]->getParameter(), nullptr);
        // The argument is the maximum name length, and 50 is longer than any name in the list. The
        // parameter name and the component title must both match.
        EXPECT_EQ (w.knobList[i]->getParameter()->getName (50), knobs[i]);
        EXPECT_EQ (w.knobList[i]->getTitle(), knobs[i]);
    }

    const juce::StringArray buttons { "Bypass", "Decay", "HQ", "Phase Invert", "Noise Envelope",
                                      "EQ Enable", "EQ Mode", "Soft Clip" };
    ASSERT_EQ (w.buttonList.size(), buttons.size());
    for (int i = 0; i < buttons.size(); ++i)
        EXPECT_EQ (w.buttonList[i]->getTitle(), buttons[i]);

    ASSERT_EQ (w.boxList.size(), 2);
    EXPECT_EQ (w.boxList[0], &w.pictureBox);
    EXPECT_EQ (w.boxList[1], &w.nameBox);
    // The meter is a knob member too but has to stay out of the list, whose entries must each have
    // a parameter.
    EXPECT_FALSE (w.knobList.contains (&w.meterKnob));
}

TEST (MainWindowLists, ModelsInTheirDisplayOrderThenNone)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& box = e.window().nameBox;
    // Model indices in the order the box shows them, each of 0 to 22 once. An item's id is its
    // model index plus one, so the second row shows model 8 under id 9.
    const int order[] = { 0, 8, 17, 18, 1, 12, 13, 9, 20, 21, 16, 19, 22, 2, 3, 14, 15, 11, 4, 5, 6, 7, 10 };
    ASSERT_EQ (box.getNumItems(), 24);
    auto& shared = e.window().shared();
    for (int i = 0; i < 23; ++i)
    {
        EXPECT_EQ (box.getItemId (i), order[i] + 1);
        const auto model = shared.getSpringModel (order[i]);
        EXPECT_EQ (box.getItemText (i), model.name + " - " + model.springCountLabel);
    }
    // The entry without a model comes last and breaks the index plus one pattern of the rows: its
    // id is 30, not 24.
    EXPECT_EQ (box.getItemId (23), 30);
    EXPECT_EQ (box.getItemText (23), "none");
    EXPECT_EQ (box.getName(), "SpringType");
}

TEST (MainWindowRebuild, BrightnessChangeRebuildsWithoutDuplicates)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    auto& w = e.window();
    // Taken before the first rebuild, so that anything added without its predecessor being removed
    // raises the count at the end.
    const auto children = w.getNumChildComponents();
    // Two passes, so leftovers from one rebuild would still be there when the next one runs.
    for (const auto brightness : { 0.1f, 0.0f })
    {
        e.processor.brightness = brightness;
        w.refreshBackgroundImages();
        EXPECT_TRUE (w.loadingOverlay.isVisible());
        // The overlay going away marks the end of the rebuild. The loop leaves as soon as that
        // happens and gives up after 200 pumps of 50 ms, about ten seconds.
        for (int i = 0; i < 200 && w.loadingOverlay.isVisible(); ++i)
            pumpMessages (50);
        // Ends the test on a timeout, so the counts below are not taken from a window that is
        // still being rebuilt.
        ASSERT_FALSE (w.loadingOverlay.isVisible());
    }
    EXPECT_EQ (w.getNumChildComponents(), children);
    EXPECT_EQ (w.knobList.size(), 25);
    EXPECT_EQ (w.buttonList.size(), 8);
    EXPECT_EQ (w.boxList.size(), 2);
    EXPECT_EQ (w.nameBox.getNumItems(), 24);
    expectLabels (w);
}

// Has no expectation of its own: it passes if the pending work finishes without bringing the
// program down. Nothing may pump messages between the refresh and the close, or the rebuild could
// finish while the window is still open.
TEST (MainWindowRebuild, WindowClosedDuringTheRenderIsLeftAlone)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e;
    e.processor.brightness = 0.2f;
    e.window().refreshBackgroundImages();
    e.close(); // before the pass finishes
    pumpMessages (3000);
}

// Both requests are made before any messages are pumped, so the second arrives while the first is
// still waiting. The window that asked first must be finished as well, not only the latest one.
TEST (MainWindowRebuild, EveryWindowThatAskedIsRebuilt)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor first, second;
    first.processor.brightness = 0.1f;
    second.processor.brightness = 0.1f;
    first.window().refreshBackgroundImages();
    second.window().refreshBackgroundImages(); // replaces the shared completion
    // Keeps going while either overlay is showing, with one limit of about ten seconds for both.
    for (int i = 0; i < 200 && (first.window().loadingOverlay.isVisible() || second.window().loadingOverlay.isVisible()); ++i)
        pumpMessages (50);
    EXPECT_FALSE (first.window().loadingOverlay.isVisible());
    EXPECT_FALSE (second.window().loadingOverlay.isVisible());
}

TEST (MainWindowOpening, BypassOffGreysThePicture)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.0, [] (VelmoraAudioProcessor& p) { p.parameters.bypass->setValueNotifyingHost (0.0f); });
    // Checked before this test pumps anything, so the overlay must already match the parameter
    // when the editor has opened. A value of 0 shows it and 1 hides it.
    EXPECT_TRUE (e.window().disabledOverlay.isVisible());
    e.processor.parameters.bypass->setValueNotifyingHost (1.0f);
    // A change made while the window is open reaches it through the message loop, so it needs time
    // to arrive.
    pumpMessages (150);
    EXPECT_FALSE (e.window().disabledOverlay.isVisible());
}

// The parameter holds the box id minus one: 29 selects id 30, "none", and 3 further down selects
// model 3. convertTo0to1 is needed because the host call takes a normalised value.
TEST (MainWindowOpening, NoModelHidesTheModelButtons)
{
    SKIP_WITHOUT_DISPLAY();
    OpenEditor e (1.0, [] (VelmoraAudioProcessor& p)
                  { p.parameters.springType->setValueNotifyingHost (p.parameters.springType->convertTo0to1 (29.0f)); });
    auto& w = e.window();
    EXPECT_FALSE (w.infoButton.isVisible());
    EXPECT_FALSE (w.irEditButton.isVisible());
    EXPECT_EQ (w.nameBox.getSelectedId(), 30);
    // Compares the pixel data objects, not their contents: the view must show the very image held
    // in the shared list.
    EXPECT_EQ (w.pictureBox.getItemImageView().getImage().getPixelData(), e.window().shared().guiImages[25].getPixelData());
    EXPECT_EQ (w.pictureBox.getSelectedId(), 30);

    // Going back to a real model in the same window shows that the buttons are brought back, not
    // just left out at opening.
    e.processor.parameters.springType->setValueNotifyingHost (e.processor.parameters.springType->convertTo0to1 (3.0f));
    pumpMessages (150);
    EXPECT_TRUE (w.infoButton.isVisible());
    EXPECT_TRUE (w.irEditButton.isVisible());
}

// The switch row and the edit row share one strip of the window; the decay switch covers x 315 to
// 354 and the pitch knob x 300 to 330 at nearly the same height. Exactly one of the two rows may
// therefore be visible.
TEST (MainWindowOpening, EditPanelLeftOpenShowsTheEditRow)
{
    SKIP_WITHOUT_DISPLAY();
    for (const auto open : { false, true })
    {
        SCOPED_TRACE (open ? "open" : "closed");
        // A new editor for each pass, because the flag is being tested as a state found at
        // opening, not as a change made later.
        OpenEditor e (1.0, [open] (VelmoraAudioProcessor& p) { p.irEditorVisible = open; });
        auto& w = e.window();
        // The list type is spelled out because pointers to different component classes would not
        // deduce to a common one.
        for (auto* c : std::initializer_list<juce::Component*> { &w.irPitchKnob, &w.irFadeOutCurveKnob, &w.stepBackButton,
                                                                 &w.stepForwardButton, &w.pitchSeparator, &w.irLengthLabel })
            EXPECT_EQ (c->isVisible(), open);
        for (auto* c : std::initializer_list<juce::Component*> { &w.decaySwitch, &w.hqSwitch, &w.phaseInvertSwitch,
                                                                 &w.noiseEnvelopeSwitch, &w.noiseKnob, &w.noiseLink })
            EXPECT_EQ (c->isVisible(), ! open);
        EXPECT_EQ (w.controlLabels[0]->isVisible(), ! open); // "DECAY"
        // Index 5 because PITCH is the sixth control row in labelRows, after DECAY, PHASE, HQ,
        // NOISE and ENV.
        EXPECT_EQ (w.controlLabels[5]->isVisible(), open);   // "PITCH"
        // Opening the window must not alter the stored flag.
        EXPECT_EQ (e.processor.irEditorVisible, open);
    }
}
} // namespace
