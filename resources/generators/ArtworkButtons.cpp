/*
 * Draws the artwork of small controls in code, at fixed pixel sizes, and pairs each resource name
 * with a lambda that returns its image. roundGlyph() and headerGlyph() only build outlines around
 * a given centre; roundButton() and headerButton() pass these to paintGlyph(), which adds colour
 * and halo. Switches, lamp keys and the padlock are painted directly in layers from back to front,
 * so the order of their fills matters. Names are taken from the shared tables by index, so the
 * drawings here must keep the order of those tables.
 */
#include "ArtworkCommon.h"
#include "resources/ArtworkNames.h"

// Switches, round panel buttons, the header's glyph buttons, the impulse-response
// editor's toggle, the padlock and the bandwidth divider. Pressed or "on" images light
// their glyph in the accent amber; the resting ones are a warm grey.
namespace velmora::assets::art
{
namespace
{
using juce::Colour;
namespace names = velmora::artwork;

// Stands ahead of the image objects because initialisation within one source file follows the
// order of definition; the colour is therefore ready whenever their lambdas run.
const Colour litGlyph (0xfff2a55c);

// Fills a glyph with a soft halo when lit.
void paintGlyph (juce::Graphics& g, const juce::Path& glyph, bool lit, float haloScale = 1.0f)
{
    // One helper gives both looks: a wide amber blur without offset reads as emitted light, a
    // tight black one moved a pixel down as depth. haloScale affects only the lit radius: the
    // round buttons' 0.8 gives 4.8, rounded to 5 pixels, against 6 in the header.
    if (lit)
        dropShadow (g, glyph, colours::amberGlow.withAlpha (0.9f), juce::roundToInt (6.0f * haloScale), {});
    else
        dropShadow (g, glyph, juce::Colours::black.withAlpha (0.8f), 2, { 0, 1 });
    g.setColour (lit ? litGlyph : colours::glyph);
    g.fillPath (glyph);
}

// Turns a line into a fillable outline, so that strokes can be shaded, shadowed and joined with
// solid shapes in one path. Without roundEnds the stroke is cut square at its end points instead
// of running on by half its width.
juce::Path stroked (const juce::Path& p, float width, bool roundEnds = true)
{
    juce::Path out;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, roundEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath (out, p);
    return out;
}

//==============================================================================
// Slide switches: a recessed slot and a knurled metal slider, left for off, right for on;
// the slider's window glows amber while on.
juce::Image slideSwitch (int width, int height, bool on)
{
    auto image = newImage (width, height);
    juce::Graphics g (image);
    // The slot is 16 pixels shorter than the image, which leaves 8 above and below for the
    // slider's overhang and shadow. At height 44 the slot runs from y 8 to 36 and the slider from
    // 3 to 41.
    const auto slotH = (float) height - 16.0f;
    const juce::Rectangle<float> slot (4.0f, ((float) height - slotH) * 0.5f, (float) width - 8.0f, slotH);
    const auto r = slotH * 0.5f;

    // This light copy lies one pixel lower and is then covered by the slot, so only a thin bright
    // rim remains along the lower edge.
    g.setColour (colours::engraveLight.withAlpha (0.6f));
    g.fillRoundedRectangle (slot.translated (0.0f, 1.0f), r);
    g.setColour (Colour (0xff0a0908));
    g.fillRoundedRectangle (slot, r);
    // The shade fades out over the top 8 pixels and stays transparent below, which makes the slot
    // look sunken.
    g.setGradientFill (juce::ColourGradient (Colour (0xd0000000), 0.0f, slot.getY(), Colour (0x00000000), 0.0f, slot.getY() + 8.0f, false));
    g.fillRoundedRectangle (slot, r);

    // dots where the slider is not
    const auto freeX = on ? slot.getX() + 11.0f : slot.getRight() - 11.0f;
    g.setColour (colours::legend.withAlpha (0.35f));
    for (int i = -1; i <= 1; ++i)
        g.fillEllipse (freeX + (float) i * 6.0f - 1.2f, slot.getCentreY() - 1.2f, 2.4f, 2.4f);

    // At width 78 the slot is 70 wide and the slider 37: it covers x 36 to 73 when on and 5 to 42
    // when off. Either way it clears the dots, which are centred on x 15 or 63.
    const auto thumbW = slot.getWidth() * 0.5f + 2.0f;
    const juce::Rectangle<float> thumb (on ? slot.getRight() - thumbW - 1.0f : slot.getX() + 1.0f, slot.getY() - 5.0f,
                                        thumbW, slot.getHeight() + 10.0f);
    juce::Path block;
    block.addRoundedRectangle (thumb, 5.0f);
    dropShadow (g, block, juce::Colours::black.withAlpha (0.85f), 5, { 0, 2 });
    g.setGradientFill (juce::ColourGradient (Colour (0xffd6d3cd), 0.0f, thumb.getY(), Colour (0xff6f6c67), 0.0f, thumb.getBottom(), false));
    g.fillPath (block);
    g.setColour (Colour (0xff1e1c1a));
    g.drawRoundedRectangle (thumb.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (Colour (0x90ffffff));
    g.drawLine (thumb.getX() + 5.0f, thumb.getY() + 1.5f, thumb.getRight() - 5.0f, thumb.getY() + 1.5f, 1.0f);

    // grip ridges either side of the window
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 3; ++i)
        {
            // Ridges step inward by 3 pixels from both edges, each a dark line with a light one to
            // its right. On a 37-pixel slider the third one on the left ends 13 pixels in, just
            // short of the window at 13.5, so a fourth would run under the window.
            const auto gx = side == 0 ? thumb.getX() + 5.0f + (float) i * 3.0f : thumb.getRight() - 6.0f - (float) i * 3.0f;
            g.setColour (Colour (0xb0302e2b));
            g.fillRect (juce::Rectangle<float> (gx, thumb.getY() + 6.0f, 1.2f, thumb.getHeight() - 12.0f));
            g.setColour (Colour (0x70ffffff));
            g.fillRect (juce::Rectangle<float> (gx + 1.2f, thumb.getY() + 6.0f, 0.8f, thumb.getHeight() - 12.0f));
        }

    const juce::Rectangle<float> window (thumb.getCentreX() - 5.0f, thumb.getCentreY() - 7.0f, 10.0f, 14.0f);
    g.setColour (Colour (0xff15110e));
    g.fillRoundedRectangle (window, 2.5f);
    if (on)
    {
        juce::Path lamp;
        lamp.addRoundedRectangle (window.reduced (1.5f), 1.5f);
        // The glow comes before the lamp's own fill, so it spills over the dark window and the
        // metal around it while the lamp stays crisp on top.
        dropShadow (g, lamp, colours::amberGlow, 6, {});
        g.setGradientFill (juce::ColourGradient (Colour (0xffffd08a), window.getCentreX(), window.getCentreY(),
                                                 Colour (0xffd0782f), window.getCentreX(), window.getY(), true));
        g.fillPath (lamp);
    }
    else
    {
        g.setColour (Colour (0xff3a2a1e));
        g.fillRoundedRectangle (window.reduced (1.5f), 1.5f);
    }
    return image;
}

// Within each pair the on or pressed image has the lower index, here and for the round buttons
// below. Swapping the two lambdas would give each name the picture of the opposite state.
const PngArtwork eqSwitchOn (names::guiImageResources[10], [] { return slideSwitch (78, 44, true); });
const PngArtwork eqSwitchOff (names::guiImageResources[11], [] { return slideSwitch (78, 44, false); });
const PngArtwork switchOn (names::guiImageResources[12], [] { return slideSwitch (78, 42, true); });
const PngArtwork switchOff (names::guiImageResources[13], [] { return slideSwitch (78, 42, false); });

//==============================================================================
// Round panel buttons, 46 px: a domed disc in a metal bezel with a glyph.
enum class RoundGlyph { info, edit, close, back, forward };

// Returns an outline without colour. The offsets from c are absolute pixels reaching about 11 at
// most, strokes included, which keeps the glyph inside the dark inner disc of radius 16.5 in
// roundButton().
juce::Path roundGlyph (RoundGlyph kind, juce::Point<float> c)
{
    juce::Path p;
    switch (kind)
    {
        case RoundGlyph::info:
            p.addEllipse (c.x - 2.2f, c.y - 9.5f, 4.4f, 4.4f);
            p.addRoundedRectangle (c.x - 2.0f, c.y - 3.0f, 4.0f, 12.0f, 1.2f);
            break;
        case RoundGlyph::edit:
        {
            // a decaying response: the thing this button edits
            juce::Path wave;
            // A flat lead-in of 2 pixels; the curve then starts at c.x - 8 at the same height,
            // because its sine is 0 there.
            wave.startNewSubPath (c.x - 10.0f, c.y);
            for (int i = 0; i <= 40; ++i)
            {
                // t runs from 0 to 1, during which the sine makes three full cycles and the
                // exponential shrinks them to about 4 percent. The first crest, near t = 1/12, is
                // about 8.5 * 0.77 = 6.5 pixels high; it is subtracted because y grows downwards.
                const auto t = (float) i / 40.0f;
                const auto y = c.y - 8.5f * std::exp (-3.2f * t) * std::sin (t * 6.0f * juce::MathConstants<float>::pi);
                wave.lineTo (c.x - 8.0f + t * 18.0f, y);
            }
            p = stroked (wave, 2.2f);
            break;
        }
        case RoundGlyph::close:
        {
            juce::Path cross;
            cross.startNewSubPath (c.x - 6.0f, c.y - 6.0f);
            cross.lineTo (c.x + 6.0f, c.y + 6.0f);
            // A second sub-path lifts the pen; a plain line would join the ends of the two arms.
            cross.startNewSubPath (c.x + 6.0f, c.y - 6.0f);
            cross.lineTo (c.x - 6.0f, c.y + 6.0f);
            p = stroked (cross, 3.0f);
            break;
        }
        case RoundGlyph::back:
        case RoundGlyph::forward:
        {
            // The factor mirrors one chevron about the centre: 1 puts the tip 4 pixels to the left
            // for back, -1 puts it 4 pixels to the right for forward.
            const auto s = kind == RoundGlyph::back ? 1.0f : -1.0f;
            juce::Path chevron;
            chevron.startNewSubPath (c.x + 3.0f * s, c.y - 7.0f);
            chevron.lineTo (c.x - 4.0f * s, c.y);
            chevron.lineTo (c.x + 3.0f * s, c.y + 7.0f);
            p = stroked (chevron, 3.2f);
            break;
        }
    }
    return p;
}

juce::Image roundButton (RoundGlyph kind, bool down)
{
    auto image = newImage (46, 46);
    juce::Graphics g (image);
    // The centre is half a pixel above the middle of the image, which leaves slightly more room
    // for the shadow falling below the disc.
    const juce::Point<float> c (23.0f, 22.5f);
    juce::Path disc;
    disc.addEllipse (c.x - 19.0f, c.y - 19.0f, 38.0f, 38.0f);
    dropShadow (g, disc, juce::Colours::black.withAlpha (0.85f), 4, { 0, 2 });
    g.setGradientFill (juce::ColourGradient (Colour (0xff9c9892), c.x, c.y - 19.0f, Colour (0xff2d2a27), c.x, c.y + 19.0f, false));
    g.fillPath (disc);
    // The inner disc covers all but the outer 2.5 pixels of the 19-pixel radius; that ring is what
    // shows as the bezel.
    const auto inner = 16.5f;
    // Pressing only lightens the start of this gradient and lights the glyph. No shape moves, so
    // the two images can replace each other without a jump.
    g.setGradientFill (juce::ColourGradient (down ? Colour (0xff3d3934) : Colour (0xff2f2c29), c.x - 6.0f, c.y - 10.0f,
                                             Colour (0xff141211), c.x + 6.0f, c.y + inner, true));
    g.fillEllipse (c.x - inner, c.y - inner, 2 * inner, 2 * inner);
    g.setColour (Colour (0x30ffffff));
    g.drawEllipse (c.x - inner + 0.5f, c.y - inner + 0.5f, 2 * inner - 1.0f, 2 * inner - 1.0f, 0.8f);
    paintGlyph (g, roundGlyph (kind, c), down, 0.8f);
    return image;
}

const PngArtwork infoDown (names::guiImageResources[14], [] { return roundButton (RoundGlyph::info, true); });
const PngArtwork info (names::guiImageResources[15], [] { return roundButton (RoundGlyph::info, false); });
const PngArtwork editDown (names::guiImageResources[16], [] { return roundButton (RoundGlyph::edit, true); });
const PngArtwork edit (names::guiImageResources[17], [] { return roundButton (RoundGlyph::edit, false); });
const PngArtwork closeDown (names::guiImageResources[18], [] { return roundButton (RoundGlyph::close, true); });
const PngArtwork close (names::guiImageResources[19], [] { return roundButton (RoundGlyph::close, false); });
const PngArtwork backDown (names::guiImageResources[20], [] { return roundButton (RoundGlyph::back, true); });
const PngArtwork back (names::guiImageResources[21], [] { return roundButton (RoundGlyph::back, false); });
const PngArtwork forwardDown (names::guiImageResources[22], [] { return roundButton (RoundGlyph::forward, true); });
const PngArtwork forward (names::guiImageResources[23], [] { return roundButton (RoundGlyph::forward, false); });

// A small machined post between the two bandwidth sliders.
const PngArtwork divider (names::guiImageResources[24], []
{
    auto image = newImage (6, 36);
    juce::Graphics g (image);
    // The dark shape fills the whole image and the metal is set in by one pixel, leaving a thin
    // outline. The metal's gradient runs sideways, which makes the post look round.
    g.setColour (Colour (0xff0b0a09));
    g.fillRoundedRectangle (0.0f, 0.0f, 6.0f, 36.0f, 2.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffd2cec7), 1.0f, 0.0f, Colour (0xff6d6a65), 5.0f, 0.0f, false));
    g.fillRoundedRectangle (1.0f, 1.0f, 4.0f, 34.0f, 1.5f);
    return image;
});

