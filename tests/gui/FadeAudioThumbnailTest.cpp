// The waveform view under the virtual display: zoom through real wheel events, the fade
// curves read back from its pixels against the gains the engine applies.
#include "gui/PanelTestSupport.h"

#include "dsp/FadeCurveSettings.h"
#include "widgets/FadeAudioThumbnailComponent.h"

#include <cmath>

namespace
{
using kestrel::FadeAudioThumbnailComponent;

// Besides the view's size, viewWidth serves as a response length, which puts one sample under each
// column.
constexpr int viewWidth = 375, viewHeight = 167;

/** A decaying response at 48 kHz, seeded. */
juce::AudioBuffer<float> decayingResponse (int channels = 1, int n = 48000)
{
    // The fixed seed repeats the same noise on each run. The envelope falls from 1 at the first
    // sample to about exp(-4), or 0.018, at the last, whatever n is.
    juce::AudioBuffer<float> b (channels, n);
    juce::Random random (17);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-4.0f * (float) i / (float) n));
    return b;
}

// Fade curves are told from the waveform by hue: red must exceed blue by more than 45. The alpha
// limit leaves out faint antialiased edges.
bool isFadeColour (juce::Colour c)
{
    return c.getAlpha() > 40 && (int) c.getRed() - (int) c.getBlue() > 45;
}

// Near-grey pixels, with red and blue less than 20 apart. Differences from 20 to 45 belong to
// neither test, so one pixel cannot count as both waveform and fade.
bool isWaveformColour (juce::Colour c)
{
    return c.getAlpha() > 40 && std::abs ((int) c.getRed() - (int) c.getBlue()) < 20;
}

/** Rows of fade-coloured pixels in one column of an image. */
std::vector<int> fadeRows (const juce::Image& image, int x)
{
    // Filled from top to bottom, so front() is the highest row of the curve and back() the lowest.
    // Empty means no curve in that column.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (isFadeColour (image.getPixelAt (x, y)))
            rows.push_back (y);
    return rows;
}

/** What the engine multiplies a response of n samples with, sample by sample. */
std::vector<float> engineGains (int n, float fadeIn, float fadeInCurve, float fadeOut, float fadeOutCurve)
{
    // Runs the engine's own fade code over a buffer of ones; what comes out is the gain itself.
    // The expected curve thus follows the engine without a second copy of its formula here.
    kestrel::FadeCurveSettings settings;
    settings.set (fadeIn, fadeInCurve, fadeOut, fadeOutCurve, 80.0f);
    juce::AudioBuffer<float> ones (1, n);
    juce::FloatVectorOperations::fill (ones.getWritePointer (0), 1.0f, n);
    settings.applyFadeCurves (ones, n);
    return { ones.getReadPointer (0), ones.getReadPointer (0) + n };
}

// Puts the view into a real window so that wheel events reach it through the desktop. The view is
// declared last and so destroyed first, while the window that holds it still exists.
class FadeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip inside SetUp returns from it and keeps the test body from running, so the bodies
        // can use window and mouse without a null check.
        SKIP_WITHOUT_DISPLAY();
        window = std::make_unique<TestWindow> (juce::Rectangle<int> { 20, 20, 420, 220 });
        mouse = std::make_unique<MouseDriver> (*window);
        window->addAndMakeVisible (view);
        view.setBounds (20, 20, viewWidth, viewHeight);
        view.setIrPreviewBuffer (response, 48000.0, 1.0f);
        pumpMessages (50);
    }

    juce::Image innerSnapshot()
    {
        auto& inner = view.getInner();
        // The area moves with the scroll position, so column x of the image is column x of the
        // visible view at any zoom. With clipping off, the image keeps the full view size.
        const auto visible = juce::Rectangle<int> (view.getViewport().getViewPositionX(), 0, viewWidth, viewHeight);
        return inner.createComponentSnapshot (visible, false, 1.0f);
    }

    /** Ctrl-wheel turns until the zoom stops changing at its top. */
    void zoomAllTheWayIn (float x)
    {
        // One turn multiplies the zoom by 10^0.1, about 1.26, so 34 turns reach 2000 from 1. The
        // limit of 60 ends the loop if the wheel has no effect.
        for (int i = 0; i < 60 && view.getZoom() < FadeAudioThumbnailComponent::maximumZoom; ++i)
            mouse->wheel (view, { x, 80.0f }, 1.0f, false, juce::ModifierKeys::ctrlModifier);
    }

    juce::AudioBuffer<float> response = decayingResponse();
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<MouseDriver> mouse;
    FadeAudioThumbnailComponent view;
};

