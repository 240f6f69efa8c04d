/*
 * Paints one opaque image in layers and registers it under the first GUI image's resource name.
 * background() works in image pixels first: a gradient with grain over it, then the header strip
 * with its brushing. After that a single scaled Graphics lets the helpers take design coordinates
 * while they add plates, screws, recesses and engraved lines. Each layer covers or shades the ones
 * beneath, so the order of the calls is part of the picture. The irregularities come from
 * hashNoise with fixed seeds, not from a random generator.
 */
#include "ArtworkCommon.h"
#include "resources/ArtworkNames.h"

// The editor's background: a dark enamelled front panel with a brushed header strip,
// three raised section plates, wells and windows behind the meter, the spring picture
// and the equaliser graph, and engraved frames round the knob groups. Drawn in the
// editor's 1030 x 500 design coordinates at twice the resolution. The control labels
// are drawn by the editor, so the panel carries no text.
namespace velmora::assets::art
{
namespace
{
using juce::Colour;
using Rect = juce::Rectangle<float>;
// Must stay a whole number: the image size uses (int) scale but the drawing transform uses the
// float. At 1.5 the image would be 1030 x 500 while the drawing needed 1545 x 750.
constexpr float scale = 2.0f;
constexpr int designWidth = 1030, designHeight = 500;
constexpr float headerHeight = 48.0f;

// The plates stand 8 apart (12 + 254 = 266, the next starts at 274) and begin 4 below the header.
// The wells and frames in background() have their own absolute coordinates, so moving a plate does
// not move what is on it.
const Rect leftPlate (12.0f, 52.0f, 254.0f, 438.0f);
const Rect centrePlate (274.0f, 52.0f, 406.0f, 438.0f);
const Rect rightPlate (688.0f, 52.0f, 330.0f, 438.0f);

// Writes to the first three bytes of each pixel, so the image needs at least three colour
// channels. With amount 3 the pixel noise stays within 1.5 either way and the streak within 0.75,
// so no channel shifts by more than about 2 levels.
void grain (juce::Image& image, int seed, float amount)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
    {
        const auto streak = (hashNoise (0, y, seed + 1) - 0.5f) * amount * 0.5f; // faint row-wise grain
        for (int x = 0; x < data.width; ++x)
        {
            auto* p = data.getPixelPointer (x, y);
            const auto n = (hashNoise (x, y, seed) - 0.5f) * amount + streak;
            // One offset for all three channels changes brightness without tinting. The clamp
            // comes before the cast because a value such as 256 would otherwise wrap to black.
            for (int c = 0; c < 3; ++c)
                p[c] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) p[c] + n));
        }
    }
}

void brushed (juce::Image& image, juce::Rectangle<int> area, int seed, float amount)
{
    // horizontal brushing: noise that varies slowly along a row and fast across rows
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // The area is not clipped to the image, so the caller must pass one that lies inside it.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Hash values sit 37 image pixels apart and are blended with a smoothstep, whose slope
            // is zero at both ends, so no kink shows where two spans meet. At x = 55, t is 1.486,
            // i is 1, f is 0.486 and the weight about 0.48, nearly halfway between values 1 and 2.
            // The row number goes into the hash unblended, which makes neighbouring rows
            // independent.
            const auto t = (float) x / 37.0f;
            const auto i = (int) std::floor (t);
            const auto f = t - (float) i;
            const auto n = juce::jmap (f * f * (3.0f - 2.0f * f), hashNoise (i, y, seed), hashNoise (i + 1, y, seed)) - 0.5f;
            auto* p = data.getPixelPointer (x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) p[c] + n * amount));
        }
}

void engravedRoundedRect (juce::Graphics& g, Rect r, float corner)
{
    // The light line goes down first and 0.75 lower, so the dark line drawn over it leaves just a
    // bright lower lip, as if lit from above.
    g.setColour (colours::engraveLight.withAlpha (0.55f));
    g.drawRoundedRectangle (r.translated (0.0f, 0.75f), corner, 0.75f);
    g.setColour (colours::engraveDark.withAlpha (0.85f));
    g.drawRoundedRectangle (r, corner, 0.75f);
}

