// The embedded images: every name the editor and the shared resources use decodes from
// the resource table at its exact pixel size; strips hold their frames; pairs differ;
// the SVGs parse; the model pictures leave the stereo-mark boxes dark enough to read.
#include "core/SharedData.h"
#include "resources/ArtworkNames.h"
#include "widgets/KestrelLookAndFeel.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
namespace art = velmora::artwork;

// Gives an invalid image both when the table has no such name and when the data doesn't decode, so
// callers assert isValid() before they look at pixels. The look-up fills in size, which the
// decoder needs because the data is a bare pointer.
juce::Image decode (const char* resource)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resource, size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

struct Expected
{
    // Also the key by which SharedImagesHaveTheirSizes finds the row again.
    const char* resource;
    int width, height;
    int frames; // 1 for a still image
};

// GoogleTest prints parameters through this, so a failing case shows its resource name instead of
// raw bytes.
std::ostream& operator<< (std::ostream& os, const Expected& e) { return os << e.resource; }

// One row per image, used both as test parameters and as the size table of
// SharedImagesHaveTheirSizes. Entry 2 of guiImageResources has no row, so that look-up finds a
// size for it only if its name equals a listed one.
std::vector<Expected> allImages()
{
    // A strip's height is its frame height times 129: 27864 is 129 frames of 216 pixels, 5676 is
    // 129 frames of 44.
    std::vector<Expected> table {
        { art::guiImageResources[0], 2060, 1000, 1 },   { art::guiImageResources[1], 380, 27864, 129 },
        { art::guiImageResources[3], 132, 17028, 129 }, { art::guiImageResources[4], 96, 12384, 129 },
        { art::guiImageResources[5], 108, 13932, 129 }, { art::guiImageResources[6], 200, 5676, 129 },
        { art::guiImageResources[7], 200, 5676, 129 },  { art::guiImageResources[8], 60, 7740, 129 },
        { art::guiImageResources[9], 48, 6192, 129 },   { art::guiImageResources[10], 78, 44, 1 },
        { art::guiImageResources[11], 78, 44, 1 },      { art::guiImageResources[12], 78, 42, 1 },
        { art::guiImageResources[13], 78, 42, 1 },      { art::guiImageResources[24], 6, 36, 1 },
        { art::guiImageResources[25], 750, 340, 1 },    { art::padlockResource, 64, 64, 1 },
        { art::irEnableOnResource, 38, 38, 1 },         { art::irEnableOffResource, 38, 38, 1 },
    };
    for (int i = 14; i <= 23; ++i)
        table.push_back ({ art::guiImageResources[i], 46, 46, 1 });
    for (int m = 0; m < art::modelCount; ++m)
        table.push_back ({ art::modelPictureResources[m], 750, 340, 1 });
    // One size per on/off pair, picked by i / 2: images 4 and 5 both use row 2, 62 by 50. Eight
    // rows cover at most 16 header images; more would read past the array.
    const int headerSizes[8][2] = { { 42, 24 }, { 42, 24 }, { 62, 50 }, { 62, 50 }, { 62, 50 }, { 40, 40 }, { 40, 40 }, { 40, 40 } };
    for (int i = 0; i < art::headerImageCount; ++i)
        table.push_back ({ art::headerImageResources[i], headerSizes[i / 2][0], headerSizes[i / 2][1], 1 });
    return table;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Images of different size count as different. Returning here also keeps the loop below from
    // reading outside b.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Blank means a single colour throughout, whatever that colour is: a fully transparent image and a
// solid one both count. The top left pixel is the reference.
bool isBlank (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;
    return true;
}

// Frames are stacked from top to bottom. In a strip 27864 pixels high with 129 frames, h is 216
// and frame 64 starts at row 13824. k must lie in 0 to frames - 1. The result refers to part of
// the strip and isn't a copy.
juce::Image frameOf (const juce::Image& strip, int frames, int k)
{
    const auto h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, k * h, strip.getWidth(), h });
}

class EmbeddedImage : public ::testing::TestWithParam<Expected> {};

TEST_P (EmbeddedImage, DecodesAtItsExactSize)
{
    const auto e = GetParam();
    const auto image = decode (e.resource);
    // Stops the case here, since sizes read from an invalid image would only add misleading
    // failures.
    ASSERT_TRUE (image.isValid()) << e.resource << " is missing or does not decode";
    EXPECT_EQ (image.getWidth(), e.width);
    EXPECT_EQ (image.getHeight(), e.height);
    // frameOf divides as integers, so a remainder would shift the later frames off their true
    // start.
    EXPECT_EQ (image.getHeight() % e.frames, 0) << "strip height is not a whole number of frames";
}

TEST_P (EmbeddedImage, HasContentInEveryFrame)
{
    const auto e = GetParam();
    const auto image = decode (e.resource);
    ASSERT_TRUE (image.isValid());
    // Samples three frames: 0, 64 and 128 for a strip of 129. For a still image all three come to
    // 0, so the same picture is checked three times.
    for (auto k : { 0, e.frames / 2, e.frames - 1 })
        EXPECT_FALSE (isBlank (frameOf (image, e.frames, k))) << "frame " << k;
}

