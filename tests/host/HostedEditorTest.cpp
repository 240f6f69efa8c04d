// The editor of the built VST3 in the framework's host, as a user sees it on screen.
#include "host/ModuleRun.h"
#include "gui/ToleratedXErrors.h"

#include "core/GlobalSettings.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
/** What the screen shows in an area: the plug-in draws into its own X window inside the
    host's, so only the screen itself holds the whole picture. */
juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    XSync (display, False);
    auto* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                         (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;
    if (x != nullptr)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int py = 0; py < area.getHeight(); ++py)
            for (int px = 0; px < area.getWidth(); ++px)
            {
                const auto p = XGetPixel (x, px, py);
                image.setPixelAt (px, py, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                        (juce::uint8) (p & 0xff)));
            }
        XDestroyImage (x);
    }
    XCloseDisplay (display);
    return image;
}

void storeWindowSize (double scale)
{
    kestrel::GlobalSettings settings;
    settings.loadProductSettings();
    settings.setProductDouble (kestrel::GlobalSettings::windowSizeKey, scale);
    ASSERT_TRUE (settings.saveProductSettings());
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

struct Scale
{
    double scale;
    int width, height;
    const char* name;
};
void PrintTo (const Scale& s, std::ostream* os) { *os << s.scale; }
class HostedEditor : public ::testing::TestWithParam<Scale>
{
};

TEST_P (HostedEditor, OpensAtTheStoredScaleWithItsArtwork)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    juce::Desktop::getInstance().getDisplays();
    installToleratedXErrorHandler();

    const auto& s = GetParam();
    storeWindowSize (s.scale);
    velmora::tools::PluginLoader loader;
    juce::PluginDescription description;
    juce::String error;
    auto plugin = loader.load (juce::File (VELMORA_VST3_MODULE), 48000.0, 256, description, error);
    ASSERT_NE (plugin, nullptr) << error;

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (10, 10);
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto at = [&] (const juce::Image& image, int x, int y)
    { return image.getPixelAt ((int) (x * s.scale), (int) (y * s.scale)); };

    // the artwork, not an empty frame: the meter's light face, the dark panels, many colours
    const auto looksPainted = [&] (const juce::Image& image)
    {
        if (! image.isValid() || at (image, 142, 110).getPerceivedBrightness() <= 0.6f
            || at (image, 500, 250).getPerceivedBrightness() >= 0.3f)
            return false;
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                colours.insert (image.getPixelAt (x, y).getARGB());
        return colours.size() > 1000u;
    };

    // the plug-in paints in its own time (a loaded machine can take a while, and a late
    // overlay can cover the first frame): wait for two painted grabs in a row
    juce::Image shot;
    int paintedInARow = 0;
    for (int tries = 0; tries < 100 && paintedInARow < 2; ++tries)
    {
        pump (200);
        shot = grabScreen (editor->getScreenBounds());
        paintedInARow = looksPainted (shot) ? paintedInARow + 1 : 0;
    }
    ASSERT_TRUE (shot.isValid());
    EXPECT_EQ (editor->getWidth(), s.width);
    EXPECT_EQ (editor->getHeight(), s.height);
    {
        const juce::File dir (VELMORA_SCREENSHOT_DIR);
        dir.createDirectory();
        const auto file = dir.getChildFile (juce::String ("editor-vst3-") + s.name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (png.writeImageToStream (shot, out));
    }
    EXPECT_EQ (paintedInARow, 2) << "the meter face, the spring picture's dark frame and the artwork's colours";

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    plugin.reset();
    pump (100);

    kestrel::GlobalSettings settings; // the other tests open their editors at the design size
    settings.loadProductSettings();
    settings.removeProductValue (kestrel::GlobalSettings::windowSizeKey);
    settings.saveProductSettings();
}

INSTANTIATE_TEST_SUITE_P (Table, HostedEditor,
    ::testing::Values (Scale { 0.5, 515, 250, "half" }, Scale { 1.0, 1030, 500, "design" },
                       Scale { 2.0, 2060, 1000, "double" }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