void engravedLine (juce::Graphics& g, float x0, float y0, float x1, float y1)
{
    g.setColour (colours::engraveLight.withAlpha (0.55f));
    // The light copy moves down for a horizontal line and right for any other. The exact
    // comparison works because callers pass the same literal for both ends.
    g.drawLine (x0 + (y0 == y1 ? 0.0f : 0.75f), y0 + (y0 == y1 ? 0.75f : 0.0f), x1 + (y0 == y1 ? 0.0f : 0.75f), y1 + (y0 == y1 ? 0.75f : 0.0f), 0.75f);
    g.setColour (colours::engraveDark.withAlpha (0.85f));
    g.drawLine (x0, y0, x1, y1, 0.75f);
}

// An engraved frame whose top edge opens for a title that the editor prints there.
void titledFrame (juce::Graphics& g, Rect r, float corner, const juce::String& title, const juce::Font& font, float titleCentreX)
{
    // The title is only measured here, with 6 units of air on each side. The gap has to fit
    // between the two top corners, or the outline would double back on itself. Its centre is
    // passed separately because it need not be the frame's middle: BASS is centred on 737 in a
    // frame whose middle is 739.
    const auto half = font.getStringWidthFloat (title) * 0.5f + 6.0f;
    juce::Path frame;
    // Runs clockwise from the right end of the gap to its left end and is left open; closing the
    // path would draw a line through the title.
    frame.startNewSubPath (titleCentreX + half, r.getY());
    frame.lineTo (r.getRight() - corner, r.getY());
    frame.quadraticTo (r.getRight(), r.getY(), r.getRight(), r.getY() + corner);
    frame.lineTo (r.getRight(), r.getBottom() - corner);
    frame.quadraticTo (r.getRight(), r.getBottom(), r.getRight() - corner, r.getBottom());
    frame.lineTo (r.getX() + corner, r.getBottom());
    frame.quadraticTo (r.getX(), r.getBottom(), r.getX(), r.getBottom() - corner);
    frame.lineTo (r.getX(), r.getY() + corner);
    frame.quadraticTo (r.getX(), r.getY(), r.getX() + corner, r.getY());
    frame.lineTo (titleCentreX - half, r.getY());
    const juce::PathStrokeType stroke (0.75f);
    g.setColour (colours::engraveLight.withAlpha (0.55f));
    g.strokePath (frame, stroke, juce::AffineTransform::translation (0.0f, 0.75f));
    g.setColour (colours::engraveDark.withAlpha (0.85f));
    g.strokePath (frame, stroke);
}

void raisedPlate (juce::Graphics& g, Rect r)
{
    juce::Path plate;
    plate.addRoundedRectangle (r, 6.0f);
    // The shadow comes first so that the opaque fill hides the part under the plate and only the
    // rim outside it remains.
    juce::DropShadow (Colour (0xb0000000), 9, { 0, 2 }).drawForPath (g, plate);
    g.setGradientFill (juce::ColourGradient (Colour (0xff37332e), 0.0f, r.getY(), Colour (0xff292622), 0.0f, r.getBottom(), false));
    g.fillPath (plate);
    g.setColour (Colour (0x14ffffff));
    g.drawRoundedRectangle (r.reduced (0.75f), 5.5f, 0.75f);
    g.setColour (Colour (0xff0c0b0a));
    g.drawRoundedRectangle (r, 6.0f, 0.75f);
}

// A recess: dark floor, shadow under its top edge, light catching its lower lip.
void recess (juce::Graphics& g, const juce::Path& hole, Colour floor, float depth)
{
    // Both strokes are centred on the edge, and the floor filled afterwards covers their inner
    // half. What stays visible is a dark rim 0.75 wide with the light one showing below it.
    g.setColour (Colour (0x30ffffff));
    g.strokePath (hole, juce::PathStrokeType (1.5f), juce::AffineTransform::translation (0.0f, 0.75f));
    g.setColour (Colour (0xff080707));
    g.strokePath (hole, juce::PathStrokeType (1.5f));
    g.setColour (floor);
    g.fillPath (hole);
    // Restores the clip on return; without it everything drawn later would be confined to this
    // hole.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (hole);
    juce::Path outside;
    // The inner shadow is cast by a sheet with the hole cut out. Its margin of 20 must exceed the
    // blur, which is 10 at the deepest call (depth 5), so that the sheet's outer edge does not
    // thin the shadow inside the hole.
    outside.addRectangle (hole.getBounds().expanded (20.0f));
    outside.addPath (hole);
    // Even-odd filling cuts the hole whichever way its outline winds.
    outside.setUsingNonZeroWinding (false);
    juce::DropShadow (Colour (0xe0000000), juce::roundToInt (depth * 2.0f), { 0, juce::roundToInt (depth * 0.5f) }).drawForPath (g, outside);
}