INSTANTIATE_TEST_SUITE_P (Table, EmbeddedImage, ::testing::ValuesIn (allImages()));

// The moving part must move: the first, middle and last frames all differ.
class Filmstrip : public ::testing::TestWithParam<int> {};

TEST_P (Filmstrip, FramesFollowThePosition)
{
    const auto strip = decode (art::guiImageResources[GetParam()]);
    ASSERT_TRUE (strip.isValid());
    const auto first = frameOf (strip, art::filmstripFrames, 0);
    // With 129 frames, 0 to 128, number 64 is the exact centre. The numbers here are tied to
    // filmstripFrames being 129.
    const auto middle = frameOf (strip, art::filmstripFrames, 64);
    const auto last = frameOf (strip, art::filmstripFrames, 128);
    EXPECT_FALSE (samePixels (first, middle));
    EXPECT_FALSE (samePixels (middle, last));
    EXPECT_FALSE (samePixels (first, last));
}

// These are the guiImageResources entries that allImages lists with 129 frames; a new strip has to
// be added in both places.
INSTANTIATE_TEST_SUITE_P (Strips, Filmstrip, ::testing::Values (1, 3, 4, 5, 6, 7, 8, 9));

// A button pair shows two states: the same size, different pixels.
struct Pair { const char* first; const char* second; };
std::ostream& operator<< (std::ostream& os, const Pair& p) { return os << p.first; }

std::vector<Pair> allPairs()
{
    std::vector<Pair> pairs;
    // Pairs sit side by side: 10 with 11, 12 with 13, up to 22 with 23.
    for (int i = 10; i <= 22; i += 2)
        pairs.push_back ({ art::guiImageResources[i], art::guiImageResources[i + 1] });
    // Takes two images per step, so headerImageCount must be even or the last i + 1 would run past
    // the table.
    for (int i = 0; i < art::headerImageCount; i += 2)
        pairs.push_back ({ art::headerImageResources[i], art::headerImageResources[i + 1] });
    pairs.push_back ({ art::irEnableOnResource, art::irEnableOffResource });
    return pairs;
}

class ImagePair : public ::testing::TestWithParam<Pair> {};

TEST_P (ImagePair, StatesDiffer)
{
    const auto a = decode (GetParam().first), b = decode (GetParam().second);
    ASSERT_TRUE (a.isValid() && b.isValid());
    // Needed besides the pixel check: samePixels also returns false for images of different size,
    // so a wrong size alone would pass as a different state.
    EXPECT_EQ (a.getBounds(), b.getBounds());
    EXPECT_FALSE (samePixels (a, b));
}

INSTANTIATE_TEST_SUITE_P (Pairs, ImagePair, ::testing::ValuesIn (allPairs()));

// The editor draws light grey circles and "L+R" into this box of the stereo models' pictures.
class ModelPicture : public ::testing::TestWithParam<int> {};

TEST_P (ModelPicture, StereoMarkBoxStaysDark)
{
    const auto picture = decode (art::modelPictureResources[GetParam()]);
    ASSERT_TRUE (picture.isValid());
    // The single brightest pixel decides, so one light spot in the box is enough to fail. The box
    // spans x 502 to 583 and y 29 to 68, and the limit is well under the brightness of the marks,
    // about 0.83.
    float brightest = 0.0f;
    for (int y = 29; y < 69; ++y)
        for (int x = 502; x < 584; ++x)
            brightest = juce::jmax (brightest, picture.getPixelAt (x, y).getPerceivedBrightness());
    EXPECT_LT (brightest, 0.35f) << "marks in 0xd3d3d3 would not stand out";
}

INSTANTIATE_TEST_SUITE_P (Models, ModelPicture, ::testing::Range (0, art::modelCount));

// Compares each unordered pair of models once. Models may share a picture by naming the same
// resource; two different names must not lead to identical pixels.
TEST (ModelPictures, DistinctModelsHaveDistinctPictures)
{
    std::vector<juce::Image> pictures;
    for (int m = 0; m < art::modelCount; ++m)
        pictures.push_back (decode (art::modelPictureResources[m]));
    for (int a = 0; a < art::modelCount; ++a)
        for (int b = a + 1; b < art::modelCount; ++b)
        {
            // The String makes this a comparison of the text; two bare char pointers would compare
            // addresses.
            if (juce::String (art::modelPictureResources[a]) != art::modelPictureResources[b])
            {
                EXPECT_FALSE (samePixels (pictures[(size_t) a], pictures[(size_t) b])) << a << " and " << b;
            }
        }
}

