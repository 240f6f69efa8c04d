/*
 * Paints a top-down picture for each tank model that has its own image, plus one of the empty
 * cradle, entirely from code. A static object at the end walks the model table and hands each
 * picture's file name and a drawing callback to a PngArtwork. The callback looks up the model's
 * proportions, paints the floor, then lays the pan, transducers, springs, jacks and leads over it,
 * back to front. All variation comes from fixed seeds, and one random generator is passed down
 * through the drawing, so the order of its draws is part of the result.
 */
#include "ArtworkCommon.h"
#include "resources/ArtworkNames.h"

// The model pictures: each unit's spring tank seen from above, lying in the dark floor of
// its cabinet. A tank is a pressed-steel pan with a transducer at each end and its coil
// springs stretched between them; length, width, finish and spring count follow the model.
// The floor's top right stays plain, since the editor marks stereo models there.
namespace velmora::assets::art
{
namespace
{
using juce::Colour;
using juce::Path;
using Rect = juce::Rectangle<float>;
namespace names = velmora::artwork;

constexpr int pictureWidth = 750, pictureHeight = 340;
// The band's middle, shifted down 2, puts the tank's centre at y = 205. The widest pan, 232, then
// spans 89 to 321 and still fits the band.
constexpr float tankTop = 84.0f, tankBottom = 322.0f; // keeps clear of the stereo marks above

// The table below fills this by position, so the field order matters; trailing fields left out
// there keep the defaults given here.
struct TankSpec
{
    // Total for the unit: with two tanks, each gets half.
    int springs;
    // In pixels. The longest pan, 610, leaves 70 on each side of the 750 wide picture for the
    // leads.
    float length, width;
    Colour finish;
    bool coupled;      // each spring is two halves joined by a small bead
    // Only the value 2 is treated specially; other values draw a single pan.
    int tanks = 1;     // the stereo unit with two tanks side by side
    // Adds a second output jack to a single pan; the two-tank layout doesn't read it.
    bool stereoOut = false;
    // Scales coil radius, pitch and wire thickness together, so a heavier spring keeps its
    // proportions.
    float wireScale = 1.0f;
};

const Colour zinc (0xffa2a4a0), darkZinc (0xff8d908d), gold (0xffb59d5e), black (0xff2e2e2f), bronze (0xff8c6b47),
    olive (0xff5f6a58), gunmetal (0xff56595c), blueGrey (0xff56636e), oxblood (0xff5c3a32), charcoal (0xff46484a);

// By model index; models that share a picture (8, 12, 18) are never drawn themselves.
TankSpec specFor (int model)
{
    // Numbers without a case, the shared ones included, fall through to a plain two-spring zinc
    // tank.
    switch (model)
    {
        case 0: return { 6, 600, 232, charcoal, true, 1, false, 1.1f };
        case 1: return { 3, 430, 148, zinc, false };
        case 2: return { 2, 540, 126, gold, false };
        case 3: return { 2, 470, 118, black, false };
        case 4: return { 3, 560, 150, darkZinc, true };
        case 5: return { 1, 380, 84, black, false };
        case 6: return { 1, 420, 90, olive, false, 1, false, 1.15f };
        case 7: return { 1, 330, 82, zinc, false };
        case 9: return { 3, 470, 152, gold, false };
        case 10: return { 1, 290, 76, bronze, false, 1, false, 0.9f };
        case 11: return { 2, 510, 124, zinc, true };
        case 13: return { 3, 440, 150, Colour (0xff9a9c98), false };
        case 14: return { 3, 610, 142, black, false };
        case 15: return { 3, 580, 146, gunmetal, false };
        case 16: return { 2, 450, 120, blueGrey, false };
        case 17: return { 4, 540, 100, zinc, false, 2 };
        case 19: return { 2, 610, 120, black, true };
        case 20: return { 3, 500, 140, gold, false };
        case 21: return { 3, 500, 140, gold, false, 1, true };
        case 22: return { 2, 380, 108, oxblood, false };
        default: return { 2, 500, 120, zinc, false };
    }
}

void cabinetFloor (juce::Graphics& g, juce::Image& image, int seed)
{
    // A radial gradient centred at (375, 187) that reaches its dark colour at the top left corner,
    // about 419 pixels out.
    g.setGradientFill (juce::ColourGradient (Colour (0xff26231f), (float) pictureWidth * 0.5f, (float) pictureHeight * 0.55f,
                                             Colour (0xff0f0e0d), 0.0f, 0.0f, true));
    g.fillAll();
    // The grain is added to pixels already painted, so the fill has to come first and everything
    // that lies on the floor must be drawn afterwards.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            auto* p = data.getPixelPointer (x, y);
            // Halving the coordinates gives each 2 x 2 block one noise value, which makes the
            // grain coarser than single pixels.
            const auto n = (hashNoise (x / 2, y / 2, seed) - 0.5f) * 5.0f;
            // The same offset goes to all three colour bytes, so the grain changes brightness
            // rather than hue; the limit stops dark values from wrapping round in the byte.
            for (int c = 0; c < 3; ++c)
                p[c] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) p[c] + n));
        }
}