//==============================================================================
struct WheelCase
{
    const char* name;
    juce::ModifierKeys::Flags keys;
    std::vector<float> deltas;
    float mouseX;
    // The zoom after the whole list of deltas, starting from 1.
    double expectedZoom;
};
void PrintTo (const WheelCase& c, std::ostream* os) { *os << c.name; }

class FadeViewZoom : public FadeViewTest, public ::testing::WithParamInterface<WheelCase>
{
};

// After each turn the zoom, the inner width and the scroll position are compared with values
// worked out from the state before the turn, so an error shows at the turn that caused it and
// cannot cancel out by the end.
TEST_P (FadeViewZoom, MultipliesByTheWheelAndKeepsThePointUnderTheMouse)
{
    const auto p = GetParam();
    auto& viewport = view.getViewport();
    for (const auto delta : p.deltas)
    {
        const auto before = view.getZoom();
        // The mouse's place as a fraction of the whole waveform. It has to be taken before the
        // wheel event, as the event changes both the scroll position and the width.
        const auto underMouse = ((double) viewport.getViewPositionX() + p.mouseX) / view.getInner().getWidth();
        mouse->wheel (view, { p.mouseX, 80.0f }, delta, false, juce::ModifierKeys (p.keys));
        if (p.keys == juce::ModifierKeys::noModifiers)
            continue;

        // A delta of 1 gives a factor of 1.2589 and a delta of 0.5 gives 1.1220; the limits are
        // part of the expectation, so turns beyond 1 or 2000 must leave the zoom there.
        const auto expected = juce::jlimit (1.0, 2000.0, before * std::pow (10.0, 0.1 * delta));
        ASSERT_NEAR (view.getZoom(), expected, expected * 1e-6);
        const auto innerWidth = view.getInner().getWidth();
        ASSERT_EQ (innerWidth, (int) std::nearbyint (viewWidth * (double) view.getZoom()));
        // The same point of the waveform stays under the mouse, unless the view would pass an end.
        const auto wanted = underMouse * innerWidth - p.mouseX;
        // With the mouse at 374, the first turn widens 375 to 472 pixels. The point at 374/375
        // moves to 470.7, so the view should scroll to 96.7, just inside the largest possible
        // position of 97.
        const auto limited = juce::jlimit (0.0, (double) (innerWidth - viewWidth), wanted);
        EXPECT_NEAR (viewport.getViewPositionX(), limited, 1.0) << "zoom " << view.getZoom();
    }
    EXPECT_NEAR (view.getZoom(), p.expectedZoom, p.expectedZoom * 1e-5);
    // Zoom 1 is compared exactly: a remainder such as 1.0000001 would pass the tolerance above but
    // would not be the unzoomed state.
    if (p.expectedZoom == 1.0)
    {
        EXPECT_EQ (view.getZoom(), 1.0f);
        EXPECT_EQ (view.getScrollRatio(), 0.0f);
        EXPECT_EQ (viewport.getViewPositionX(), 0);
        EXPECT_EQ (view.getInner().getWidth(), viewWidth);
    }
}

