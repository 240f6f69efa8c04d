/*
 * Paints each control in all its positions and registers the results through constant PngArtwork
 * objects, whose callbacks run only when the files are written. A strip function first draws its
 * fixed layers once on the calling thread, then renderFilmstrip paints the frames in parallel,
 * reading those layers without changing them. position() turns a frame number into a control value
 * from 0 to 1, and pointerAngle, thumbCentre or meterAngle turns that value into geometry. The
 * printed scales use the same mappings, so marks and moving parts stay aligned; a change to a
 * mapping moves both.
 */
#include "ArtworkCommon.h"
#include "resources/ArtworkNames.h"

// Filmstrips of the knobs, the two bandwidth sliders and the level meter. Every strip
// is a fixed base layer (shadow, body, lighting) with the moving part drawn per frame.
namespace velmora::assets::art
{
namespace
{
using juce::Colour;
using juce::Point;
constexpr int frames = velmora::artwork::filmstripFrames;

// The first frame gives exactly 0 and the last exactly 1, so the strip needs at least two frames.
// With 101 frames, frame 50 would give 0.5.
float position (int frame) { return (float) frame / (float) (frames - 1); }

// The strips below fill this by position in a braced list, so reordering the fields would silently
// change their meaning.
struct KnobStyle
{
    int size;              // frame side in pixels
    float radius;          // knob body
    // Radii from the frame's centre. End ticks run 1.5 pixels further out, so tickOuter + 1.5 must
    // fit in half of size: the 48-pixel knob uses 22.5 + 1.5 = 24, right up to the edge.
    float tickInner, tickOuter;
    // At least 2, since the spacing divides by majorTicks - 1.
    int majorTicks;
    bool minorTicks;
    // Shows only with an odd number of major ticks: with 11, tick 5 is the middle one, while an
    // even count has none.
    bool centreMark;       // detent at the middle of the travel (gain knobs)
};

// Brushed aluminium cap: concentric machining lines lit by a fixed light from the upper left,
// so the anisotropic sheen sits still while the pointer turns.
juce::Image capTexture (float radius, int seed)
{
    // The two extra pixels leave a margin round the cap. A radius of 29.92 gives 60 + 2 = 62. The
    // whole square is painted opaque, so the caller has to clip it to a circle.
    const auto side = (int) std::ceil (radius * 2.0f) + 2;
    auto image = newImage (side, side);
    const auto c = (float) side * 0.5f;
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto light = -0.75f; // radians, clockwise from twelve o'clock
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const auto dx = (float) x + 0.5f - c, dy = (float) y + 0.5f - c;
            const auto r = std::sqrt (dx * dx + dy * dy);
            // With this argument order the angle runs clockwise from twelve o'clock, as in
            // polar().
            const auto theta = std::atan2 (dx, -dy);
            // Doubling the angle gives two bright sectors, one towards the light and one opposite,
            // with dark ones at right angles to them, as on turned metal.
            const auto sheen = 0.5f + 0.5f * std::cos (2.0f * (theta - light));
            // Noise looked up by radius alone is constant along a circle, which makes rings a
            // third of a pixel wide: radius 10 reads entry 30 and radius 10.4 entry 31.
            const auto grain = hashNoise ((int) (r * 3.0f), 0, seed) - 0.5f;
            // Stays 1 over the inner three quarters of the radius and falls to 0 at the rim, where
            // the next step leaves 78 percent of the brightness. The limit also covers the
            // corners, where r exceeds radius.
            const auto edge = juce::jlimit (0.0f, 1.0f, (radius - r) / (radius * 0.25f));
            auto v = 0.40f + 0.34f * sheen * sheen + 0.07f * grain;
            v *= 0.78f + 0.22f * edge;
            // Adds 0.10 at the top edge, 0.05 at the centre and nothing at the bottom edge.
            v += 0.10f * (1.0f - dy / radius) * 0.5f; // top brighter
            v = juce::jlimit (0.0f, 1.0f, v);
            // Slightly less green and blue than red keeps the metal warm.
            data.setPixelColour (x, y, Colour::fromFloatRGBA (v * 0.98f, v * 0.965f, v * 0.94f, 1.0f));
        }
    return image;
}

// Draws what does not turn, from back to front: scale, body shadow, skirt, cap shadow, cap, rim.
// The order matters, because each layer covers or shades the ones before it.
juce::Image knobBase (const KnobStyle& s, int seed)
{
    auto image = newImage (s.size, s.size);
    juce::Graphics g (image);
    const Point<float> c ((float) s.size * 0.5f, (float) s.size * 0.5f);
    const auto R = s.radius;

    // printed scale
    const auto tickWidth = juce::jmax (1.6f, (float) s.size / 66.0f);
    // Ticks go through pointerAngle like the pointer does, so tick i marks the value i /
    // (majorTicks - 1). Eleven ticks stand 27 degrees apart over the 270 degrees of travel.
    for (int i = 0; i < s.majorTicks; ++i)
    {
        const auto p = (float) i / (float) (s.majorTicks - 1);
        const auto a = pointerAngle (p);
        const bool end = i == 0 || i == s.majorTicks - 1;
        const bool centre = s.centreMark && i * 2 == s.majorTicks - 1;
        const auto outer = s.tickOuter + (end || centre ? 1.5f : 0.0f);
        g.setColour (centre ? colours::amber.brighter (0.2f) : colours::legend.withAlpha (end ? 1.0f : 0.85f));
        g.drawLine (juce::Line<float> (polar (c, s.tickInner, a), polar (c, outer, a)), tickWidth);
        // A minor tick sits half a step after its major one; the last major tick has no successor,
        // so it gets none.
        if (s.minorTicks && i + 1 < s.majorTicks)
        {
            const auto m = pointerAngle (p + 0.5f / (float) (s.majorTicks - 1));
            g.setColour (colours::legend.withAlpha (0.5f));
            g.drawLine (juce::Line<float> (polar (c, s.tickInner, m), polar (c, s.tickInner + (s.tickOuter - s.tickInner) * 0.55f, m)),
                        tickWidth * 0.8f);
        }
    }

    juce::Path body;
    body.addEllipse (c.x - R, c.y - R, 2 * R, 2 * R);
    // Blur and offset scale with the body to look alike at every knob size: a radius of 44 gives a
    // blur of 15 and a drop of 6 pixels.
    dropShadow (g, body, juce::Colours::black.withAlpha (0.75f), juce::roundToInt (R * 0.35f), { 0, juce::roundToInt (R * 0.14f) });

    // bakelite skirt, lit from the upper left
    g.setGradientFill (juce::ColourGradient (Colour (0xff45413d), c.x - R * 0.6f, c.y - R * 0.8f,
                                             Colour (0xff0e0d0c), c.x + R * 0.5f, c.y + R, true));
    g.fillPath (body);
    // The white fades out a little below the centre, so the stroke lights only the upper part of
    // the skirt's rim.
    g.setGradientFill (juce::ColourGradient (Colour (0x66ffffff), c.x, c.y - R, Colour (0x00ffffff), c.x, c.y + R * 0.2f, false));
    g.drawEllipse (c.x - R + 0.6f, c.y - R + 0.6f, 2 * R - 1.2f, 2 * R - 1.2f, juce::jmax (1.0f, R * 0.035f));

    // the cap's own shadow on the skirt, then the cap
    const auto capR = R * 0.68f;
    juce::Path cap;
    cap.addEllipse (c.x - capR, c.y - capR, 2 * capR, 2 * capR);
    dropShadow (g, cap, juce::Colours::black.withAlpha (0.8f), juce::roundToInt (R * 0.12f), { 0, juce::roundToInt (R * 0.05f) });
    const auto texture = capTexture (capR, seed);
    {
        // The clip cuts off the texture's opaque corners. It ends with this block, so the rim
        // stroke that follows is not cut along its outer half.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cap);
        g.drawImageAt (texture, juce::roundToInt (c.x - (float) texture.getWidth() * 0.5f),
                       juce::roundToInt (c.y - (float) texture.getHeight() * 0.5f));
    }
    g.setGradientFill (juce::ColourGradient (Colour (0x80ffffff), c.x, c.y - capR, Colour (0x40000000), c.x, c.y + capR, false));
    g.drawEllipse (c.x - capR + 0.5f, c.y - capR + 0.5f, 2 * capR - 1.0f, 2 * capR - 1.0f, juce::jmax (1.0f, R * 0.03f));
    return image;
}

// The base is rendered once and drawn into every frame. The paint callback holds references to it
// and to the style, which is sound because renderFilmstrip returns only after its threads have
// finished.
juce::Image knobStrip (const KnobStyle& s, int seed)
{
    const auto base = knobBase (s, seed);
    return renderFilmstrip (s.size, s.size, frames, [&] (juce::Graphics& g, int k)
    {
        g.drawImageAt (base, 0, 0);
        const Point<float> c ((float) s.size * 0.5f, (float) s.size * 0.5f);
        const auto a = pointerAngle (position (k));
        // The lower limit keeps the pointer readable on small knobs: a radius of 15 would give
        // only 1.8 pixels, while 44 gives 5.28.
        const auto width = juce::jmax (2.8f, s.radius * 0.12f);
        const juce::Line<float> line (polar (c, s.radius * 0.72f, a), polar (c, s.radius * 0.97f, a));
        juce::Path pointer;
        pointer.addLineSegment (line, width);
        // Rounding by half the width turns the square ends into round ones.
        pointer = pointer.createPathWithRoundedCorners (width * 0.5f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // The shadow is shifted after the pointer has been turned, so it falls straight down in
        // every frame and agrees with the fixed light.
        g.fillPath (pointer, juce::AffineTransform::translation (0.0f, width * 0.35f));
        g.setColour (colours::ivory);
        g.fillPath (pointer);
        // the engraved dot on the cap turns with the knob
        const auto dot = polar (c, s.radius * 0.5f, a);
        // A radius, not a diameter; the ellipses below are 2 * d wide.
        const auto d = juce::jmax (1.6f, s.radius * 0.075f);
        g.setColour (Colour (0x90000000));
        g.fillEllipse (dot.x - d, dot.y - d, 2 * d, 2 * d);
        g.setColour (Colour (0x50ffffff));
        // The light ring sits half a pixel lower than the dark dot, so its lower edge catches the
        // light and the dot looks sunken.
        g.drawEllipse (dot.x - d, dot.y - d + 0.5f, 2 * d, 2 * d, 0.7f);
    });
}

// The index selects the resource name and with it the file written, so it must stay in step with
// the resource table. The last argument seeds the cap's grain; the knobs here pass their index,
// which gives each its own ring pattern.
const PngArtwork largeKnob (velmora::artwork::guiImageResources[3],
                            [] { return knobStrip ({ 132, 44.0f, 51.0f, 58.0f, 11, true, false }, 3); });
const PngArtwork eqFrequencyKnob (velmora::artwork::guiImageResources[4],
                                  [] { return knobStrip ({ 96, 30.0f, 36.0f, 42.0f, 11, false, false }, 4); });
const PngArtwork eqGainKnob (velmora::artwork::guiImageResources[5],
                             [] { return knobStrip ({ 108, 33.0f, 40.0f, 47.0f, 11, false, true }, 5); });
const PngArtwork smallKnob (velmora::artwork::guiImageResources[8],
                            [] { return knobStrip ({ 60, 18.5f, 22.5f, 27.5f, 7, false, false }, 8); });
const PngArtwork curveKnob (velmora::artwork::guiImageResources[9],
                            [] { return knobStrip ({ 48, 15.0f, 18.5f, 22.5f, 5, false, false }, 9); });

//==============================================================================
// Bandwidth sliders: a lit groove shows the pass band. The high-pass strip lights the groove
// right of its thumb, the low-pass strip left of it, so side by side they frame the band.
constexpr int sliderWidth = 200, sliderHeight = 44;

// The framework's linear slider keeps the thumb centre between its thumb radius (11 points,
// 22 pixels here) and the width minus that.
float thumbCentre (float position) { return 22.0f + position * ((float) sliderWidth - 44.0f); }

juce::Image sliderBase()
{
    auto image = newImage (sliderWidth, sliderHeight);
    juce::Graphics g (image);
    // The groove covers x 8 to 192, wider than the thumb centre's travel of 22 to 178, so it shows
    // beyond the thumb at both ends.
    const juce::Rectangle<float> groove (8.0f, 17.0f, (float) sliderWidth - 16.0f, 10.0f);
    g.setColour (Colour (0x804b453e));
    // This lighter copy, one pixel lower, stays visible only as a thin lip under the dark groove
    // drawn over it.
    g.fillRoundedRectangle (groove.translated (0.0f, 1.0f), 5.0f);
    g.setColour (Colour (0xff0b0a09));
    g.fillRoundedRectangle (groove, 5.0f);
    // Darkens the upper half of the groove, fading out over 5 pixels, to make it look recessed.
    g.setGradientFill (juce::ColourGradient (Colour (0xcc000000), 0.0f, groove.getY(), Colour (0x00000000), 0.0f, groove.getY() + 5.0f, false));
    g.fillRoundedRectangle (groove, 5.0f);
    // scale dots under the groove
    g.setColour (colours::legend.withAlpha (0.55f));
    // Eleven dots at tenths of the travel, placed by thumbCentre so that the thumb stands exactly
    // over them: x is 22, 37.6 and so on up to 178.
    for (int i = 0; i <= 10; ++i)
    {
        const auto x = thumbCentre ((float) i / 10.0f);
        const auto r = (i == 0 || i == 10) ? 1.5f : 1.0f;
        g.fillEllipse (x - r, 35.0f - r, 2 * r, 2 * r);
    }
    return image;
}

juce::Image sliderStrip (bool highPass)
{
    const auto base = sliderBase();
    return renderFilmstrip (sliderWidth, sliderHeight, frames, [&] (juce::Graphics& g, int k)
    {
        g.drawImageAt (base, 0, 0);
        const auto x = thumbCentre (position (k));
        // The lit part keeps 2 pixels inside the groove's ends. At position 0.5 the thumb is at
        // 100, so the high-pass strip lights 100 to 190 and the low-pass strip 10 to 100.
        const auto left = highPass ? x : 10.0f;
        const auto right = highPass ? (float) sliderWidth - 10.0f : x;
        if (right - left > 1.0f)
        {
            const juce::Rectangle<float> lit (left, 19.0f, right - left, 6.0f);
            juce::Path band;
            band.addRoundedRectangle (lit, 3.0f);
            // The shadow helper with a bright colour and no offset serves as a glow round the
            // band.
            dropShadow (g, band, colours::amberGlow.withAlpha (0.55f), 6, {});
            g.setGradientFill (juce::ColourGradient (Colour (0xfff0a45a), 0.0f, lit.getY(), Colour (0xffa8592a), 0.0f, lit.getBottom(), false));
            g.fillPath (band);
        }

        // fader cap
        const juce::Rectangle<float> thumb (x - 9.0f, 4.0f, 18.0f, 36.0f);
        // Drawn after the band, so the cap hides the end of the light beneath it.
        juce::Path cap;
        cap.addRoundedRectangle (thumb, 3.0f);
        dropShadow (g, cap, juce::Colours::black.withAlpha (0.8f), 5, { 0, 2 });
        g.setGradientFill (juce::ColourGradient (Colour (0xffd9d6d0), 0.0f, thumb.getY(), Colour (0xff7b7873), 0.0f, thumb.getBottom(), false));
        g.fillPath (cap);
        g.setColour (Colour (0xff2a2826));
        g.drawRoundedRectangle (thumb.reduced (0.5f), 3.0f, 1.0f);
        // Three grip grooves, 4 pixels apart, each a dark line with a light one at its right edge.
        for (int i = -1; i <= 1; ++i)
        {
            const auto gx = x + (float) i * 4.0f;
            g.setColour (Colour (0xcc3a3734));
            g.fillRect (juce::Rectangle<float> (gx - 0.75f, 9.0f, 1.5f, 26.0f));
            g.setColour (Colour (0x99ffffff));
            g.fillRect (juce::Rectangle<float> (gx + 0.75f, 9.0f, 1.0f, 26.0f));
        }
        g.setColour (colours::ivory);
        // The marker runs from y 21 to 23, centred on the cap, which spans y 4 to 40.
        g.fillRect (juce::Rectangle<float> (x - 8.0f, 21.0f, 16.0f, 2.0f));
    });
}

const PngArtwork lowPassSlider (velmora::artwork::guiImageResources[6], [] { return sliderStrip (false); });
const PngArtwork highPassSlider (velmora::artwork::guiImageResources[7], [] { return sliderStrip (true); });

//==============================================================================
// Level meter: a backlit moving-coil meter with a VU scale. Its value is linear in
// amplitude, as a moving coil is, so the dB marks sit at 10^(dB / 20) of 0 VU = 0.708.
constexpr int meterWidth = 380, meterHeight = 216;
// The pivot lies 30 pixels below the bottom of the 216-pixel frame, so only the upper part of the
// swing is seen and the scale arc looks shallow.
const Point<float> pivot (190.0f, 246.0f);
constexpr float needleSwing = 0.82f; // radians either side of upright

// Value 0 leans the needle 0.82 radians to the left, 0.5 stands it upright and 1 leans it as far
// to the right.
float meterAngle (float value) { return -needleSwing + 2.0f * needleSwing * value; }
// 0 dB gives 0.708 and -20 dB gives 0.071. +3 dB gives 0.70795 * 1.4125, almost exactly 1, so the
// last mark falls on the right end of the swing.
float vuValue (float db) { return 0.70795f * std::pow (10.0f, db / 20.0f); }

const juce::Rectangle<float> meterFace (11.0f, 11.0f, (float) meterWidth - 22.0f, (float) meterHeight - 22.0f);

// A ring segment between radii r0 and r1. The last argument of addPieSegment is the hole's share
// of the outer size, so r1 must be the larger radius. Angles run clockwise from twelve o'clock, as
// meterAngle gives them.
juce::Path arcBand (float r0, float r1, float a0, float a1)
{
    juce::Path p;
    p.addPieSegment (pivot.x - r1, pivot.y - r1, 2 * r1, 2 * r1, a0, a1, r0 / r1);
    return p;
}

// All the meter's text is drawn here, on the calling thread before the frames start, because paint
// callbacks of a filmstrip must not draw text.
juce::Image meterBase()
{
    auto image = newImage (meterWidth, meterHeight);
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat();

    // bezel
    g.setGradientFill (juce::ColourGradient (Colour (0xff4a4540), 0.0f, 0.0f, Colour (0xff121110), 0.0f, bounds.getBottom(), false));
    g.fillRoundedRectangle (bounds, 14.0f);
    g.setColour (Colour (0x60ffffff));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 13.0f, 1.2f);
    g.setColour (Colour (0xff080706));
    g.fillRoundedRectangle (meterFace.expanded (3.0f), 9.0f);

    // backlit face
    juce::ColourGradient light (Colour (0xfff6e7c3), pivot.x, 70.0f, Colour (0xffc08d4f), pivot.x, -140.0f, true);
    light.addColour (0.55, Colour (0xffedd7a6));
    g.setGradientFill (light);
    g.fillRoundedRectangle (meterFace, 7.0f);

    const auto ink = Colour (0xff2a2017);
    const auto red = Colour (0xffb2342a);
    const float scaleR = 150.0f;
    g.setColour (ink);
    // The thin ink arc ends where the red band begins, at the angle of 0 VU, about 0.34 radians
    // right of upright.
    g.fillPath (arcBand (scaleR - 1.2f, scaleR + 1.2f, meterAngle (0.0f), meterAngle (vuValue (0.0f))));
    g.setColour (red);
    g.fillPath (arcBand (scaleR - 1.2f, scaleR + 7.0f, meterAngle (vuValue (0.0f)), meterAngle (1.0f)));

    const float marks[] = { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };
    const auto font = openSans (17.0f, true);
    for (auto db : marks)
    {
        const auto a = meterAngle (vuValue (db));
        g.setColour (db > 0 ? red : ink);
        g.drawLine (juce::Line<float> (polar (pivot, scaleR, a), polar (pivot, scaleR + 13.0f, a)), 2.2f);
        const auto label = polar (pivot, scaleR + 26.0f, a);
        // Labels drop the sign, so -3 and 3 both read "3"; the minus and plus at the ends of the
        // scale tell the halves apart. Adding 6 to y lowers the baseline so that the digits sit
        // roughly centred on their point.
        g.fillPath (centredTextPath (juce::String (std::abs ((int) db)), font, label.x, label.y + 6.0f));
    }
    for (float db = -20.0f; db < 3.0f; db += 1.0f) // minor ticks
    {
        // Skips values that already have a major mark and, below -10 dB where the scale is
        // crowded, the odd ones. That leaves -18, -16, -14, -12, -9, -8, -6 and -4. Comparing
        // floats is exact here because whole numbers this small have no rounding error.
        if (std::find (std::begin (marks), std::end (marks), db) != std::end (marks) || (db < -10.0f && (int) db % 2 != 0))
            continue;
        const auto a = meterAngle (vuValue (db));
        g.setColour (db > 0 ? red : ink);
        g.drawLine (juce::Line<float> (polar (pivot, scaleR, a), polar (pivot, scaleR + 7.0f, a)), 1.4f);
    }
    g.setColour (ink);
    const auto signs = openSans (20.0f, true);
    // The signs stand on the label circle, 0.13 radians beyond each end of the swing, clear of the
    // outermost numbers.
    const auto minus = polar (pivot, scaleR + 26.0f, meterAngle (0.0f) - 0.13f);
    g.fillPath (centredTextPath (juce::String::fromUTF8 ("\xe2\x88\x92"), signs, minus.x, minus.y + 4.0f));
    g.setColour (red);
    const auto plus = polar (pivot, scaleR + 26.0f, meterAngle (1.0f) + 0.13f);
    g.fillPath (centredTextPath ("+", signs, plus.x, plus.y + 4.0f));
    g.setColour (ink.withAlpha (0.9f));
    g.fillPath (centredTextPath ("VU", openSans (32.0f, true), pivot.x, 150.0f));
    return image;
}

// Holds what lies in front of the needle, on a transparent image that meterStrip draws last.
juce::Image meterCover()
{
    auto image = newImage (meterWidth, meterHeight);
    juce::Graphics g (image);
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path face;
        face.addRoundedRectangle (meterFace, 7.0f);
        // Keeps the housing, shadows and glint inside the rounded face, so the bezel from
        // meterBase stays untouched.
        g.reduceClipRegion (face);

        // the needle's pivot housing
        juce::Path housing;
        // The circle's top is at y 184 and the bar below it starts at 190, so the housing rises as
        // a low dome in the middle. Its radius of 62 exceeds the needle's inner radius of 50,
        // which hides the needle's lower end.
        housing.addEllipse (pivot.x - 62.0f, pivot.y - 62.0f, 124.0f, 124.0f);
        housing.addRectangle (meterFace.getX(), 190.0f, meterFace.getWidth(), 40.0f);
        // The shadow is shifted upwards, since the housing fills the bottom edge and only its top
        // casts onto the face.
        dropShadow (g, housing, juce::Colours::black.withAlpha (0.6f), 8, { 0, -2 });
        g.setGradientFill (juce::ColourGradient (Colour (0xff3a3531), 0.0f, pivot.y - 62.0f, Colour (0xff14120f), 0.0f, (float) meterHeight, false));
        g.fillPath (housing);
        g.setColour (Colour (0x40ffffff));
        g.drawEllipse (pivot.x - 61.5f, pivot.y - 61.5f, 123.0f, 123.0f, 1.0f);

        // the bezel's shadow on the face and a glint on the glass
        g.setGradientFill (juce::ColourGradient (Colour (0x70000000), 0.0f, meterFace.getY(), Colour (0x00000000), 0.0f, meterFace.getY() + 16.0f, false));
        // Filling the whole face is enough: past 16 pixels the gradient is fully transparent.
        g.fillRect (meterFace);
        juce::Path glint;
        glint.startNewSubPath (meterFace.getX(), meterFace.getY());
        glint.lineTo (meterFace.getX() + 230.0f, meterFace.getY());
        glint.quadraticTo (150.0f, 70.0f, meterFace.getX(), 120.0f);
        glint.closeSubPath();
        g.setGradientFill (juce::ColourGradient (Colour (0x38ffffff), meterFace.getX(), meterFace.getY(), Colour (0x00ffffff), 110.0f, 80.0f, false));
        g.fillPath (glint);
    }
    return image;
}