// A coil spring along x from x0 to x1 at height y, seen from above and a little from the side,
// so each turn shows as a slanted loop: back strands first, then the bright front strands.
void coilSpring (juce::Graphics& g, float x0, float x1, float y, float radius, float pitch, float wire, juce::Random& rng)
{
    Path back, front;
    // Loops lean sideways by this much, so the run of turns is inset by it at both ends.
    const auto slant = 0.42f * radius;
    // Whole turns only, with the pitch then stretched to fill the span. For a span of 400, radius
    // 8 and pitch 4, the slant is 3.36, the usable length 393.28, and 98 turns get a step of about
    // 4.01. The minimum of one avoids dividing by zero on a very short span.
    const int turns = juce::jmax (1, (int) ((x1 - x0 - 2.0f * slant) / pitch));
    const auto step = (x1 - x0 - 2.0f * slant) / (float) turns;
    const auto phase0 = rng.nextFloat() * 0.2f;
    constexpr int samples = 14;
    for (int turn = 0; turn < turns; ++turn)
        for (int half = 0; half < 2; ++half)
        {
            // The first half turn runs from the top edge to the bottom, bowing right; the second
            // returns to the top, bowing left. Each ends at the point where the next begins, so
            // the strands join although they sit in separate paths.
            auto& path = half == 0 ? front : back;
            for (int i = 0; i <= samples; ++i)
            {
                const auto t = ((float) half + (float) i / (float) samples) * juce::MathConstants<float>::pi + phase0;
                const auto along = x0 + slant + ((float) turn + t / juce::MathConstants<float>::twoPi) * step;
                const auto px = along + slant * std::sin (t);
                const auto py = y - radius * std::cos (t);
                if (i == 0)
                    path.startNewSubPath (px, py);
                else
                    path.lineTo (px, py);
            }
        }

    const juce::PathStrokeType thin (wire * 0.8f), full (wire);
    Path shadow;
    // A shadow is cast by a filled shape, so the strands are first turned into outlines of their
    // real thickness. Joining both sets casts one shadow instead of two that darken each other.
    full.createStrokedPath (shadow, front);
    Path shadowBack;
    thin.createStrokedPath (shadowBack, back);
    shadow.addPath (shadowBack);
    juce::DropShadow (Colour (0x90000000), 3, { 3, 6 }).drawForPath (g, shadow);

    g.setColour (Colour (0xff55524d));
    g.strokePath (back, thin);
    g.setColour (Colour (0xffaeaaa3));
    g.strokePath (front, full);
    g.setColour (Colour (0xcff6f3ec));
    g.strokePath (front, juce::PathStrokeType (wire * 0.4f), juce::AffineTransform::translation (-0.3f, -0.5f));
}