//==============================================================================
// Header glyphs, drawn on a transparent ground (the header's rounded boxes lie behind).
enum class HeaderGlyph { prev, next, save, remove, random, notifications, options, bypass };

// Offsets from c are absolute pixels, as in roundGlyph(), but each case here returns its own path,
// so the last return is reached only by a value outside the enum. Where a glyph mixes strokes and
// solid parts, the winding rule decides what happens where they overlap.
juce::Path headerGlyph (HeaderGlyph kind, juce::Point<float> c)
{
    juce::Path p;
    switch (kind)
    {
        case HeaderGlyph::prev:
        case HeaderGlyph::next:
        {
            // prev points up and next points down: with s = 1 the tip lies 3.5 pixels above the
            // centre and the arms end 3.5 below it.
            const auto s = kind == HeaderGlyph::prev ? 1.0f : -1.0f;
            juce::Path chevron;
            chevron.startNewSubPath (c.x - 7.0f, c.y + 3.5f * s);
            chevron.lineTo (c.x, c.y - 3.5f * s);
            chevron.lineTo (c.x + 7.0f, c.y + 3.5f * s);
            return stroked (chevron, 2.8f);
        }
        case HeaderGlyph::save:
        {
            const juce::Rectangle<float> r (c.x - 12.0f, c.y - 12.0f, 24.0f, 24.0f);
            juce::Path disk;
            // The outline starts just past the top left corner, so the last curve, which rounds
            // that corner, ends exactly on the starting point. The top right corner is cut off by
            // 5 pixels instead of rounded.
            disk.startNewSubPath (r.getX() + 2.0f, r.getY());
            disk.lineTo (r.getRight() - 5.0f, r.getY());
            disk.lineTo (r.getRight(), r.getY() + 5.0f);
            disk.lineTo (r.getRight(), r.getBottom() - 2.0f);
            disk.quadraticTo (r.getRight(), r.getBottom(), r.getRight() - 2.0f, r.getBottom());
            disk.lineTo (r.getX() + 2.0f, r.getBottom());
            disk.quadraticTo (r.getX(), r.getBottom(), r.getX(), r.getBottom() - 2.0f);
            disk.lineTo (r.getX(), r.getY() + 2.0f);
            disk.quadraticTo (r.getX(), r.getY(), r.getX() + 2.0f, r.getY());
            disk.closeSubPath();
            p = stroked (disk, 2.4f);
            // Added after stroking, so these two are solid while the case is only an outline.
            p.addRectangle (r.getX() + 6.0f, r.getY() + 1.0f, 10.0f, 6.5f);          // shutter
            p.addRoundedRectangle (r.getX() + 5.0f, r.getY() + 13.0f, 14.0f, 8.0f, 1.5f); // label
            // The shutter begins 1 pixel inside the outline's centre line, and the stroke reaches
            // 1.2, so they overlap slightly. Even-odd filling would count that strip twice and
            // leave it empty.
            p.setUsingNonZeroWinding (true);
            return p;
        }
        case HeaderGlyph::remove:
        {
            juce::Path can;
            // Lid, handle, body and ribs are separate sub-paths, so a single stroke gives them all
            // the same thickness and no line connects them. The body stays open at the top, 3
            // pixels below the lid.
            can.startNewSubPath (c.x - 12.0f, c.y - 8.0f);
            can.lineTo (c.x + 12.0f, c.y - 8.0f);
            can.startNewSubPath (c.x - 4.0f, c.y - 8.0f);
            can.lineTo (c.x - 3.0f, c.y - 12.0f);
            can.lineTo (c.x + 3.0f, c.y - 12.0f);
            can.lineTo (c.x + 4.0f, c.y - 8.0f);
            can.startNewSubPath (c.x - 9.0f, c.y - 5.0f);
            can.lineTo (c.x - 7.5f, c.y + 12.0f);
            can.lineTo (c.x + 7.5f, c.y + 12.0f);
            can.lineTo (c.x + 9.0f, c.y - 5.0f);
            // The outer ribs lean inwards, from 3.6 to 3.2 pixels off centre, following the can as
            // it narrows towards its foot.
            for (int i = -1; i <= 1; ++i)
            {
                can.startNewSubPath (c.x + (float) i * 3.6f, c.y - 1.5f);
                can.lineTo (c.x + (float) i * 3.2f, c.y + 8.0f);
            }
            return stroked (can, 2.3f);
        }
        case HeaderGlyph::random:
        {
            // two dice, the back one tilted
            juce::Path dice;
            juce::Path back;
            // Built around the origin rather than c, so that the rotation below turns the die
            // about its own middle.
            back.addRoundedRectangle (-7.0f, -7.0f, 14.0f, 14.0f, 3.0f);
            juce::Path backPips;
            backPips.addEllipse (-4.2f, -4.2f, 3.2f, 3.2f);
            backPips.addEllipse (1.0f, 1.0f, 3.2f, 3.2f);
            // Rotation must come before the move; the other way round, the die would swing about
            // the image's corner. 0.45 radians is about 26 degrees, and the pips take the same
            // transform to stay on their face.
            const auto backPlace = juce::AffineTransform::rotation (0.45f).translated (c.x + 6.5f, c.y - 4.5f);
            dice = stroked (back, 2.0f);
            dice.applyTransform (backPlace);
            backPips.applyTransform (backPlace);
            dice.addPath (backPips);
            juce::Path front;
            front.addRoundedRectangle (c.x - 13.0f, c.y - 6.0f, 17.0f, 17.0f, 3.5f);
            dice.addPath (stroked (front, 2.2f));
            const float pip = 3.4f;
            // These are pip centres relative to c. The front die spans -13 to 4 across and -6 to
            // 11 down, so its middle is (-4.5, 2.5), and the other four pips lie 4.5 pixels from
            // that in both directions. Half a pip is subtracted because addEllipse() takes the top
            // left corner.
            for (auto [dx, dy] : { std::pair { -9.0f, -2.0f }, std::pair { -4.5f, 2.5f }, std::pair { 0.0f, 7.0f },
                                   std::pair { 0.0f, -2.0f }, std::pair { -9.0f, 7.0f } })
                dice.addEllipse (c.x + dx - pip * 0.5f, c.y + dy - pip * 0.5f, pip, pip);
            // The outlines of the two dice cross, and even-odd filling would leave a gap at each
            // crossing.
            dice.setUsingNonZeroWinding (true);
            return dice;
        }
        case HeaderGlyph::notifications:
        {
            juce::Path bell;
            bell.startNewSubPath (c.x - 8.0f, c.y + 5.0f);
            bell.lineTo (c.x - 6.5f, c.y - 2.0f);
            // The control points are 10 pixels above the centre, but the curve's top is only (2 *
            // 2 + 6 * 10) / 8 = 8 above it. The knob added below spans 11 to 8 and so sits on the
            // crown.
            bell.cubicTo (c.x - 6.0f, c.y - 10.0f, c.x + 6.0f, c.y - 10.0f, c.x + 6.5f, c.y - 2.0f);
            bell.lineTo (c.x + 8.0f, c.y + 5.0f);
            bell.closeSubPath();
            p = stroked (bell, 2.2f);
            p.addEllipse (c.x - 2.6f, c.y + 6.0f, 5.2f, 4.0f);
            p.addEllipse (c.x - 1.5f, c.y - 11.0f, 3.0f, 3.0f);
            p.setUsingNonZeroWinding (true);
            return p;
        }
        case HeaderGlyph::options:
        {
            juce::Path gear;
            constexpr int teeth = 8;
            // Each tooth takes four points, two on the outer radius and two on the inner, so the
            // 32 points are 11.25 degrees apart.
            for (int i = 0; i < teeth * 4; ++i)
            {
                const auto a = (float) i * juce::MathConstants<float>::twoPi / (teeth * 4);
                const auto r = (i % 4 == 0 || i % 4 == 1) ? 9.5f : 7.0f;
                // Turning back by half a step, 5.6 degrees, puts points 0 and 1 on either side of
                // angle zero, which centres the first tooth there.
                const auto pt = polar (c, r, a - juce::MathConstants<float>::twoPi / (teeth * 8));
                if (i == 0)
                    gear.startNewSubPath (pt);
                else
                    gear.lineTo (pt);
            }
            gear.closeSubPath();
            // Rounding comes before the hub is added, so it works on the teeth alone.
            gear = gear.createPathWithRoundedCorners (1.0f);
            gear.addEllipse (c.x - 3.2f, c.y - 3.2f, 6.4f, 6.4f);
            // Even-odd filling makes the hub a hole, since a point inside it is enclosed by both
            // the gear and the circle.
            gear.setUsingNonZeroWinding (false);
            return gear;
        }
        case HeaderGlyph::bypass:
        {
            juce::Path power;
            // JUCE measures these angles clockwise from the top, so starting at 0.7 and ending 0.7
            // short of a full turn leaves a gap of 1.4 radians, about 80 degrees, at the top. The
            // upright stroke stands in that gap.
            power.addCentredArc (c.x, c.y + 1.0f, 8.0f, 8.0f, 0.0f, 0.7f, juce::MathConstants<float>::twoPi - 0.7f, true);
            power.startNewSubPath (c.x, c.y - 10.0f);
            power.lineTo (c.x, c.y - 1.0f);
            return stroked (power, 2.6f);
        }
    }
    return p;
}