void recess (juce::Graphics& g, Rect r, float corner, Colour floor, float depth = 4.0f)
{
    juce::Path hole;
    hole.addRoundedRectangle (r, corner);
    recess (g, hole, floor, depth);
}

void screw (juce::Graphics& g, juce::Point<float> c, float angle)
{
    const auto r = 4.5f;
    juce::Path head;
    head.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    juce::DropShadow (Colour (0xc0000000), 3, { 0, 1 }).drawForPath (g, head);
    g.setGradientFill (juce::ColourGradient (Colour (0xffa9a59e), c.x - r, c.y - r, Colour (0xff3e3b37), c.x + r, c.y + r, false));
    g.fillPath (head);
    g.setColour (Colour (0xff151311));
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 0.6f);
    // cross recess
    for (auto a : { angle, angle + juce::MathConstants<float>::halfPi })
    {
        // Taken about the origin, d is an offset, so the slot runs from c - d to c + d through the
        // screw's centre. It spans 68% of the head's diameter.
        const auto d = polar ({}, r * 0.68f, a);
        g.setColour (Colour (0xff1a1816));
        g.drawLine (c.x - d.x, c.y - d.y, c.x + d.x, c.y + d.y, 1.3f);
        g.setColour (Colour (0x50ffffff));
        g.drawLine (c.x - d.x + 0.4f, c.y - d.y + 0.5f, c.x + d.x + 0.4f, c.y + d.y + 0.5f, 0.5f);
    }
}

void plateScrews (juce::Graphics& g, Rect r, int seed)
{
    const auto inset = 8.5f;
    const juce::Point<float> corners[] = { { r.getX() + inset, r.getY() + inset }, { r.getRight() - inset, r.getY() + inset },
                                           { r.getX() + inset, r.getBottom() - inset }, { r.getRight() - inset, r.getBottom() - inset } };
    int i = 0;
    for (auto c : corners)
        screw (g, c, hashNoise (seed, i++, 77) * juce::MathConstants<float>::pi);
}

