// velmora-contact-sheet OUT.png [--from DIR]
// Renders every embedded image into one sheet so the artwork can be judged at a glance:
// filmstrips at frames 0, 64 and 128, buttons in both states, every model picture.
// Reads the resource table, or with --from the generator's output folder.
#include "resources/ArtworkNames.h"

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>

namespace
{
namespace art = velmora::artwork;

// Left empty, it selects the embedded resources. main sets it before rendering starts, and
// resourceData reads it on each lookup.
juce::File sourceDir;

// Turns the last underscore back into the dot of the extension and keeps the others:
// "knob_large_png" becomes "knob_large.png".
juce::String fileNameOf (const juce::String& resource)
{
    const auto dot = resource.lastIndexOfChar ('_');
    return resource.substring (0, dot) + "." + resource.substring (dot + 1);
}

// Gives an empty block when the file or resource does not exist. Nothing is reported here: the
// image or drawable made from it is then invalid, and its tile shows "missing".
juce::MemoryBlock resourceData (const juce::String& name)
{
    if (sourceDir != juce::File())
    {
        juce::MemoryBlock block;
        sourceDir.getChildFile (fileNameOf (name)).loadFileAsData (block);
        return block;
    }
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

juce::Image image (const juce::String& name)
{
    const auto data = resourceData (name);
    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

// Cuts frame k out of a strip whose frames are stacked from top to bottom; k must lie between 0
// and filmstripFrames - 1. With frames 40 pixels high, frame 64 starts at y = 2560. The result
// shares its pixels with the strip, so copy it before changing it.
juce::Image frame (const juce::Image& strip, int k)
{
    if (! strip.isValid())
        return {};
    const auto h = strip.getHeight() / art::filmstripFrames;
    return strip.getClippedImage ({ 0, k * h, strip.getWidth(), h });
}

struct Tile
{
    juce::String caption;
    // Runs long after the tile is built, so the function has to hold its picture itself.
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> paint;
    // Size of the picture area in sheet pixels; the caption and the backdrop's border come on top
    // of it.
    int width, height;
    juce::Colour backdrop;
};

const juce::Colour panel (0xff2a2724), topBox (0xff232323), menu (0xffd2d2d2);

Tile imageTile (const juce::String& caption, const juce::Image& img, float scale, juce::Colour backdrop = panel)
{
    // A missing image still gets a 40 x 20 tile, enough room for the red notice.
    const auto w = img.isValid() ? juce::roundToInt ((float) img.getWidth() * scale) : 40;
    const auto h = img.isValid() ? juce::roundToInt ((float) img.getHeight() * scale) : 20;
    // Capturing the image by value copies only a reference-counted handle, which keeps the pixels
    // alive until the sheet is painted.
    return { caption, [img] (juce::Graphics& g, juce::Rectangle<int> r)
             {
                 if (img.isValid())
                     g.drawImage (img, r.toFloat(), juce::RectanglePlacement::stretchToFit);
                 else
                 {
                     g.setColour (juce::Colours::red);
                     g.drawText ("missing", r, juce::Justification::centred);
                 }
             },
             w, h, backdrop };
}

Tile svgTile (const juce::String& caption, const juce::String& name, juce::Colour ink, juce::Colour backdrop)
{
    const auto data = resourceData (name);
    // std::function needs a copyable target, so the drawable is moved from its unique_ptr into a
    // shared_ptr that the lambda can capture.
    std::shared_ptr<juce::Drawable> drawable (juce::Drawable::createFromImageData (data.getData(), data.getSize()).release());
    // Recolours the black parts once, before any painting; parts in other colours stay as they
    // are.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, ink);
    return { caption, [drawable] (juce::Graphics& g, juce::Rectangle<int> r)
             {
                 // The margin of 6 on each side leaves a 60 x 60 area in the 72 x 72 tile.
                 if (drawable != nullptr)
                     drawable->drawWithin (g, r.toFloat().reduced (6.0f), juce::RectanglePlacement::centred, 1.0f);
                 else
                 {
                     g.setColour (juce::Colours::red);
                     g.drawText ("missing", r, juce::Justification::centred);
                 }
             },
             72, 72, backdrop };
}

// The marks that the shared resource holder adds to the stereo models' pictures.
juce::Image withStereoMarks (juce::Image picture, bool sum)
{
    if (! picture.isValid())
        return picture;
    // The parameter is a separate handle to the same pixels. Without this copy the marks would
    // also appear in the caller's image.
    picture = picture.createCopy();
    juce::Graphics g (picture);
    g.setColour (juce::Colour (0xffd3d3d3).withAlpha (0.8f));
    // The two 20-pixel circles span x = 564 to 584 and 550 to 570, so they overlap by 6 pixels.
    g.drawEllipse ({ 564.0f, 40.0f, 20.0f, 20.0f }, 2.5f);
    g.drawEllipse ({ 550.0f, 40.0f, 20.0f, 20.0f }, 2.5f);
    if (sum)
    {
        g.setFont (23.0f);
        g.drawText ("L+R", juce::Rectangle<int> (502, 29, 40, 40), juce::Justification::centred, false);
    }
    return picture;
}

// The images at the editor's layout positions, at its design size, with a few of its labels:
// enough to judge how the pieces sit together before the editor draws them.
juce::Image mockUp()
{
    // Later drawing covers earlier drawing, so the background goes first and controls follow. A
    // missing image simply leaves a gap here; the tile for that image elsewhere on the sheet
    // carries the notice.
    juce::Image view (juce::Image::RGB, 1030, 500, true);
    juce::Graphics g (view);
    const auto bg = image (art::guiImageResources[0]);
    if (bg.isValid())
        g.drawImage (bg, view.getBounds().toFloat());
    // Takes the top left corner in design units and draws at half the pixel size: a 132-pixel
    // image covers 66 units, the width of the label anchors used for the large knobs.
    auto place = [&] (const juce::Image& img, int x, int y)
    {
        if (img.isValid())
            g.drawImage (img, juce::Rectangle<float> ((float) x, (float) y, (float) img.getWidth() * 0.5f, (float) img.getHeight() * 0.5f));
    };
    // Centres the text below the anchor, in a box 20 units wider than it. For the 66 x 66 anchor
    // at (47, 269) the box starts at (37, 345) and is 86 wide.
    auto label = [&] (const juce::String& text, juce::Rectangle<int> anchor, float height, bool bold = false)
    {
        g.setColour (juce::Colour (0xffd2d2d2));
        g.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
        g.drawText (text, anchor.getX() - 10, anchor.getBottom() + 10, anchor.getWidth() + 20, 12, juce::Justification::centred, false);
    };
    // Each call loads and decodes the whole strip again before cutting out one frame.
    const auto strip = [&] (int index, int k) { return frame (image (art::guiImageResources[index]), k); };

    place (strip (1, 70), 47, 71);
    place (strip (7, 20), 45, 200);
    place (strip (6, 100), 139, 200);
    // Drawn to a fixed 3 x 18 rectangle instead of through place, so its pixel size does not
    // matter.
    if (const auto divider = image (art::guiImageResources[24]); divider.isValid())
        g.drawImage (divider, { 140.0f, 202.0f, 3.0f, 18.0f });
    const std::pair<const char*, juce::Point<int>> large[] = { { "INPUT", { 47, 269 } }, { "DRIVE", { 169, 269 } }, { "DRY", { 47, 385 } },
                                                               { "WET", { 169, 385 } }, { "PRE DELAY", { 280, 385 } }, { "STEREO WIDTH", { 387, 385 } },
                                                               { "EMPHASIS", { 494, 385 } }, { "COMPRESS", { 601, 385 } } };
    // Gives every large knob a different position: adding 37 and wrapping at 129 yields 10, 47,
    // 84, 121, 29, 66, 103 and 11. The wrap keeps the index between 0 and 128.
    int k = 10;
    for (const auto& [name, at] : large)
    {
        place (strip (3, k), at.x, at.y);
        label (name, { at.x, at.y, 66, 66 }, 14.0f);
        k = (k + 37) % 129;
    }
    place (strip (8, 40), 541, 289);
    // The button at 388 uses image 12 and the other three use image 13, so both appear in one row.
    for (auto x : { 315, 388, 462, 609 })
        place (image (art::guiImageResources[x == 388 ? 12 : 13]), x, 299);
    for (auto [x, y] : { std::pair { 712, 243 }, { 789, 243 }, { 857, 243 }, { 934, 243 } })
        place (strip (4, 64), x, y);
    for (auto [x, y] : { std::pair { 710, 332 }, { 821, 332 }, { 933, 332 } })
        place (strip (5, 64), x, y);
    // Only the middle button uses image 11; its neighbours use image 10.
    for (auto x : { 742, 828, 915 })
        place (image (art::guiImageResources[x == 828 ? 11 : 10]), x, 440);
    if (const auto picture = image (art::modelPictureResources[14]); picture.isValid())
        g.drawImage (picture, { 288.0f, 103.0f, 375.0f, 170.0f });
    place (image (art::guiImageResources[17]), 292, 76);
    place (image (art::guiImageResources[15]), 635, 76);
    g.setColour (juce::Colour (0xffd2d2d2));
    g.setFont (16.0f);
    g.drawText ("Twin - 3 Springs", 365, 75, 220, 25, juce::Justification::centred);
    for (auto [x, name] : { std::pair { 710, "BASS" }, { 821, "MID" }, { 933, "TREBLE" } })
    {
        g.setColour (juce::Colour (0xffc0c0c0));
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        // The box runs from 10 units left of x and is 74 wide, so the name is centred on x + 27.
        g.drawText (name, x - 10, 216, 74, 12, juce::Justification::centred, false);
    }

    for (auto box : { juce::Rectangle<float> (315, 12, 322, 29), juce::Rectangle<float> (893, 12, 92, 29) })
    {
        g.setColour (juce::Colour (0xff232323));
        // The fill and the outline below must use the same inset rectangle. For the 29-unit box at
        // y = 12 it runs from 13 to 39.
        g.fillRoundedRectangle (box.getX() + 1, box.getY() + 1, box.getWidth() - 2, box.getHeight() - 3, 3.0f);
        g.setColour (juce::Colour (0xff0a0a0b));
        g.drawRoundedRectangle (box.getX() + 1, box.getY() + 1, box.getWidth() - 2, box.getHeight() - 3, 3.0f, 1.0f);
    }
    // Each entry pairs an index into headerImageResources with the top left corner in design
    // units.
    const std::pair<int, juce::Point<int>> header[] = { { 1, { 317, 13 } }, { 3, { 317, 27 } }, { 5, { 541, 13 } }, { 7, { 573, 13 } },
                                                        { 9, { 605, 13 } }, { 11, { 898, 16 } }, { 13, { 928, 16 } }, { 14, { 958, 16 } } };
    for (const auto& [index, at] : header)
        place (image (art::headerImageResources[index]), at.x, at.y);
    g.setColour (juce::Colour (0xffd2d2d2));
    g.setFont (14.0f);
    g.drawText ("Init", 338, 13, 202, 25, juce::Justification::centred);
    const auto logo = resourceData (art::logoResource);
    if (auto drawable = juce::Drawable::createFromImageData (logo.getData(), logo.getSize()))
    {
        drawable->replaceColour (juce::Colours::black, juce::Colour (0xffd2d2d2));
        drawable->drawWithin (g, { 27.0f, 8.0f, 35.0f, 35.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    g.setFont (juce::Font (27.0f, juce::Font::bold));
    g.drawText ("VELMORA", 59, 2, 150, 50, juce::Justification::centredLeft);
    return view;
}

// Works in three passes: build the tiles, lay them out, paint them. Painting has to wait because
// the sheet's height is known only when the last group has been placed.
juce::Image renderSheet()
{
    // These must be complete before layout starts, since the placed entries point at their
    // elements and a later push_back could move them.
    std::vector<Tile> mockTiles, panelTiles, stripTiles, buttonTiles, headerTiles, pictureTiles, vectorTiles;
    mockTiles.push_back (imageTile ("the images at their layout positions (design size)", mockUp(), 1.0f));
    panelTiles.push_back (imageTile ("0 background (half size)", image (art::guiImageResources[0]), 0.5f));
    panelTiles.push_back (imageTile ("25 no model (half size)", image (art::guiImageResources[25]), 0.5f));

    const int strips[] = { 1, 3, 4, 5, 6, 7, 8, 9 };
    for (auto index : strips)
    {
        const auto strip = image (art::guiImageResources[index]);
        for (auto k : { 0, 64, 128 })
            stripTiles.push_back (imageTile (juce::String (index) + " frame " + juce::String (k), frame (strip, k), 1.0f));
        if (index == 1)
        {
            // The frame shares pixels with the strip and with the "frame 64" tile already queued,
            // which is painted later. Without createCopy, removing the colour would turn that tile
            // grey as well.
            auto grey = frame (strip, 64).createCopy();
            grey.desaturate();
            stripTiles.push_back (imageTile ("2 (desaturated) frame 64", grey, 1.0f));
        }
    }

    for (int index = 10; index <= 24; ++index)
        buttonTiles.push_back (imageTile (juce::String (index), image (art::guiImageResources[index]), 1.0f));
    buttonTiles.push_back (imageTile ("padlock", image (art::padlockResource), 1.0f));
    // The scale brings an image 64 pixels wide down to 13.
    buttonTiles.push_back (imageTile ("padlock 13 px", image (art::padlockResource), 13.0f / 64.0f));
    buttonTiles.push_back (imageTile ("IR enable on", image (art::irEnableOnResource), 1.0f, juce::Colour (0xff131414)));
    buttonTiles.push_back (imageTile ("IR enable off", image (art::irEnableOffResource), 1.0f, juce::Colour (0xff131414)));

    for (int i = 0; i < art::headerImageCount; ++i)
        headerTiles.push_back (imageTile (juce::String (art::headerImageResources[i]).upToLastOccurrenceOf ("_", false, false),
                                          image (art::headerImageResources[i]), 1.0f, topBox));

    for (int m = 0; m < art::modelCount; ++m)
    {
        auto picture = image (art::modelPictureResources[m]);
        // Models 8, 17 and 18 get the two circles, and only model 18 gets the "L+R" text.
        if (m == 8 || m == 17 || m == 18)
            picture = withStereoMarks (picture, m == 18);
        pictureTiles.push_back (imageTile ("model " + juce::String (m), picture, 0.5f));
    }

    vectorTiles.push_back (svgTile ("logo", art::logoResource, juce::Colour (0xffd2d2d2), juce::Colour (0xff151413)));
    vectorTiles.push_back (svgTile ("logo (menu)", art::logoResource, juce::Colour (0xff202020), menu));
    // The caption is what lies between the first and the last underscore: "icon_mail_png" gives
    // "mail".
    for (int i = 0; i < art::serviceIconCount; ++i)
        vectorTiles.push_back (svgTile (juce::String (art::serviceIconResources[i]).fromFirstOccurrenceOf ("_", false, false)
                                            .upToLastOccurrenceOf ("_", false, false),
                                        art::serviceIconResources[i], juce::Colour (0xff202020), menu));

    // The order here is the order on the sheet from top to bottom. The entries point at the
    // vectors above, so no tiles are copied.
    const std::vector<std::pair<juce::String, std::vector<Tile>*>> groups {
        { "Mock-up", &mockTiles }, { "Panel", &panelTiles }, { "Filmstrips (frames 0, 64, 128; pixel size)", &stripTiles },
        { "Switches, buttons, divider, padlock, IR toggle", &buttonTiles }, { "Header buttons (pressed, normal)", &headerTiles },
        { "Model pictures (half size)", &pictureTiles }, { "Logo and service icons", &vectorTiles },
    };

    constexpr int sheetWidth = 1600, gap = 14, captionHeight = 16, titleHeight = 30;
    // The pointer refers into one of the tile vectors and is valid only while that vector is left
    // unchanged.
    struct Placed { const Tile* tile; juce::Rectangle<int> bounds; };
    std::vector<Placed> placed;
    std::vector<std::pair<juce::String, int>> titleRows;
    int y = gap;
    for (const auto& [title, tiles] : groups)
    {
        titleRows.emplace_back (title, y);
        y += titleHeight;
        int x = gap, rowHeight = 0;
        for (const auto& tile : *tiles)
        {
            // Starts a new row when the tile would cross the right margin. The test x > gap lets a
            // tile wider than the usable 1572 pixels stay at the start of its row; without it such
            // a tile would first leave an empty row above itself.
            if (x + tile.width > sheetWidth - gap && x > gap)
            {
                x = gap;
                y += rowHeight + gap;
                rowHeight = 0;
            }
            placed.push_back ({ &tile, { x, y, tile.width, tile.height } });
            // A narrow tile still takes 90 pixels so that its caption has room: one 40 pixels wide
            // moves x on by 104.
            x += juce::jmax (tile.width, 90) + gap;
            // The tallest tile decides the row: one of 72 pixels gives 88 with its caption, and
            // the next row starts 102 below.
            rowHeight = juce::jmax (rowHeight, tile.height + captionHeight);
        }
        y += rowHeight + gap * 2;
    }

    // After the last group, y already includes the bottom margin, so it serves as the sheet's
    // height.
    juce::Image sheet (juce::Image::RGB, sheetWidth, y, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff0e0e0e));
    g.setFont (18.0f);
    for (const auto& [title, ty] : titleRows)
    {
        g.setColour (juce::Colour (0xffd2d2d2));
        g.drawText (title, gap, ty, sheetWidth, titleHeight - 6, juce::Justification::bottomLeft);
    }
    g.setFont (12.0f);
    for (const auto& p : placed)
    {
        g.setColour (p.tile->backdrop);
        // The backdrop reaches 4 pixels beyond the picture on each side. With a gap of 14 this
        // leaves at least 6 pixels between neighbours.
        g.fillRect (p.bounds.expanded (4));
        p.tile->paint (g, p.bounds);
        g.setColour (juce::Colour (0xff9a938a));
        // The text starts 4 pixels below the picture and is 12 high, which uses up captionHeight
        // exactly.
        g.drawText (p.tile->caption, p.bounds.getX() - 4, p.bounds.getBottom() + 4, juce::jmax (p.bounds.getWidth(), 90) + 8, 12,
                    juce::Justification::topLeft);
    }
    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that JUCE is set up before any image or font is used and shut down after
    // the locals below are gone.
    juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc < 2)
    {
        std::cerr << "usage: velmora-contact-sheet OUT.png [--from DIR]" << std::endl;
        return 1;
    }
    // The option counts only as the second argument with a folder after it; otherwise the embedded
    // images are used.
    if (argc >= 4 && juce::String (argv[2]) == "--from")
        sourceDir = juce::File (argv[3]);

    const juce::File out (argv[1]);
    out.getParentDirectory().createDirectory();
    // FileOutputStream continues at the end of an existing file, so an old sheet has to go first
    // or the new PNG would follow its bytes.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    // The sheet is rendered only if the stream opened, since the second operand is then evaluated.
    if (! stream.openedOk() || ! png.writeImageToStream (renderSheet(), stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << std::endl;
        return 1;
    }
    std::cout << out.getFullPathName() << std::endl;
    return 0;
}
