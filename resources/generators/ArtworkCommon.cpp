/*
 * Turns paint and make callbacks into files on disk and supplies the drawing tools they share.
 * Constructing a PngArtwork or SvgArtwork only stores a writer in the registry under the output
 * file's name; painting and writing happen when that writer is called with a target. Writers
 * report failure by returning false and filling the error string. Filmstrips go through
 * parallelFor, which paints frames on several threads before one thread stacks them.
 */
#include "ArtworkCommon.h"

#include <atomic>
#include <thread>
#include <vector>

namespace velmora::assets::art
{
juce::String fileNameOf (const char* resource)
{
    // Only the last underscore turns into the dot, so earlier ones stay part of the name. A name
    // without an underscore comes out as a dot followed by the whole name.
    const juce::String name (resource);
    const auto dot = name.lastIndexOfChar ('_');
    return name.substring (0, dot) + "." + name.substring (dot + 1);
}

namespace
{
bool writeText (const juce::File& target, const juce::String& text, juce::String& error)
{
    // The two false flags select UTF-8 without a byte order mark, and the fixed line ending gives
    // the same bytes on every platform.
    if (! target.replaceWithText (text, false, false, "\n"))
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    return true;
}

bool writePng (const juce::File& target, const juce::Image& image, juce::String& error)
{
    if (! image.isValid())
    {
        error = "empty image";
        return false;
    }
    // FileOutputStream opens an existing file at its end, so without the delete a second run would
    // append a new PNG to the old one.
    target.deleteFile();
    juce::FileOutputStream out (target);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    return true;
}

// Returns null when the file cannot be read, which openSans takes as the sign to fall back.
juce::Typeface::Ptr loadTypeface (const char* path)
{
    juce::MemoryBlock data;
    if (! juce::File (path).loadFileAsData (data))
        return {};
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
} // namespace

PngArtwork::PngArtwork (const char* resource, std::function<juce::Image()> paint)
{
    // The callback is copied into the writer because the constructor's argument is gone by the
    // time the writer runs.
    registry()[fileNameOf (resource)] = [paint] (const juce::File& target, juce::String& error)
    { return writePng (target, paint(), error); };
}

SvgArtwork::SvgArtwork (const char* resource, std::function<juce::String()> make)
{
    registry()[fileNameOf (resource)] = [make] (const juce::File& target, juce::String& error)
    { return writeText (target, make(), error); };
}

juce::Image newImage (int width, int height, bool withAlpha)
{
    // The software image type keeps pixels in main memory, and the true flag clears them, so an
    // ARGB image starts fully transparent.
    return juce::Image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true, juce::SoftwareImageType());
}

void parallelFor (int count, const std::function<void (int)>& body)
{
    // hardware_concurrency may return 0 when the count is unknown; the lower limit still gives one
    // worker.
    const auto workers = (int) juce::jlimit (1u, 16u, std::thread::hardware_concurrency());
    std::atomic<int> next { 0 };
    std::vector<std::thread> threads;
    for (int w = 0; w < juce::jmin (workers, count); ++w)
        threads.emplace_back ([&]
        {
            // The atomic counter hands each index to exactly one thread, and a slow item does not
            // hold up the others. body must not throw, since an exception leaving a thread ends
            // the program.
            for (int i = next++; i < count; i = next++)
                body (i);
        });
    // The threads hold references to next, count and body, so they must all finish before this
    // function returns.
    for (auto& t : threads)
        t.join();
}

juce::Image renderFilmstrip (int frameWidth, int frameHeight, int frames,
                             const std::function<void (juce::Graphics&, int)>& paint)
{
    // Sized up front so that the vector never reallocates while the threads write, each to its own
    // slot.
    std::vector<juce::Image> rendered ((size_t) frames);
    parallelFor (frames, [&] (int k)
    {
        auto frame = newImage (frameWidth, frameHeight);
        {
            juce::Graphics g (frame);
            paint (g, k);
        }
        rendered[(size_t) k] = frame;
    });

    auto strip = newImage (frameWidth, frameHeight * frames);
    juce::Image::BitmapData dst (strip, juce::Image::BitmapData::writeOnly);
    for (int k = 0; k < frames; ++k)
    {
        const juce::Image::BitmapData src (rendered[(size_t) k], juce::Image::BitmapData::readOnly);
        // Frames and strip share one pixel format, so rows can be copied as bytes. With 132-pixel
        // frames, row 5 of frame 2 lands on strip row 2 * 132 + 5 = 269.
        for (int y = 0; y < frameHeight; ++y)
            std::memcpy (dst.getLinePointer (k * frameHeight + y), src.getLinePointer (y), (size_t) (frameWidth * src.pixelStride));
    }
    return strip;
}

juce::Font openSans (float height, bool bold)
{
    // Each face is read from disk once, on the first call, and kept for later calls.
    static const auto regular = loadTypeface ("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
    static const auto heavy = loadTypeface ("/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf");
    const auto& face = bold ? heavy : regular;
    if (face == nullptr)
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    return juce::Font (face).withHeight (height);
}

juce::Path textPath (const juce::String& text, const juce::Font& font, float x, float y)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, y);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

juce::Path centredTextPath (const juce::String& text, const juce::Font& font, float cx, float y)
{
    return textPath (text, font, cx - font.getStringWidthFloat (text) * 0.5f, y);
}

namespace
{
juce::String number (float v)
{
    // Rounds to hundredths, then drops zeros before the dot: 12.5 gives "12.50" and then "12.5",
    // while 100 gives "100.", then "100". The dot stops the trimming from eating the zeros of 100.
    auto s = juce::String (juce::roundToInt (v * 100.0f) / 100.0, 2, false);
    if (s.containsChar ('.'))
        s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return s == "-0" ? juce::String ("0") : s;
}
} // namespace

juce::String svgPathData (const juce::Path& path)
{
    juce::String d;
    auto point = [&d] (float x, float y) { d << number (x) << ' ' << number (y); };
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << 'M'; point (it.x1, it.y1); break;
            case juce::Path::Iterator::lineTo: d << 'L'; point (it.x1, it.y1); break;
            case juce::Path::Iterator::quadraticTo:
                // The control point comes first and the end point last, the order SVG expects too.
                d << 'Q'; point (it.x1, it.y1); d << ' '; point (it.x2, it.y2); break;
            case juce::Path::Iterator::cubicTo:
                d << 'C'; point (it.x1, it.y1); d << ' '; point (it.x2, it.y2); d << ' '; point (it.x3, it.y3); break;
            case juce::Path::Iterator::closePath: d << 'Z'; break;
            default: break;
        }
    }
    return d;
}