void hookWire (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
{
    Path wire;
    wire.startNewSubPath (from);
    wire.lineTo (to);
    g.setColour (Colour (0xff6e6a64));
    g.strokePath (wire, juce::PathStrokeType (1.6f));
    g.setColour (Colour (0xa0ffffff));
    g.strokePath (wire, juce::PathStrokeType (0.5f), juce::AffineTransform::translation (0.0f, -0.4f));
}

void screwHead (juce::Graphics& g, juce::Point<float> c, float r)
{
    g.setGradientFill (juce::ColourGradient (Colour (0xffc9c5be), c.x - r, c.y - r, Colour (0xff4a4742), c.x + r, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    g.setColour (Colour (0xff1b1917));
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 0.7f);
    g.drawLine (c.x - r * 0.65f, c.y, c.x + r * 0.65f, c.y, 1.0f);
}

// Transducer at one end: a steel bracket, a copper coil and one magnet arm per spring.
void transducer (juce::Graphics& g, Rect r, const std::vector<float>& springY, bool left)
{
    Path body;
    body.addRoundedRectangle (r, 3.0f);
    juce::DropShadow (Colour (0xb0000000), 5, { 2, 4 }).drawForPath (g, body);
    g.setGradientFill (juce::ColourGradient (Colour (0xff5d5a55), r.getX(), r.getY(), Colour (0xff24221f), r.getRight(), r.getBottom(), false));
    g.fillPath (body);
    g.setColour (Colour (0xff121110));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // Insets the winding by 22% of the width and 14% of the height on each side, which leaves
    // bracket showing at the ends for the screws.
    const auto coil = r.reduced (r.getWidth() * 0.22f, r.getHeight() * 0.14f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffd08a4a), coil.getX(), coil.getY(), Colour (0xff6e3a17), coil.getRight(), coil.getBottom(), false));
    g.fillRoundedRectangle (coil, 3.0f);
    g.setColour (Colour (0x60000000));
    for (auto yy = coil.getY() + 2.0f; yy < coil.getBottom() - 1.0f; yy += 2.2f)
        g.drawLine (coil.getX() + 1.0f, yy, coil.getRight() - 1.0f, yy, 0.6f);
    g.setColour (Colour (0x50ffffff));
    g.drawLine (coil.getX() + 2.0f, coil.getY() + 1.0f, coil.getX() + 2.0f, coil.getBottom() - 1.0f, 1.0f);

    screwHead (g, { r.getCentreX(), r.getY() + 5.5f }, 3.2f);
    screwHead (g, { r.getCentreX(), r.getBottom() - 5.5f }, 3.2f);

    for (auto y : springY)
    {
        const auto edge = left ? r.getRight() : r.getX();
        // The arm is 9 long on either side: 2 overlap the bracket and 7 reach towards the springs.
        const Rect arm (left ? edge - 2.0f : edge - 7.0f, y - 2.5f, 9.0f, 5.0f);
        g.setColour (Colour (0xff2a2826));
        g.fillRoundedRectangle (arm, 1.5f);
        g.setColour (Colour (0x60ffffff));
        g.drawLine (arm.getX() + 1.0f, arm.getY() + 0.8f, arm.getRight() - 1.0f, arm.getY() + 0.8f, 0.6f);
    }

}

void jack (juce::Graphics& g, juce::Point<float> c)
{
    Path ring;
    ring.addEllipse (c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f);
    juce::DropShadow (Colour (0xa0000000), 3, { 1, 2 }).drawForPath (g, ring);
    g.setGradientFill (juce::ColourGradient (Colour (0xffe6dcc0), c.x - 8.0f, c.y - 8.0f, Colour (0xff7d6f4e), c.x + 8.0f, c.y + 8.0f, false));
    g.fillPath (ring);
    g.setColour (Colour (0xff1a1714));
    g.fillEllipse (c.x - 4.5f, c.y - 4.5f, 9.0f, 9.0f);
    g.setColour (Colour (0xffc9bf9f));
    g.fillEllipse (c.x - 1.5f, c.y - 1.5f, 3.0f, 3.0f);
}

