#pragma once

#include "AssetGenerator.h"

#include <juce_graphics/juce_graphics.h>
#include <functional>

// Shared tools of the artwork generators: registration by resource name, PNG and
// SVG output, filmstrips, the house palette and a few drawing helpers.
namespace velmora::assets::art
{
/** "tank_00_png" becomes "tank_00.png", the file the build embeds under that name. */
juce::String fileNameOf (const char* resource);

/** Registers a PNG drawn by paint(); the image keeps its pixel format (RGB or ARGB). */
struct PngArtwork
{
    PngArtwork (const char* resource, std::function<juce::Image()> paint);
};

/** Registers an SVG document made by make(). */
struct SvgArtwork
{
    SvgArtwork (const char* resource, std::function<juce::String()> make);
};

juce::Image newImage (int width, int height, bool withAlpha = true);

/** Runs body(i) for i in [0, count) on all cores; each i must touch only its own data. */
void parallelFor (int count, const std::function<void (int)>& body);

/** Stacks frames painted by paint(g, k) vertically, k = 0 … frames − 1; frames render in parallel,
    so paint() must not draw text (the font caches are not shared safely). */
juce::Image renderFilmstrip (int frameWidth, int frameHeight, int frames,
                             const std::function<void (juce::Graphics&, int)>& paint);

/** Open Sans from the system's fonts-open-sans, the typeface the editor embeds. */
juce::Font openSans (float height, bool bold = false);

/** Outline of a line of text, left end of its baseline at (x, y). */
juce::Path textPath (const juce::String& text, const juce::Font& font, float x, float y);
/** Outline of a line of text centred on (cx, baseline y). */
juce::Path centredTextPath (const juce::String& text, const juce::Font& font, float cx, float y);

/** SVG path data (absolute M, L, Q, C, Z) of a path. */
juce::String svgPathData (const juce::Path& path);
/** A one-path SVG document filled black on a view box of the given size. */
juce::String svgDocument (const juce::Path& path, float viewWidth, float viewHeight);

/** Rotary travel of every knob strip, radians clockwise from twelve o'clock. */
constexpr float rotaryStart = -2.35619449f; // -135 degrees
constexpr float rotaryEnd = 2.35619449f;
inline float pointerAngle (float position) { return rotaryStart + position * (rotaryEnd - rotaryStart); }

/** Point at an angle clockwise from twelve o'clock. */
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle);

/** Soft shadow of a path, drawn by blurring its shape. */
void dropShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius, juce::Point<int> offset);

/** Seeded hash in [0, 1): texture noise that depends only on its arguments. */
float hashNoise (int x, int y, int seed);

namespace colours
{
    const juce::Colour panel { 0xff2a2724 };      // warm charcoal enamel
    const juce::Colour panelDeep { 0xff1c1a18 };
    const juce::Colour header { 0xff151413 };
    const juce::Colour engraveDark { 0xff0b0a09 };
    const juce::Colour engraveLight { 0xff4b453e };
    const juce::Colour text { 0xffd2d2d2 };
    const juce::Colour legend { 0xff9a938a };     // printed scale marks
    const juce::Colour amber { 0xffba6b36 };      // the labels' accent
    const juce::Colour amberGlow { 0xffe8903f };
    const juce::Colour ivory { 0xffe9e2d3 };      // pointer lines
    const juce::Colour bakelite { 0xff1d1c1b };
    const juce::Colour aluminium { 0xffc4c1bb };
    const juce::Colour glyph { 0xffb9b4ac };      // button glyphs at rest
} // namespace colours
} // namespace velmora::assets::art