// The glyph is centred but not scaled, so another width or height changes only the margin around
// it. That margin also has to hold the halo.
juce::Image headerButton (HeaderGlyph kind, int width, int height, bool lit)
{
    auto image = newImage (width, height);
    juce::Graphics g (image);
    paintGlyph (g, headerGlyph (kind, { (float) width * 0.5f, (float) height * 0.5f }), lit);
    return image;
}

struct HeaderPair { HeaderGlyph glyph; int width, height; };
// One entry per two names in headerImageResources, in the same order; the constructor below relies
// on this and checks nothing.
constexpr HeaderPair headerPairs[] = {
    { HeaderGlyph::prev, 42, 24 },          { HeaderGlyph::next, 42, 24 },    { HeaderGlyph::save, 62, 50 },
    { HeaderGlyph::remove, 62, 50 },        { HeaderGlyph::random, 62, 50 },  { HeaderGlyph::notifications, 40, 40 },
    { HeaderGlyph::options, 40, 40 },       { HeaderGlyph::bypass, 40, 40 },
};

struct HeaderImages
{
    HeaderImages()
    {
        for (int i = 0; i < names::headerImageCount; ++i)
        {
            // Indices 6 and 7, for example, both give entry 3, the remove glyph, first lit and
            // then unlit.
            const auto pair = headerPairs[i / 2];
            const bool lit = i % 2 == 0; // each pair lists the pressed (on) image first
            // The lambda copies pair and lit, because both end with this pass of the loop while
            // the object holding the lambda stays.
            images.push_back (std::make_unique<PngArtwork> (names::headerImageResources[i],
                                                            [pair, lit] { return headerButton (pair.glyph, pair.width, pair.height, lit); }));
        }
    }
    // Held by pointer, so growth of the vector moves none of the images and each keeps the address
    // at which it was built.
    std::vector<std::unique_ptr<PngArtwork>> images;
};
// Building this object is what creates the sixteen header images; the struct alone creates none.
const HeaderImages headerImages;

