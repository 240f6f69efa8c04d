#include "editor/FilterGraph.h"
#include "editor/FilterGraphLines.h"
#include "editor/FilterGraphNumbers.h"

#include <gtest/gtest.h>

namespace
{
juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

/** The rows of one column where anything is drawn. */
std::vector<int> paintedRows (const juce::Image& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            rows.push_back (y);
    return rows;
}

struct Response
{
    const char* name;
    std::vector<float> values;
    int firstShadedRow, lastShadedRow; // shading of column 100, -1 for none
};
void PrintTo (const Response& r, std::ostream* os) { *os << r.name; }

class FilterGraphResponse : public ::testing::TestWithParam<Response>
{
};

// the graph's placement in the window: 268 x 126
TEST_P (FilterGraphResponse, ShadesBetweenTheCurveAndTheMiddle)
{
    const auto& r = GetParam();
    FilterGraph graph;
    graph.setComponentEffect (nullptr); // the glow blurs the edges this test looks at
    graph.setBounds (0, 0, 268, 126);
    graph.setValues (r.values);
    const auto image = snapshotOf (graph);

    // faint shading (alpha 0.12) against the solid curve
    std::vector<int> shaded, solid;
    for (const auto y : paintedRows (image, 100))
        (image.getPixelAt (100, y).getAlpha() > 100 ? solid : shaded).push_back (y);

    if (r.firstShadedRow < 0)
    {
        EXPECT_TRUE (shaded.empty()) << shaded.front();
    }
    else
    {
        ASSERT_FALSE (shaded.empty());
        EXPECT_NEAR (shaded.front(), r.firstShadedRow, 2); // the curve's soft edge
        EXPECT_NEAR (shaded.back(), r.lastShadedRow, 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, FilterGraphResponse,
    ::testing::Values (Response { "flat", std::vector<float> (270, 0.0f), -1, -1 },
                       // +10 dB at y = 31.5, the shading down to the middle (63)
                       Response { "plus10", std::vector<float> (270, 10.0f), 32, 62 },
                       // beyond the edges: clipped, still closed on the middle
                       Response { "plus25", std::vector<float> (270, 25.0f), 0, 62 },
                       Response { "minus30", std::vector<float> (270, -30.0f), 63, 125 },
                       // the equaliser's extremes: -inf and NaN count as far below
                       Response { "nonFinite", std::vector<float> (270, -std::numeric_limits<float>::infinity()), 63, 125 },
                       Response { "nan", std::vector<float> (270, std::numeric_limits<float>::quiet_NaN()), 63, 125 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FilterGraph, FlatResponseIsOneLineAtTheMiddle)
{
    FilterGraph graph;
    graph.setComponentEffect (nullptr);
    graph.setBounds (0, 0, 268, 126);
    graph.setValues (std::vector<float> (270, 0.0f));
    const auto image = snapshotOf (graph);
    for (const auto x : { 0, 100, 267 })
    {
        const auto rows = paintedRows (image, x);
        ASSERT_FALSE (rows.empty()) << x;
        EXPECT_GE (rows.front(), 62) << x;
        EXPECT_LE (rows.back(), 63) << x;
    }
}

TEST (FilterGraph, NoValuesDrawNothing)
{
    FilterGraph graph;
    graph.setBounds (0, 0, 268, 126);
    const auto image = snapshotOf (graph);
    for (const auto x : { 0, 134, 267 })
        EXPECT_TRUE (paintedRows (image, x).empty());
}

TEST (FilterGraph, ColoursFollowTheActiveState)
{
    FilterGraph graph;
    EXPECT_EQ (graph.colour, juce::Colour (0xffbe5a22));
    graph.setActive (false);
    EXPECT_EQ (graph.colour, juce::Colour (0xff787a7c));
    graph.setActive (true);
    EXPECT_EQ (graph.colour, juce::Colour (0xffbe5a22));
    // the glow colour the curve's colour gives: brighter by 0.2 at alpha 0.55
    EXPECT_EQ (juce::Colour (0xffbe5a22).brighter (0.2f).withAlpha (0.55f), juce::Colour (0x8cc87546));
}

TEST (FilterGraph, HeightComesFromTheBounds)
{
    FilterGraph graph;
    graph.setBounds (0, 0, 268, 126);
    EXPECT_FLOAT_EQ (graph.graphHeight, 126.0f);
    EXPECT_FLOAT_EQ (graph.yForDecibels (20.0f), 0.0f);
    EXPECT_FLOAT_EQ (graph.yForDecibels (0.0f), 63.0f);
    EXPECT_FLOAT_EQ (graph.yForDecibels (-20.0f), 126.0f);
}

TEST (FilterGraphNumbers, GreysAreTheBaseColourBrightened)
{
    FilterGraphNumbers numbers;
    EXPECT_EQ (numbers.activeColour, juce::Colour (0xff98999c));
    EXPECT_EQ (numbers.inactiveColour, juce::Colour (0xff6e6f73));
    numbers.setActive (false);
    EXPECT_EQ (numbers.colour, numbers.inactiveColour);
    numbers.setActive (true);
    EXPECT_EQ (numbers.colour, numbers.activeColour);
}

/** Rows where a line is drawn in a column clear of the vertical lines. */
std::vector<int> horizontalLineRows (int height)
{
    FilterGraphLines lines;
    lines.gridX = {};
    lines.gridX.fill (500); // out of sight
    lines.setBounds (0, 0, 268, height);
    return paintedRows (snapshotOf (lines), 5);
}

struct GridCase
{
    int height;
    std::vector<int> lineCentres; // a line at y covers rows y - 1 and y
};
class FilterGraphGrid : public ::testing::TestWithParam<GridCase>
{
};

TEST_P (FilterGraphGrid, HorizontalLinesMirrorOnTheMiddle)
{
    const auto& c = GetParam();
    std::vector<int> expected;
    for (const auto y : c.lineCentres)
    {
        expected.push_back (y - 1);
        expected.push_back (y);
    }
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (horizontalLineRows (c.height), expected);
}

INSTANTIATE_TEST_SUITE_P (Table, FilterGraphGrid,
    ::testing::Values (GridCase { 128, { 13, 31, 49, 64, 79, 97, 115 } },
                       GridCase { 127, { 13, 31, 49, 63, 77, 95, 113 } }));

TEST (FilterGraphLines, VerticalLinesOnlyAtTheirColumns)
{
    FilterGraphLines lines;
    lines.gridX = { 16,  27,  36,  43,  49,  55,  59,  63,  90,  105, 117, 125, 132,
                    138, 144, 148, 152, 179, 195, 206, 215, 222, 228, 234, 238, 242 };
    lines.setBounds (0, 0, 268, 128);
    const auto image = snapshotOf (lines);
    std::set<int> expected;
    for (const auto x : lines.gridX)
    {
        expected.insert (x - 1);
        expected.insert (x);
    }
    std::set<int> painted;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, 5).getAlpha() > 0)
            painted.insert (x);
    EXPECT_EQ (painted, expected);

    // each decade brighter towards its top: 30 Hz fainter than 100 Hz, 200 Hz fainter than 1 kHz
    const auto alphaAt = [&] (int x) { return image.getPixelAt (x, 5).getAlpha(); };
    EXPECT_LT (alphaAt (16), alphaAt (63));
    EXPECT_LT (alphaAt (90), alphaAt (152));
    EXPECT_EQ (alphaAt (90), alphaAt (179));
}
} // namespace