// A shielded lead from a jack, leaving the picture at the bottom edge.
void cable (juce::Graphics& g, juce::Point<float> from, juce::Point<float> bend, juce::Point<float> exit)
{
    Path lead;
    // The exit point given by drawTank lies 10 below the picture, so the lead's square-cut end is
    // out of sight.
    lead.startNewSubPath (from);
    lead.quadraticTo (bend, exit);
    Path outline;
    juce::PathStrokeType (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (outline, lead);
    juce::DropShadow (Colour (0xb0000000), 6, { 2, 5 }).drawForPath (g, outline);
    g.setColour (Colour (0xff141312));
    g.fillPath (outline);
    g.setColour (Colour (0x40ffffff));
    g.strokePath (lead, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (-1.2f, -2.0f));

    // the plug's metal barrel over the jack
    g.setGradientFill (juce::ColourGradient (Colour (0xffd9d3c4), from.x - 6.0f, from.y - 6.0f, Colour (0xff5f594c), from.x + 6.0f, from.y + 6.0f, false));
    // Painted after the lead to hide its blunt start. At radius 6.5 it covers the jack's hole and
    // pin but leaves a thin edge of the ring, so the jack must be drawn before its cable.
    g.fillEllipse (from.x - 6.5f, from.y - 6.5f, 13.0f, 13.0f);
    g.setColour (Colour (0xff24211d));
    g.drawEllipse (from.x - 6.5f, from.y - 6.5f, 13.0f, 13.0f, 1.0f);
}

// The spring count is passed separately because the one in the spec is for the whole unit; the
// seed only varies the brushing.
void drawTank (juce::Graphics& g, Rect pan, const TankSpec& spec, int springs, juce::Random& rng, bool inputCable, int outputs, int seed)
{
    Path outer;
    outer.addRoundedRectangle (pan, 10.0f);
    juce::DropShadow (Colour (0xe0000000), 16, { 3, 9 }).drawForPath (g, outer);

    // pressed pan with a rolled lip; the finish is lit from the upper left
    g.setGradientFill (juce::ColourGradient (spec.finish.brighter (0.35f), pan.getX(), pan.getY(), spec.finish.darker (0.45f), pan.getRight(), pan.getBottom(), false));
    g.fillPath (outer);
    {
        // fine brushing on the pan
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outer);
        for (auto y = pan.getY(); y < pan.getBottom(); y += 1.0f)
        {
            const auto n = hashNoise ((int) y, seed, 5) - 0.5f;
            g.setColour ((n > 0 ? juce::Colours::white : juce::Colours::black).withAlpha (std::abs (n) * 0.08f));
            g.fillRect (Rect (pan.getX(), y, pan.getWidth(), 1.0f));
        }
    }
    g.setColour (Colour (0x70ffffff));
    g.drawRoundedRectangle (pan.reduced (1.0f), 9.0f, 1.2f);
    g.setColour (Colour (0xff0c0b0a));
    g.drawRoundedRectangle (pan, 10.0f, 1.0f);

    // Leaves a lip 9 wide all round, which the mounting holes and jacks are centred on.
    const auto floor = pan.reduced (9.0f, 9.0f);
    Path channel;
    channel.addRoundedRectangle (floor, 6.0f);
    g.setGradientFill (juce::ColourGradient (spec.finish.darker (0.55f), floor.getX(), floor.getY(), spec.finish.darker (0.25f), floor.getX(), floor.getBottom(), false));
    g.fillPath (channel);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (channel);
        // An inner shadow: the shape is a frame around the recess, made hollow by the even-odd
        // rule, and the clip lets only the shadow it throws inwards show.
        Path rim;
        rim.addRectangle (floor.expanded (20.0f));
        rim.addRoundedRectangle (floor, 6.0f);
        rim.setUsingNonZeroWinding (false);
        juce::DropShadow (Colour (0xc0000000), 7, { 1, 3 }).drawForPath (g, rim);
    }
    g.setColour (spec.finish.brighter (0.6f).withAlpha (0.5f));
    g.drawRoundedRectangle (floor.translated (0.0f, 1.0f), 6.0f, 0.8f);

    // mounting holes in the corners of the lip, with rubber grommets
    for (auto c : { pan.getTopLeft(), pan.getTopRight(), pan.getBottomLeft(), pan.getBottomRight() })
    {
        // Moves each corner towards the middle; 4.5 is half the lip's width.
        const auto h = c + juce::Point<float> (c.x < pan.getCentreX() ? 14.0f : -14.0f, c.y < pan.getCentreY() ? 4.5f : -4.5f);
        g.setColour (Colour (0xff0d0c0b));
        g.fillEllipse (h.x - 4.0f, h.y - 3.0f, 8.0f, 6.0f);
        g.setColour (Colour (0x40ffffff));
        g.drawEllipse (h.x - 4.0f, h.y - 2.5f, 8.0f, 6.0f, 0.6f);
    }

    // A share of the pan's length within limits: a pan of 500 gives 42.5, while one of 290 would
    // give 24.65 and is raised to 34.
    const auto tw = juce::jlimit (34.0f, 52.0f, pan.getWidth() * 0.085f);
    const Rect leftT (floor.getX() + 6.0f, floor.getY() + 6.0f, tw, floor.getHeight() - 12.0f);
    const Rect rightT (floor.getRight() - 6.0f - tw, floor.getY() + 6.0f, tw, floor.getHeight() - 12.0f);

    std::vector<float> springY;
    // Equal lanes with a spring in the middle of each. A pan 148 wide has a floor of 130, so three
    // springs get lanes of about 35.3 and the second lies exactly on the centre line.
    const auto lane = (floor.getHeight() - 24.0f) / (float) springs;
    for (int i = 0; i < springs; ++i)
        springY.push_back (floor.getY() + 12.0f + lane * ((float) i + 0.5f));

    transducer (g, leftT, springY, true);
    transducer (g, rightT, springY, false);

    // The scale is applied after the limit, so a heavy spring can pass 8: a lane of 31.7 gives
    // 8.9, is cut to 8, and at scale 1.1 becomes 8.8.
    const auto radius = juce::jlimit (4.8f, 8.0f, lane * 0.28f) * spec.wireScale;
    for (int i = 0; i < springs; ++i)
    {
        const auto y = springY[(size_t) i];
        // Draws happen in a fixed order: pitch, radius, the joint if coupled, then the phase
        // inside coilSpring. Adding or moving one changes every spring drawn after it.
        const auto pitch = (3.9f + rng.nextFloat() * 0.7f) * spec.wireScale;
        const auto r = radius * (0.9f + rng.nextFloat() * 0.2f);
        const auto x0 = leftT.getRight() + 12.0f, x1 = rightT.getX() - 12.0f;
        // Starts 1 pixel inside the magnet arm's tip and runs 2 under the coil, so no gap shows at
        // either end.
        hookWire (g, { leftT.getRight() + 6.0f, y }, { x0 + 2.0f, y });
        hookWire (g, { x1 - 2.0f, y }, { rightT.getX() - 6.0f, y });
        if (spec.coupled)
        {
            // The joint wanders up to 15 either way. The halves stop 7 short of it, and the bead,
            // reaching 8 each way and painted last, covers their ends.
            const auto mid = (x0 + x1) * 0.5f + (rng.nextFloat() - 0.5f) * 30.0f;
            coilSpring (g, x0, mid - 7.0f, y, r, pitch, 1.5f * spec.wireScale, rng);
            coilSpring (g, mid + 7.0f, x1, y, r * 0.85f, pitch * 0.9f, 1.3f * spec.wireScale, rng);
            g.setGradientFill (juce::ColourGradient (Colour (0xffe2c98a), mid - 6.0f, y - 4.0f, Colour (0xff6d5527), mid + 6.0f, y + 4.0f, false));
            g.fillRoundedRectangle (mid - 8.0f, y - 3.5f, 16.0f, 7.0f, 3.0f);
        }
        else
            coilSpring (g, x0, x1, y, r, pitch, 1.5f * spec.wireScale, rng);
    }

    // input and output jacks on the end lips, their leads running off the bottom edge
    const juce::Point<float> inJack (pan.getX() + 4.5f, pan.getBottom() - 26.0f);
    jack (g, inJack);
    if (inputCable)
        cable (g, inJack, { inJack.x - 40.0f, inJack.y + 10.0f }, { inJack.x - 30.0f, (float) pictureHeight + 10.0f });
    for (int o = 0; o < outputs; ++o)
    {
        // Further outputs stack upwards in steps of 22, and their leads bend and exit further
        // right so that they fan out.
        const juce::Point<float> outJack (pan.getRight() - 4.5f, pan.getBottom() - 26.0f - (float) o * 22.0f);
        jack (g, outJack);
        cable (g, outJack, { outJack.x + 40.0f + (float) o * 14.0f, outJack.y + 12.0f }, { outJack.x + 28.0f + (float) o * 16.0f, (float) pictureHeight + 10.0f });
    }
}

