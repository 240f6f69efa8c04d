#include "ArtworkCommon.h"
#include "resources/ArtworkNames.h"

// The maker's logo and the social menu's service icons: single black paths in SVG,
// which the editor recolours. The icons are plain generic glyphs of our own.
namespace velmora::assets::art
{
namespace
{
namespace names = velmora::artwork;
using juce::Path;
constexpr float pi = juce::MathConstants<float>::pi;

// The logo: a "Q" whose ring holds a spring's wave.
Path logo()
{
    const juce::Point<float> c (705.0f, 705.0f);
    auto stroke = [] (const Path& line, float width)
    {
        Path out;
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (out, line);
        return out;
    };
    Path ring;
    ring.addEllipse (c.x - 560.0f, c.y - 560.0f, 1120.0f, 1120.0f);
    Path p = stroke (ring, 150.0f);

    // the coil inside: three turns of a wave across the ring's opening
    Path wave;
    for (int i = 0; i <= 160; ++i)
    {
        const auto t = (float) i / 160.0f;
        const auto x = c.x - 300.0f + t * 600.0f;
        const auto y = c.y - 170.0f * std::sin (t * 3.0f * 2.0f * pi) * std::sin (t * pi);
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    p.addPath (stroke (wave, 84.0f));

    // the tail of the "Q", leaving the ring at the lower right
    Path tail;
    tail.startNewSubPath (polar (c, 470.0f, 2.3f));
    tail.lineTo (polar (c, 900.0f, 2.3f));
    p.addPath (stroke (tail, 150.0f));
    return p; // stroke outlines wind so that the non-zero rule fills overlaps
}

// 512 x 512 view boxes; holes by the even-odd rule, so no parts overlap.
Path chatIcon()
{
    Path p;
    p.startNewSubPath (110.0f, 130.0f);
    p.cubicTo (180.0f, 95.0f, 215.0f, 92.0f, 230.0f, 112.0f);
    p.lineTo (282.0f, 112.0f);
    p.cubicTo (297.0f, 92.0f, 332.0f, 95.0f, 402.0f, 130.0f);
    p.cubicTo (455.0f, 215.0f, 472.0f, 300.0f, 462.0f, 370.0f);
    p.cubicTo (420.0f, 402.0f, 380.0f, 420.0f, 345.0f, 428.0f);
    p.lineTo (320.0f, 388.0f);
    p.cubicTo (280.0f, 398.0f, 232.0f, 398.0f, 192.0f, 388.0f);
    p.lineTo (167.0f, 428.0f);
    p.cubicTo (132.0f, 420.0f, 92.0f, 402.0f, 50.0f, 370.0f);
    p.cubicTo (40.0f, 300.0f, 57.0f, 215.0f, 110.0f, 130.0f);
    p.closeSubPath();
    p.addEllipse (160.0f, 235.0f, 64.0f, 72.0f);
    p.addEllipse (288.0f, 235.0f, 64.0f, 72.0f);
    p.setUsingNonZeroWinding (false);
    return p;
}

Path cameraIcon()
{
    Path p;
    p.addRoundedRectangle (48.0f, 48.0f, 416.0f, 416.0f, 110.0f);
    p.addRoundedRectangle (90.0f, 90.0f, 332.0f, 332.0f, 80.0f);
    p.addEllipse (156.0f, 156.0f, 200.0f, 200.0f);
    p.addEllipse (196.0f, 196.0f, 120.0f, 120.0f);
    p.addEllipse (340.0f, 128.0f, 44.0f, 44.0f);
    p.setUsingNonZeroWinding (false);
    return p;
}

Path butterflyIcon()
{
    Path wing;
    wing.startNewSubPath (256.0f, 250.0f);
    wing.cubicTo (220.0f, 170.0f, 130.0f, 80.0f, 70.0f, 90.0f);
    wing.cubicTo (20.0f, 100.0f, 40.0f, 230.0f, 70.0f, 265.0f);
    wing.cubicTo (95.0f, 292.0f, 140.0f, 300.0f, 175.0f, 296.0f);
    wing.cubicTo (110.0f, 318.0f, 90.0f, 370.0f, 130.0f, 405.0f);
    wing.cubicTo (175.0f, 445.0f, 225.0f, 380.0f, 256.0f, 318.0f);
    wing.closeSubPath();
    Path p;
    p.addPath (wing);
    auto mirror = wing;
    mirror.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (512.0f, 0.0f));
    p.addPath (mirror);
    return p; // the halves meet only at the body line, so the non-zero rule fills both
}

Path letterIcon()
{
    Path p;
    p.addEllipse (32.0f, 32.0f, 448.0f, 448.0f);
    Path f; // an "f" cut out of the disc, open at the bottom edge
    f.startNewSubPath (222.0f, 470.0f);
    f.lineTo (222.0f, 300.0f);
    f.lineTo (172.0f, 300.0f);
    f.lineTo (172.0f, 236.0f);
    f.lineTo (222.0f, 236.0f);
    f.lineTo (222.0f, 186.0f);
    f.cubicTo (222.0f, 130.0f, 256.0f, 100.0f, 310.0f, 100.0f);
    f.lineTo (345.0f, 100.0f);
    f.lineTo (345.0f, 160.0f);
    f.lineTo (318.0f, 160.0f);
    f.cubicTo (296.0f, 160.0f, 288.0f, 170.0f, 288.0f, 192.0f);
    f.lineTo (288.0f, 236.0f);
    f.lineTo (342.0f, 236.0f);
    f.lineTo (334.0f, 300.0f);
    f.lineTo (288.0f, 300.0f);
    f.lineTo (288.0f, 470.0f);
    f.closeSubPath();
    p.addPath (f);
    p.setUsingNonZeroWinding (false);
    return p;
}

Path playIcon()
{
    Path p;
    p.addRoundedRectangle (24.0f, 104.0f, 464.0f, 304.0f, 88.0f);
    p.addTriangle (208.0f, 180.0f, 208.0f, 332.0f, 340.0f, 256.0f);
    p.setUsingNonZeroWinding (false);
    return p;
}

const SvgArtwork logoSvg (names::logoResource, [] { return svgDocument (logo(), 1500.0f, 1500.0f); });
const SvgArtwork discord (names::serviceIconResources[0], [] { return svgDocument (chatIcon(), 512.0f, 512.0f); });
const SvgArtwork instagram (names::serviceIconResources[1], [] { return svgDocument (cameraIcon(), 512.0f, 512.0f); });
const SvgArtwork bluesky (names::serviceIconResources[2], [] { return svgDocument (butterflyIcon(), 512.0f, 512.0f); });
const SvgArtwork facebook (names::serviceIconResources[3], [] { return svgDocument (letterIcon(), 512.0f, 512.0f); });
const SvgArtwork youtube (names::serviceIconResources[4], [] { return svgDocument (playIcon(), 512.0f, 512.0f); });
} // namespace
} // namespace velmora::assets::art