TEST (Padlock, YellowBodyOnTransparentGround)
{
    const auto lock = decode (art::padlockResource);
    ASSERT_TRUE (lock.isValid());
    EXPECT_TRUE (lock.hasAlphaChannel());
    // The corner must be fully transparent, so that the padlock doesn't show a box around it.
    EXPECT_EQ (lock.getPixelAt (0, 0).getAlpha(), 0);
    // A point inside the body. The limits below accept a range of yellows, strong red and green
    // with little blue, rather than one exact colour.
    const auto body = lock.getPixelAt (20, 48);
    EXPECT_GT (body.getRed(), 180);
    EXPECT_GT (body.getGreen(), 120);
    EXPECT_LT (body.getBlue(), 90);
}

// The same sizes as the editor receives them from the shared resources and the look-and-feel.
TEST (ArtworkAsLoaded, SharedImagesHaveTheirSizes)
{
    const auto shared = SharedData::getSharedData();
    // Keyed by name, so entries that share a resource also share one expected size.
    std::map<juce::String, Expected> byName;
    for (const auto& e : allImages())
        byName[e.resource] = e;
    for (int i = 0; i < art::guiImageCount; ++i)
    {
        const auto& image = shared->guiImages[i];
        // For a name without a row the map inserts a zeroed entry, and the size checks then fail
        // against 0.
        const auto e = byName[art::guiImageResources[i]];
        ASSERT_TRUE (image.isValid()) << "gui image " << i;
        EXPECT_EQ (image.getWidth(), e.width) << "gui image " << i;
        EXPECT_EQ (image.getHeight(), e.height) << "gui image " << i;
    }
    for (int m = 0; m < art::modelCount; ++m)
    {
        ASSERT_TRUE (shared->modelPictures[m].isValid()) << "model " << m;
        EXPECT_EQ (shared->modelPictures[m].getBounds(), juce::Rectangle<int> (0, 0, 750, 340)) << "model " << m;
    }
    EXPECT_EQ (kestrel::KestrelLookAndFeel::getPadlockImage().getBounds(), juce::Rectangle<int> (0, 0, 64, 64));
}

//==============================================================================
struct Vector { const char* resource; float viewWidth, viewHeight; };
std::ostream& operator<< (std::ostream& os, const Vector& v) { return os << v.resource; }

class EmbeddedSvg : public ::testing::TestWithParam<Vector> {};

TEST_P (EmbeddedSvg, ParsesToOneBlackPathInItsViewBox)
{
    const auto v = GetParam();
    int size = 0;
    const auto* data = BinaryData::getNamedResource (v.resource, size);
    ASSERT_NE (data, nullptr);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
    ASSERT_NE (xml, nullptr);
    // The cast drops the decimals, so 1500.0f gives the text "0 0 1500 1500", which must match the
    // attribute exactly.
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 " + juce::String ((int) v.viewWidth) + " " + juce::String ((int) v.viewHeight));
    // A single path keeps the drawing to one shape, so no second element can bring in a colour of
    // its own.
    EXPECT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getChildElement (0)->hasTagName ("path"));

    const auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);
    const auto bounds = drawable->getDrawableBounds();
    // The shape must fill more than half the width of its view box, which catches a path drawn at
    // the wrong scale. Right and bottom may pass the edge by half a unit for rounding.
    EXPECT_GT (bounds.getWidth(), v.viewWidth * 0.5f);
    EXPECT_LE (bounds.getRight(), v.viewWidth + 0.5f);
    EXPECT_LE (bounds.getBottom(), v.viewHeight + 0.5f);

    // the editor recolours black: after the swap no black may be left to draw
    juce::Image canvas (juce::Image::ARGB, 64, 64, true);
    {
        // The inner scope ends the drawing context before the pixels are read below.
        juce::Graphics g (canvas);
        drawable->replaceColour (juce::Colours::black, juce::Colour (0xffd2d2d2));
        drawable->drawWithin (g, canvas.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    // Only fully opaque pixels are checked; edge pixels are blended with the transparent canvas
    // and can't be relied on to hold the exact colour.
    int lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (canvas.getPixelAt (x, y).getAlpha() == 255)
            {
                ++lit;
                EXPECT_EQ (canvas.getPixelAt (x, y).getRed(), 0xd2);
            }
    // Without this an empty drawing would pass, as the loop would have had no pixel to check. 200
    // of the 4096 pixels is about 5 percent.
    EXPECT_GT (lit, 200);
}

INSTANTIATE_TEST_SUITE_P (Vectors, EmbeddedSvg,
                          ::testing::Values (Vector { art::logoResource, 1500.0f, 1500.0f },
                                             Vector { art::serviceIconResources[0], 512.0f, 512.0f },
                                             Vector { art::serviceIconResources[1], 512.0f, 512.0f },
                                             Vector { art::serviceIconResources[2], 512.0f, 512.0f },
                                             Vector { art::serviceIconResources[3], 512.0f, 512.0f },
                                             Vector { art::serviceIconResources[4], 512.0f, 512.0f }));
} // namespace