// Each frame is a sandwich of base, needle and cover. The order puts the needle above the scale
// and below the housing and glass.
juce::Image meterStrip()
{
    const auto base = meterBase();
    const auto cover = meterCover();
    return renderFilmstrip (meterWidth, meterHeight, frames, [&] (juce::Graphics& g, int k)
    {
        g.drawImageAt (base, 0, 0);
        const auto a = meterAngle (position (k));
        juce::Path needle;
        // The tip at radius 186 reaches past the ticks, which end at 163, and past the label
        // centres at 176.
        needle.addLineSegment (juce::Line<float> (polar (pivot, 50.0f, a), polar (pivot, 186.0f, a)), 2.2f);
        {
            juce::Graphics::ScopedSaveState state (g);
            // At the ends of the swing the needle starts near y 212, below the face's lower edge
            // at 205; the clip keeps it and its shadow off the bezel.
            g.reduceClipRegion (meterFace.toNearestInt());
            g.setColour (Colour (0x40000000));
            // A fixed offset to the lower right makes the needle appear to float above the dial at
            // every angle.
            g.fillPath (needle, juce::AffineTransform::translation (3.0f, 5.0f));
            g.setColour (Colour (0xff1a1511));
            g.fillPath (needle);
        }
        g.drawImageAt (cover, 0, 0);
    });
}

const PngArtwork meter (velmora::artwork::guiImageResources[1], [] { return meterStrip(); });
} // namespace
} // namespace velmora::assets::art