juce::Image background()
{
    auto image = newImage (designWidth * (int) scale, designHeight * (int) scale, false);
    {
        // The braces end this Graphics before grain() opens the pixels directly; the header block
        // below does the same for brushed().
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (Colour (0xff221f1c), 0.0f, 0.0f, Colour (0xff181614), 0.0f, (float) image.getHeight(), false));
        g.fillAll();
    }
    grain (image, 11, 3.0f);

    {
        // Painted after the grain, so the strip carries only the brushing. No transform is set
        // yet, hence the factor: 48 design units are 96 rows.
        juce::Graphics g (image);
        g.setColour (colours::header);
        g.fillRect (0, 0, image.getWidth(), (int) (headerHeight * scale));
    }
    brushed (image, { 0, 0, image.getWidth(), (int) (headerHeight * scale) }, 12, 7.0f);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    // header: a soft sheen and the step down to the panel
    g.setGradientFill (juce::ColourGradient (Colour (0x12ffffff), 0.0f, 0.0f, Colour (0x00ffffff), 0.0f, headerHeight * 0.6f, false));
    g.fillRect (Rect (0.0f, 0.0f, (float) designWidth, headerHeight));
    g.setGradientFill (juce::ColourGradient (Colour (0x90000000), 0.0f, headerHeight, Colour (0x00000000), 0.0f, headerHeight + 7.0f, false));
    g.fillRect (Rect (0.0f, headerHeight, (float) designWidth, 7.0f));
    g.setColour (Colour (0xff070606));
    g.fillRect (Rect (0.0f, headerHeight - 0.75f, (float) designWidth, 0.75f));
    g.setColour (Colour (0x18ffffff));
    g.fillRect (Rect (0.0f, headerHeight - 1.5f, (float) designWidth, 0.75f));
    screw (g, { 11.0f, 24.0f }, 0.4f);
    screw (g, { (float) designWidth - 11.0f, 24.0f }, 1.1f);

    for (auto plate : { leftPlate, centrePlate, rightPlate })
        raisedPlate (g, plate);
    plateScrews (g, leftPlate, 1);
    plateScrews (g, centrePlate, 2);
    plateScrews (g, rightPlate, 3);

    // left: meter well, the bandwidth channel, the four input and mix knobs
    recess (g, Rect (45.0f, 69.0f, 194.0f, 112.0f), 8.0f, Colour (0xff0d0c0b), 3.0f);
    recess (g, Rect (42.0f, 198.0f, 200.0f, 26.0f), 4.0f, Colour (0xff1b1917), 2.0f);
    engravedRoundedRect (g, Rect (26.0f, 259.0f, 226.0f, 222.0f), 5.0f);
    // The dividers keep 8 units from the frame and from each other: the upright breaks from 363 to
    // 379 around the horizontal at 371, leaving the centre open.
    engravedLine (g, 34.0f, 371.0f, 244.0f, 371.0f);
    engravedLine (g, 141.0f, 267.0f, 141.0f, 363.0f);
    engravedLine (g, 141.0f, 379.0f, 141.0f, 473.0f);

    // centre: model name display, the spring picture's window, the separator above the bottom knobs
    {
        // one window, with a tab on top for the model's name
        const Rect window (285.0f, 100.0f, 381.0f, 175.0f);
        // Only the tab's top and sides enter the outline. It always descends to the window's top
        // edge, so window and tab form one hole with no rim between them.
        const Rect tab (368.0f, 73.0f, 214.0f, 27.0f);
        juce::Path display;
        display.startNewSubPath (window.getX(), window.getY());
        display.lineTo (tab.getX() - 4.0f, window.getY());
        display.lineTo (tab.getX(), window.getY() - 4.0f); // a chamfer into the tab
        display.lineTo (tab.getX(), tab.getY());
        display.lineTo (tab.getRight(), tab.getY());
        display.lineTo (tab.getRight(), window.getY() - 4.0f);
        display.lineTo (tab.getRight() + 4.0f, window.getY());
        display.lineTo (window.getRight(), window.getY());
        display.lineTo (window.getRight(), window.getBottom());
        display.lineTo (window.getX(), window.getBottom());
        display.closeSubPath();
        recess (g, display.createPathWithRoundedCorners (5.0f), Colour (0xff141311), 5.0f);
    }
    engravedLine (g, 292.0f, 372.0f, 662.0f, 372.0f);

    // right: the equaliser graph's window, the three band frames, the switch row
    recess (g, Rect (708.0f, 67.0f, 280.0f, 140.0f), 5.0f, Colour (0xff0e0f10), 5.0f);
    {
        juce::Graphics::ScopedSaveState state (g);
        // Repeats the rectangle of the recess above; the two have to move together.
        const Rect glass (708.0f, 67.0f, 280.0f, 140.0f);
        juce::Path glint;
        glint.startNewSubPath (glass.getX(), glass.getY());
        glint.lineTo (glass.getX() + 150.0f, glass.getY());
        glint.lineTo (glass.getX() + 60.0f, glass.getBottom());
        glint.lineTo (glass.getX(), glass.getBottom());
        glint.closeSubPath();
        g.reduceClipRegion (glass.toNearestInt());
        g.setGradientFill (juce::ColourGradient (Colour (0x0cffffff), glass.getX(), glass.getY(), Colour (0x00ffffff), glass.getX() + 110.0f, glass.getY() + 60.0f, false));
        g.fillPath (glint);
    }
    // Sets the width of the title gaps, so it has to match the size and weight the editor prints
    // the titles in.
    const auto titleFont = openSans (14.0f, true);
    titledFrame (g, Rect (704.0f, 222.0f, 70.0f, 190.0f), 5.0f, "BASS", titleFont, 737.0f);
    titledFrame (g, Rect (780.0f, 222.0f, 136.0f, 190.0f), 5.0f, "MID", titleFont, 848.0f);
    titledFrame (g, Rect (922.0f, 222.0f, 76.0f, 190.0f), 5.0f, "TREBLE", titleFont, 960.0f);
    engravedRoundedRect (g, Rect (704.0f, 420.0f, 294.0f, 63.0f), 5.0f); // clear of the plate's screws
    return image;
}

// Constructing this object does the registration. It stands last because objects in one source
// file are initialised in order, so the plate rectangles above already exist.
const PngArtwork backgroundImage (velmora::artwork::guiImageResources[0], [] { return background(); });
} // namespace
} // namespace velmora::assets::art