juce::Image tankPicture (int model)
{
    auto image = newImage (pictureWidth, pictureHeight, false);
    juce::Graphics g (image);
    cabinetFloor (g, image, 100 + model);
    // Seeded by model, so a picture comes out the same on each run.
    juce::Random rng (0x5eed0000 + model);
    const auto spec = specFor (model);
    const auto cy = (tankTop + tankBottom) * 0.5f + 2.0f;
    if (spec.tanks == 2)
    {
        const auto gap = 16.0f;
        const auto springsEach = spec.springs / 2;
        for (int t = 0; t < 2; ++t)
        {
            // The gap is centred on the tank's middle line: two pans of width 100 lie at 97 to 197
            // and 213 to 313. The generator carries on from the first to the second, so their
            // springs differ.
            const Rect pan ((float) pictureWidth * 0.5f - spec.length * 0.5f, cy - spec.width - gap * 0.5f + (float) t * (spec.width + gap),
                            spec.length, spec.width);
            drawTank (g, pan, spec, springsEach, rng, true, 1, model * 2 + t);
        }
    }
    else
    {
        const Rect pan ((float) pictureWidth * 0.5f - spec.length * 0.5f, cy - spec.width * 0.5f, spec.length, spec.width);
        drawTank (g, pan, spec, spec.springs, rng, true, spec.stereoOut ? 2 : 1, model);
    }
    return image;
}