juce::String svgDocument (const juce::Path& path, float viewWidth, float viewHeight)
{
    const auto w = number (viewWidth), h = number (viewHeight);
    juce::String doc;
    // The fill rule follows the path's own winding setting, so holes in letters or rings stay open
    // as they do in JUCE.
    doc << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << w << ' ' << h
        << "\" width=\"" << w << "\" height=\"" << h << "\">\n"
        << "<path fill=\"#000000\" fill-rule=\"" << (path.isUsingNonZeroWinding() ? "nonzero" : "evenodd")
        << "\" d=\"" << svgPathData (path) << "\"/>\n</svg>\n";
    return doc;
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    // y grows downwards on screen, hence the minus: radius 10 at a quarter turn gives (10, 0) from
    // the centre.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void dropShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::DropShadow (colour, radius, offset).drawForPath (g, shape);
}

float hashNoise (int x, int y, int seed)
{
    // Unsigned arithmetic wraps by definition, so negative coordinates and large products are well
    // defined.
    auto h = (juce::uint32) x * 374761393u + (juce::uint32) y * 668265263u + (juce::uint32) seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // A float holds 24 bits exactly, so the largest result stays just below 1 instead of rounding
    // up to it.
    return (float) (h & 0xffffffu) / 16777216.0f;
}
} // namespace velmora::assets::art