// The expected zoom is 10 to a tenth of the summed deltas: twelve turns give 10^1.2, or 15.85, and
// the half steps sum to 2, giving 10^0.2. The case that ends at one turns out two steps more than
// it turned in, so it has to meet the limit.
INSTANTIATE_TEST_SUITE_P (
    Table, FadeViewZoom,
    ::testing::Values (
        WheelCase { "CtrlInAtTheCentre", juce::ModifierKeys::ctrlModifier, { 1, 1, 1, 1, 1 }, 187.0f, 3.16227766 },
        WheelCase { "AltInAtTheLeftEdge", juce::ModifierKeys::altModifier, std::vector<float> (10, 1.0f), 0.0f, 10.0 },
        WheelCase { "InAtTheRightEdge", juce::ModifierKeys::ctrlModifier, std::vector<float> (12, 1.0f), 374.0f,
                    15.8489319 },
        WheelCase { "HalfStepsOffCentre", juce::ModifierKeys::ctrlModifier, { 0.5f, 0.5f, 2.0f, -1.0f }, 100.0f,
                    std::pow (10.0, 0.2) },
        WheelCase { "StopsAt2000", juce::ModifierKeys::ctrlModifier, std::vector<float> (40, 1.0f), 250.0f, 2000.0 },
        WheelCase { "OutStopsAtExactlyOne", juce::ModifierKeys::ctrlModifier, { 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1 },
                    300.0f, 1.0 },
        WheelCase { "PlainWheelDoesNotZoom", juce::ModifierKeys::noModifiers, { 1, 1, -1 }, 187.0f, 1.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Twenty turns give zoom 100 and an inner width of 37500, so the view must stand at 37125, its
// last possible position.
TEST_F (FadeViewTest, ZoomingInAtTheRightEdgeKeepsTheLastSampleUnderTheMouse)
{
    for (int i = 0; i < 20; ++i)
        mouse->wheel (view, { viewWidth - 1.0f, 80.0f }, 1.0f, false, juce::ModifierKeys::ctrlModifier);
    auto& viewport = view.getViewport();
    EXPECT_EQ (viewport.getViewPositionX() + viewWidth, view.getInner().getWidth());
    // the waveform's end is on screen at the right edge (the thumbnail leaves its last half point blank)
    const auto image = innerSnapshot();
    // One painted pixel in the last 20 columns is enough; the area is searched as a whole because
    // the decayed end of the response is only a thin line.
    bool drawn = false;
    for (int x = viewWidth - 20; x < viewWidth; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            drawn = drawn || image.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_TRUE (drawn);
}

// Two scroll positions are kept apart here: the one set by the last zoom and the one reached by
// plain scrolling. A resize goes back to the first, so the distance scrolled afterwards is lost.
TEST_F (FadeViewTest, APlainWheelScrollsOnceZoomedAndAResizeRestoresTheZoomPosition)
{
    for (int i = 0; i < 10; ++i)
        mouse->wheel (view, { 187.0f, 80.0f }, 1.0f, false, juce::ModifierKeys::ctrlModifier);
    auto& viewport = view.getViewport();
    ASSERT_TRUE (viewport.getHorizontalScrollBar().isVisible());
    const auto zoomed = viewport.getViewPositionX();
    mouse->wheel (view, { 187.0f, 80.0f }, -1.0f);
    EXPECT_GT (viewport.getViewPositionX(), zoomed);
    EXPECT_FLOAT_EQ (view.getZoom(), 10.0f);

    view.setSize (viewWidth, viewHeight); // same size: resized() still runs
    view.resized();
    EXPECT_EQ (viewport.getViewPositionX(), zoomed);
}

//==============================================================================
struct FadeCase
{
    const char* name;
    // fadeIn is where the fade-in ends and fadeOut where the fade-out begins, both as fractions of
    // the response. The fade-out's length is therefore 1 - fadeOut, and a value of 1 means none.
    float fadeIn, fadeInCurve, fadeOut, fadeOutCurve;
};
void PrintTo (const FadeCase& c, std::ostream* os) { *os << c.name; }

class FadeViewCurves : public FadeViewTest, public ::testing::WithParamInterface<FadeCase>
{
};

// Compares drawing and sound: the rows of the painted curve must lie within the range of the
// engine's gains around the same column.
TEST_P (FadeViewCurves, FollowTheEnginesGainsPixelByPixel)
{
    const auto p = GetParam();
    view.setIrPreviewFades (p.fadeIn, p.fadeInCurve, p.fadeOut, p.fadeOutCurve, 80.0f);
    const auto image = innerSnapshot();
    // A response as many samples long as the view is wide: sample x lies under column x.
    const auto gains = engineGains (viewWidth, p.fadeIn, p.fadeInCurve, p.fadeOut, p.fadeOutCurve);
    // Gain 1 is the top row, 0, and gain 0 is the bottom edge at 167, because y grows downwards.
    const auto rowOf = [] (float gain) { return (double) viewHeight * (1.0 - gain); };

    // the fade-in is drawn over columns 0 … n - 1, the fade-out over w - n + 1 … w
    const auto inSteps = (int) std::nearbyint (viewWidth * p.fadeIn);
    const auto outSteps = (int) std::nearbyint (viewWidth * (1.0f - p.fadeOut));
    const auto inEnd = inSteps, outStart = viewWidth - outSteps;
    std::vector<int> probes;
    for (const auto f : { 0.02, 0.25, 0.5, 0.75, 0.95 })
    {
        // Fades of four steps or fewer give no probes. With 94 steps in, f = 0.5 reads column 46;
        // with 188 steps out it reads 375 - 93 = 282.
        if (inSteps > 4)
            probes.push_back ((int) ((inSteps - 1) * f));
        if (outSteps > 4)
            probes.push_back (juce::jmin (viewWidth - 1, viewWidth - (int) ((outSteps - 1) * f)));
    }

    for (const auto x : probes)
    {
        // A column shows the segments on either side of its vertex, 1.5 px thick, and the vertex
        // stands one or two samples off the sample under it: allow three samples either way.
        double lo = viewHeight, hi = 0.0;
        // lo and hi start at the opposite ends so that the first gain replaces both. On a steep
        // stretch the range grows with the slope, so the check is loose there and tight where the
        // curve is flat.
        for (int s = juce::jmax (0, x - 3); s <= juce::jmin (viewWidth - 1, x + 3); ++s)
        {
            lo = juce::jmin (lo, rowOf (gains[(size_t) s]));
            hi = juce::jmax (hi, rowOf (gains[(size_t) s]));
        }
        const auto rows = fadeRows (image, x);
        ASSERT_FALSE (rows.empty()) << "no curve at x " << x;
        // Two more rows are allowed on each side for the thickness of the stroke. Smaller rows are
        // higher up, so front() is held against lo and back() against hi.
        EXPECT_GE (rows.front(), lo - 2.0) << "x " << x;
        EXPECT_LE (rows.back(), hi + 2.0) << "x " << x;
    }

    // nothing drawn where no fade is
    for (int x = inEnd + 3; x < outStart - 3; x += 7)
        EXPECT_TRUE (fadeRows (image, x).empty()) << "x " << x;
    if (p.fadeIn == 0.0f)
    {
        EXPECT_TRUE (fadeRows (image, 3).empty());
    }
    if (p.fadeOut == 1.0f)
    {
        // The loop above moves in steps of 7 and may pass over the last columns, so one near the
        // right edge is read directly.
        EXPECT_TRUE (fadeRows (image, viewWidth - 4).empty());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, FadeViewCurves,
                          ::testing::Values (FadeCase { "MiddleShapes", 0.3f, 0.5f, 0.6f, 0.5f },
                                             FadeCase { "SteepInFlatOut", 0.4f, 0.0f, 0.7f, 1.0f },
                                             FadeCase { "FlatInSteepOut", 0.25f, 1.0f, 0.5f, 0.0f },
                                             FadeCase { "Mixed", 0.5f, 0.2f, 0.9f, 0.8f },
                                             FadeCase { "NoFadeIn", 0.0f, 0.5f, 0.6f, 0.3f },
                                             FadeCase { "NoFadeOut", 0.35f, 0.7f, 1.0f, 0.5f }),
                          [] (const auto& info) { return std::string (info.param.name); });

// At zoom 2000 the inner component is 750000 pixels wide, and the fade-in fills half of it. The
// test shows that the curve is still drawn, and at the right height, when only a tiny part of it
// is in view.
TEST_F (FadeViewTest, AMiddleCurvePassesHalfHeightHalfwayEvenAtTheHighestZoom)
{
    view.setIrPreviewFades (0.5f, 0.5f, 1.0f, 0.5f, 80.0f);
    zoomAllTheWayIn (0.0f);
    ASSERT_EQ (view.getZoom(), 2000.0f);
    const auto innerWidth = view.getInner().getWidth();
    ASSERT_EQ (innerWidth, viewWidth * 2000);

    // Scroll to the middle of the fade, then read the curve back.
    const auto n = (int) std::nearbyint (innerWidth * 0.5);
    // n is 375000, so the view starts at 187500 - 187 = 187313 and the fade's midpoint lies under
    // its centre.
    view.getViewport().setViewPosition (n / 2 - viewWidth / 2, 0);
    const auto image = innerSnapshot();
    // One gain per pixel of the zoomed width, so a scroll position plus a column is directly an
    // index into the gains.
    const auto gains = engineGains (innerWidth, 0.5f, 0.5f, 1.0f, 0.5f);
    const auto midRow = viewHeight * (1.0 - kestrel::FadeCurveSettings::midpointGain (0.5, 80.0));
    // Pins the midpoint gain near 0.501, which is row 83.3, so that the comparison below does not
    // rest on midpointGain alone.
    EXPECT_NEAR (midRow, viewHeight * (1.0 - 0.501), 0.2);
    for (const auto x : { 10, viewWidth / 2, viewWidth - 10 })
    {
        const auto rows = fadeRows (image, x);
        ASSERT_FALSE (rows.empty()) << "x " << x;
        const auto sample = view.getViewport().getViewPositionX() + x;
        const auto expected = viewHeight * (1.0 - gains[(size_t) sample]);
        // The mean of the first and last row is the centre line of the stroke.
        EXPECT_NEAR (0.5 * (rows.front() + rows.back()), expected, 1.5);
        // The 375 visible columns are a thousandth of the fade, so the curve is almost level and
        // the outer probes must lie near the middle row as well.
        EXPECT_NEAR (expected, midRow, 1.0);
    }
}

TEST_F (FadeViewTest, FadesHiddenWhileSwitchedOff)
{
    view.setIrPreviewFades (0.4f, 0.3f, 0.6f, 0.7f, 80.0f);
    // The fades stay set with both ends active; just the switch is turned off, so an empty image
    // can come from nothing else.
    view.getInner().showFades = false;
    view.getInner().repaint();
    const auto image = innerSnapshot();
    for (int x = 0; x < viewWidth; x += 5)
        EXPECT_TRUE (fadeRows (image, x).empty()) << "x " << x;
}

//==============================================================================
enum class Shown
{
    silence,    // setIrPreviewSilence
    zeroGain,   // the response at gain 0
    oneSample,  // a one-sample buffer after the response
    halfGain    // the response at gain 0.5
};

struct BufferCase
{
    const char* name;
    Shown shown;
    // Chooses the check: a thin line at the centre when true, otherwise half the height or an
    // emptied thumbnail, depending on shown.
    bool flatLine;
};
void PrintTo (const BufferCase& c, std::ostream* os) { *os << c.name; }

class FadeViewBuffers : public FadeViewTest, public ::testing::WithParamInterface<BufferCase>
{
};

/** Rows that hold waveform-coloured pixels anywhere in the view. */
juce::Range<int> waveformRows (const juce::Image& image)
{
    // Starting values for an empty result: if no pixel matches, the range is built from the height
    // and 0, and juce::Range raises its end to its start, which gives length 0.
    int top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 2; x < image.getWidth() - 2; x += 3)
            if (isWaveformColour (image.getPixelAt (x, y)))
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    return { top, bottom + 1 };
}

// Each case replaces the buffer of a view that already shows a response, so leftovers of the
// earlier waveform would be noticed.
TEST_P (FadeViewBuffers, ShowWhatTheCallerGaveThem)
{
    const auto p = GetParam();
    // A fade-in ending at 0 and a fade-out starting at 1 leave no curves over the waveform.
    view.setIrPreviewFades (0.0f, 0.5f, 1.0f, 0.5f, 80.0f);
    const auto before = waveformRows (innerSnapshot());
    // The response must first fill more than 55 rows; otherwise a flat line or a halved height
    // would prove nothing.
    ASSERT_GT (before.getLength(), viewHeight / 3);

    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    switch (p.shown)
    {
        case Shown::silence: view.setIrPreviewSilence(); break;
        case Shown::zeroGain: view.setIrPreviewBuffer (response, 48000.0, 0.0f); break;
        case Shown::oneSample: view.setIrPreviewBuffer (one, 48000.0, 1.0f); break;
        case Shown::halfGain: view.setIrPreviewBuffer (response, 48000.0, 0.5f); break;
    }
    pumpMessages (30);
    const auto rows = waveformRows (innerSnapshot());
    if (p.flatLine)
    {
        EXPECT_LE (rows.getLength(), 3);
        EXPECT_NEAR (rows.getStart(), viewHeight / 2, 2);
    }
    else if (p.shown == Shown::halfGain)
    {
        EXPECT_NEAR (rows.getLength(), before.getLength() / 2, 4);
        // The view holds a copy with the gain already applied, so sample 100 is half the original
        // while response is unchanged.
        EXPECT_FLOAT_EQ (view.getInner().getBuffer().getSample (0, 100), 0.5f * response.getSample (0, 100));
    }
    else
    {
        EXPECT_EQ (view.getInner().getThumbnail().getTotalLength(), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, FadeViewBuffers,
                          ::testing::Values (BufferCase { "SilenceIsAFlatLineAtTheCentre", Shown::silence, true },
                                             BufferCase { "GainZeroIsAFlatLine", Shown::zeroGain, true },
                                             BufferCase { "OneSampleEmptiesTheWaveform", Shown::oneSample, false },
                                             BufferCase { "GainScalesTheCopy", Shown::halfGain, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Writes two pictures to look at, the second after eight turns at zoom 10^0.8, about 6.3. The
// response has two channels here, unlike in the rest of the fixture's tests.
TEST_F (FadeViewTest, ScreenshotsAtZoomOneAndZoomedIn)
{
    view.setIrPreviewBuffer (decayingResponse (2), 48000.0, 1.0f);
    view.setIrPreviewFades (0.2f, 0.3f, 0.55f, 0.6f, 80.0f);
    pumpMessages (20);
    saveScreenshot (*window, "waveform_view", view.getBoundsInParent());
    for (int i = 0; i < 8; ++i)
        mouse->wheel (view, { 80.0f, 80.0f }, 1.0f, false, juce::ModifierKeys::ctrlModifier);
    saveScreenshot (*window, "waveform_view_zoomed", view.getBoundsInParent());
}
} // namespace