// The cradle with no tank in it: its rubber mounts and the dashed outline where one would sit.
juce::Image emptyBay()
{
    auto image = newImage (pictureWidth, pictureHeight, false);
    juce::Graphics g (image);
    // The models use 100 and up, so this floor has a seed of its own.
    cabinetFloor (g, image, 99);
    const Rect bay ((float) pictureWidth * 0.5f - 260.0f, 132.0f, 520.0f, 140.0f);
    Path outline;
    outline.addRoundedRectangle (bay, 10.0f);
    Path dashed;
    const float dashes[] = { 10.0f, 8.0f };
    // Yields the outline of the dashes, 10 on and 8 off, which is why it is filled and not
    // stroked.
    juce::PathStrokeType (2.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (Colour (0xff4a453f));
    g.fillPath (dashed);
    for (auto c : { bay.getTopLeft(), bay.getTopRight(), bay.getBottomLeft(), bay.getBottomRight() })
    {
        // The same inset as the holes in drawTank; the mounts are painted last and cover the
        // dashes they cross.
        const auto h = c + juce::Point<float> (c.x < bay.getCentreX() ? 14.0f : -14.0f, c.y < bay.getCentreY() ? 4.5f : -4.5f);
        Path grommet;
        grommet.addEllipse (h.x - 9.0f, h.y - 9.0f, 18.0f, 18.0f);
        juce::DropShadow (Colour (0xc0000000), 4, { 1, 3 }).drawForPath (g, grommet);
        g.setGradientFill (juce::ColourGradient (Colour (0xff3a3633), h.x - 9.0f, h.y - 9.0f, Colour (0xff0f0e0d), h.x + 9.0f, h.y + 9.0f, false));
        g.fillPath (grommet);
        g.setColour (Colour (0xff050505));
        g.fillEllipse (h.x - 3.5f, h.y - 3.5f, 7.0f, 7.0f);
    }
    return image;
}

struct TankPictures
{
    TankPictures()
    {
        for (int m = 0; m < names::modelCount; ++m)
        {
            const auto* resource = names::modelPictureResources[m];
            // A model owns a picture only if its table entry carries its own two-digit number,
            // such as tank_07.png for model 7. A name in another form is skipped silently, and
            // that model gets no picture here.
            if (fileNameOf (resource) != "tank_" + juce::String (m).paddedLeft ('0', 2) + ".png")
                continue; // shares an earlier model's picture
            // The model number is captured by value, as the loop variable doesn't outlive its
            // iteration.
            pictures.push_back (std::make_unique<PngArtwork> (resource, [m] { return tankPicture (m); }));
        }
        pictures.push_back (std::make_unique<PngArtwork> (names::guiImageResources[25], [] { return emptyBay(); }));
    }
    // Held by pointer so that each object keeps its address while the list grows.
    std::vector<std::unique_ptr<PngArtwork>> pictures;
};
// Exists for its constructor's effect and keeps the artwork objects alive until the program ends.
const TankPictures tankPictures;
} // namespace
} // namespace velmora::assets::art