//==============================================================================
// The impulse-response editor's enable toggle: a small lamp key.
juce::Image enableToggle (bool on)
{
    auto image = newImage (38, 38);
    juce::Graphics g (image);
    const juce::Rectangle<float> key (5.0f, 5.0f, 28.0f, 28.0f);
    juce::Path body;
    body.addRoundedRectangle (key, 5.0f);
    dropShadow (g, body, juce::Colours::black.withAlpha (0.9f), 3, { 0, 1 });
    g.setGradientFill (juce::ColourGradient (Colour (0xff4a4641), 0.0f, key.getY(), Colour (0xff1b1917), 0.0f, key.getBottom(), false));
    g.fillPath (body);
    g.setColour (Colour (0xff8a857d));
    g.drawRoundedRectangle (key.reduced (0.75f), 5.0f, 1.5f);
    // Leaves a square lamp of 14 pixels with a 7-pixel frame around it. The glow below uses the
    // same 7 as its radius, so the light spreads over the frame.
    const auto lamp = key.reduced (7.0f);
    if (on)
    {
        juce::Path light;
        light.addRoundedRectangle (lamp, 2.5f);
        dropShadow (g, light, colours::amberGlow, 7, {});
        // The radial gradient ends at a corner, the lamp's farthest point, so the darker amber is
        // reached only there.
        g.setGradientFill (juce::ColourGradient (Colour (0xffffd699), lamp.getCentreX(), lamp.getCentreY(),
                                                 Colour (0xffd67a30), lamp.getRight(), lamp.getBottom(), true));
        g.fillPath (light);
    }
    else
    {
        g.setColour (Colour (0xff0e0c0b));
        g.fillRoundedRectangle (lamp, 2.5f);
        g.setColour (Colour (0x30ffffff));
        g.drawRoundedRectangle (lamp.reduced (0.5f), 2.5f, 1.0f);
    }
    return image;
}

const PngArtwork irEnableOn (names::irEnableOnResource, [] { return enableToggle (true); });
const PngArtwork irEnableOff (names::irEnableOffResource, [] { return enableToggle (false); });

//==============================================================================
// Closed padlock: yellow body, dark grey shackle; bold enough to read at 13 px.
const PngArtwork padlock (names::padlockResource, []
{
    auto image = newImage (64, 64);
    juce::Graphics g (image);
    juce::Path shackle;
    shackle.startNewSubPath (18.0f, 32.0f);
    shackle.lineTo (18.0f, 20.0f);
    shackle.cubicTo (18.0f, 5.0f, 46.0f, 5.0f, 46.0f, 20.0f);
    shackle.lineTo (46.0f, 32.0f);
    // The square ends stop at y 32, behind the body, whose top edge is at 27 and which is painted
    // later.
    const auto bar = stroked (shackle, 9.0f, false);
    g.setColour (Colour (0xff1c1c1c));
    // The same line stroked 3 pixels wider goes underneath and leaves a dark edge of 1.5 pixels on
    // either side of the grey bar.
    g.fillPath (stroked (shackle, 12.0f, false));
    g.setGradientFill (juce::ColourGradient (Colour (0xff8e8e8e), 14.0f, 0.0f, Colour (0xff474747), 50.0f, 0.0f, false));
    g.fillPath (bar);

    const juce::Rectangle<float> body (8.0f, 27.0f, 48.0f, 33.0f);
    g.setColour (Colour (0xff3a2a00));
    g.fillRoundedRectangle (body, 7.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffffe066), 0.0f, body.getY(), Colour (0xffdc9a0e), 0.0f, body.getBottom(), false));
    // Drawn 2 pixels inside the dark body, so the remaining rim becomes its outline.
    g.fillRoundedRectangle (body.reduced (2.0f), 5.5f);
    g.setColour (Colour (0x80ffffff));
    g.drawLine (body.getX() + 8.0f, body.getY() + 4.0f, body.getRight() - 8.0f, body.getY() + 4.0f, 1.5f);
    juce::Path keyhole;
    keyhole.addEllipse (28.0f, 36.0f, 8.0f, 8.0f);
    // The triangle's tip is the circle's centre, (32, 40), so the slot widens out from inside the
    // round part.
    keyhole.addTriangle (32.0f, 40.0f, 28.5f, 53.0f, 35.5f, 53.0f);
    g.setColour (Colour (0xff3a2a00));
    g.fillPath (keyhole);
    return image;
});
} // namespace
} // namespace velmora::assets::art
