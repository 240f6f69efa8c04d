/*
 * Holds the spring-model and drive tables and the decoded artwork behind one shared object. The
 * constructor joins the static rows with the embedded resources, then decodes the pictures those
 * tables point to. A later brightness or contrast change decodes everything again, adjusts the GUI
 * images and swaps the results in under the message-manager lock, on the caller's thread or on the
 * object's own. requestLock guards the handshake that folds changes made during a pass into one
 * further pass, and callbackLock guards the function called at the end.
 */
#include "core/SharedData.h"

#include "resources/ArtworkNames.h"
#include "resources/SoundNames.h"

#include <BinaryData.h>
#include <juce_events/juce_events.h>
#include <thread>

namespace
{
// One line of modelRows. A row's position is the model's index everywhere: it also picks the
// impulse response, noise and picture names in the resource arrays, so a row can't be moved or
// inserted without the same change there and in the stereo picture numbers in loadImages().
struct ModelRow
{
    // The rows are filled in member order. Most of the numbers are floats, so two swapped members
    // would still compile and silently exchange their values.
    const char* name;
    // Used only for the label in buildTables(); the description states the count in its own words.
    int springs;
    float emphasisFrequency, wetGain;
    double displayGain;
    float shortLength, shortFadeOut, shortFadeOutCurve;
    const char* description;
};

// clang-format off
const ModelRow modelRows[] = {
    { "GBS (mono)", 6, 2200, 1.0f, 12, 0.0981274f, 0.581992f, 0.515122f,
      "A large studio spring reverb from Britain in a heavy rack case: dense, long and smooth, with a soft bloom in the lows and no twang.\n\n1970s\n\n6 springs, 112 cm (44 in)" },
    { "RE-201 (dark)", 3, 1700, 0.95f, 9, 0.317002f, 0.536929f, 0.515122f,
      "The spring section of a Japanese tape-echo unit, recorded through its own preamp. Warm, splashy and a little lo-fi, made to sit behind the repeats of the tape.\n\nReleased in 1974\n\n3 springs, 23.5 cm (9.25 in)" },
    { "SR-202W", 2, 2200, 0.98f, 8, 0.123877f, 0.739711f, 0.547310f,
      "A compact stand-alone spring unit for the stage and the small studio, with two long springs and a wide-range recovery amplifier. It gives a bright, open reverb with clear chirps on transients and a long, even tail.\n\nLate 1970s\n\n2 springs, 42.5 cm (16.75 in)" },
    { "HR-12", 2, 1700, 1.3f, 15, 0.168940f, 0.710742f, 0.527997f,
      "A rack reverb with two springs of different lengths and a simple three-band tone control, found in many home studios. Clean and wide with a slightly metallic ring.\n\n1980s\n\n2 springs, 42.5 cm (16.75 in)" },
    { "A-199", 3, 2300, 1.0f, 15.5, 0.106219f, 0.659242f, 0.500269f,
      "A long three-spring tank in a rack unit, deep and dark.\n\n3 springs" },
    { "REV-25", 1, 2150, 1.0f, 7, 0.249409f, 0.543367f, 0.527997f,
      "A single-spring unit for organ and guitar: short, boingy and bright.\n\n1960s\n\n1 spring, 23.5 cm (9.25 in)" },
    { "RA-844", 1, 2400, 1.0f, 7, 0.288034f, 0.836273f, 0.663185f,
      "A valve-driven reverb from a broadcast console, one long heavy spring with a transformer-coupled driver. Rounded highs, a lush and slightly wobbly decay.\n\n1960s\n\n1 spring, 42.5 cm (16.75 in)" },
    { "Audition", 1, 2000, 1.0f, 7, 0.329125f, 0.633492f, 0.490487f,
      "A small single-spring reverb from a portable audition amplifier: thin, quick and springy.\n\n1960s\n\n1 spring, 16 cm (6.3 in)" },
    { "GBS (stereo)", 6, 2200, 1.5f, 12, 0.0981274f, 0.581992f, 0.515122f,
      "A large studio spring reverb from Britain in a heavy rack case: dense, long and smooth, with a soft bloom in the lows and no twang.\n\n1970s\n\n6 springs, 112 cm (44 in)" },
    { "RV-1", 3, 2100, 1.0f, 12, 0.289877f, 0.536929f, 0.515122f,
      "A budget three-spring reverb pedal of the eighties: bright, clanky and fun.\n\n1980s\n\n3 springs, 23.5 cm (9.25 in)" },
    { "Echo Box", 1, 1800, 1.0f, 7, 0.329125f, 0.633492f, 0.490487f,
      "A tiny echo box with a short spring line for home organs and radios, recorded at low fidelity. Short, narrow and dark, with a hint of rattle.\n\n1950s\n\n1 spring, 11 cm (4.3 in)" },
    { "HVS-1", 2, 2000, 1.0f, 7, 0.329125f, 0.633492f, 0.490487f,
      "A high-voltage studio unit with two long springs in a floating tank. Smooth and full, with a slow, even decay.\n\n1970s\n\n2 springs, 42.5 cm (16.75 in)" },
    { "RE-201 (bright)", 3, 1700, 1.15f, 5, 0.317002f, 0.536929f, 0.515122f,
      "The spring section of a Japanese tape-echo unit, recorded through its own preamp.\nWarm, splashy and a little lo-fi, made to sit behind the repeats of the tape.\n\nReleased in 1974\n\n3 springs, 23.5 cm (9.25 in)" },
    { "RE-200", 3, 1700, 1.15f, 6, 0.317002f, 0.536929f, 0.515122f,
      "The earlier tape echo of the same family, with its three-spring tank driven by a simpler preamp. Softer and rounder.\n\nReleased in 1973\n\n3 springs, 23.5 cm (9.25 in)" },
    { "Twin", 3, 1700, 1.19f, 6.5, 0.317002f, 0.536929f, 0.515122f,
      "The tank of a twin-speaker combo: wet and surfy.\n\n1960s" },
    { "Meza", 3, 1700, 1.15f, 6.5, 0.317002f, 0.536929f, 0.515122f,
      "The tank of a modern high-gain amplifier: tight.\n\n1990s" },
    { "Spacexpander", 2, 2000, 0.9f, 4.5, 0.317002f, 0.536929f, 0.515122f,
      "A studio spring unit sold as a space expander, with two long springs and a wide, shimmering sound.\n\n1970s\n\n2 springs, 42.5 cm (16.75 in)" },
    { "GR-1 (stereo mod)", 4, 1900, 0.9f, 4.5, 0.317002f, 0.536929f, 0.515122f,
      "A stereo spring reverb with two tanks of two springs each. Each channel is fed into its own tank, independently. Wide and lively.\n\n1980s\n\n4 springs in 2 tanks, 42.5 cm (16.75 in)" },
    { "GR-1 (stereo sum)", 4, 1900, 0.9f, 4.5, 0.317002f, 0.536929f, 0.515122f,
      "A stereo spring reverb with two tanks of two springs each. Both channels are summed and fed into the two tanks, one of them with its phase inverted. Wide and lively.\n\n1980s\n\n4 springs in 2 tanks, 42.5 cm (16.75 in)" },
    { "SuperReverb 76", 2, 1900, 0.9f, 2.5, 0.317002f, 0.536929f, 0.515122f,
      "The reverb of a large four-speaker combo amplifier: deep and wet.\n\nMid 1970s\n\n2 springs, 42.5 cm (16.75 in)" },
    { "Springray (mono)", 3, 2200, 0.85f, 1.5, 0.317002f, 0.536929f, 0.515122f,
      "A modern three-spring tank, clean and even.\n\n3 springs" },
    { "Springray (Stereo)", 3, 2200, 0.85f, 1.5, 0.317002f, 0.536929f, 0.515122f,
      "A modern three-spring tank, clean and even.\n\n3 springs" },
    { "Synthi", 2, 1700, 0.9f, 1.5, 0.317002f, 0.536929f, 0.515122f,
      "The spring reverb of a compact analogue synthesizer: short, metallic, chirpy.\n\n2 springs" },
};

// Row 23 serves "off" (every index at or above the model count).
const kestrel::DriveSettings driveRows[] = {
    { 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },     //  0
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },   //  1
    { 0, 1, 0.47f, 0.19f, 0.49f, 1.0f, true },   //  2
    { 0, 2, 0.5f, 0.61f, 0.84f, 0.92f, true },   //  3
    { 2, 2, 0.61f, 0.5f, 0.73f, 1.0f, false },   //  4
    { 2, 99, 0.83f, 0.27f, 0.0f, 1.0f, false },  //  5
    { 0, 5, 0.25f, 0.59f, 0.93f, 1.0f, true },   //  6
    { 4, 0, 0.35f, 0.05f, 0.54f, 1.0f, false },  //  7
    { 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },     //  8
    { 2, 99, 0.83f, 0.27f, 0.0f, 1.0f, false },  //  9
    { 4, 0, 0.37f, 0.05f, 0.54f, 1.0f, false },  // 10
    { 2, 2, 0.61f, 0.5f, 0.73f, 1.0f, false },   // 11
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },   // 12
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },   // 13
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },   // 14
    { 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },   // 15
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },    // 16
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },    // 17
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },    // 18
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },    // 19
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },    // 20
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },    // 21
    { 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },    // 22
    { 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },     // 23
};
// clang-format on

struct Resource
{
    // Points into the data built into the binary, so nobody frees it and copies of the pointer
    // stay good after this struct is gone.
    const void* data = nullptr;
    juce::uint64 size = 0;
};

/** An embedded resource by name; null and 0 when this build has none by that name. */
Resource embedded (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? Resource { data, (juce::uint64) size } : Resource {};
}

// Gives a null image, not an error, for a missing resource or bytes that no image format
// recognises; users of the result have to test isValid().
juce::Image decodePng (const void* data, juce::uint64 size)
{
    if (data == nullptr || size <= 4)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// The typeface is created on the first call and kept. Without the embedded font the mark is still
// drawn at the same height, 23, in the default font.
juce::Font stereoMarkFont()
{
    // the look-and-feel's regular typeface, so the mark does not depend on system fonts
    static const auto typeface = []
    {
        const auto ttf = embedded ("OpenSansRegular_ttf");
        return ttf.data != nullptr ? juce::Typeface::createSystemTypefaceFor (ttf.data, (size_t) ttf.size) : juce::Typeface::Ptr();
    }();
    return typeface != nullptr ? juce::Font (typeface).withHeight (23.0f) : juce::Font (23.0f);
}
} // namespace

SharedData::SharedData() : juce::Thread ("VelmoraGraphicUpdate")
{
    // Must come before loadImages(), which takes the picture pointers and modelCount from the
    // tables.
    buildTables();
    auto set = loadImages();
    // No message lock is needed here, unlike in renderPass(): nobody else can hold the object
    // before the constructor ends.
    for (int i = 0; i < guiImageCount; ++i)
        guiImages[i] = set.gui[i];
    for (int i = 0; i < pictureCount; ++i)
        modelPictures[i] = set.pictures[i];
}

SharedData::~SharedData()
{
    // A pass waits for the message-manager lock only through a lock that this signal
    // aborts, so the wait below ends even on the message thread.
    signalThreadShouldExit();
    // -1 waits without a limit, so the thread is never killed while it still uses the members. The
    // decoding loop looks at the signal before each image and gives up after the one in hand.
    stopThread (-1);
}

// Gives all callers the same object for as long as at least one of them keeps the pointer. Only a
// weak reference stays here, so the images are freed with the last holder and the next call builds
// them afresh.
std::shared_ptr<SharedData> SharedData::getSharedData()
{
    static juce::SpinLock lock;
    static std::weak_ptr<SharedData> current;
    // Held through the construction too, so two callers arriving together can't each build an
    // instance; the second waits and then finds the first one's.
    const juce::SpinLock::ScopedLockType held (lock);
    if (auto live = current.lock())
        return live;
    auto made = std::make_shared<SharedData>();
    current = made;
    return made;
}

void SharedData::buildTables()
{
    models.clearQuick();
    driveSettings.clearQuick();
    for (int i = 0; i < (int) std::size (modelRows); ++i)
    {
        const auto& row = modelRows[i];
        SpringModel m;
        m.name = row.name;
        // A row with 1 gives "1 Spring", one with 6 gives "6 Springs".
        m.springCountLabel = juce::String (row.springs) + (row.springs == 1 ? " Spring" : " Springs");
        m.description = row.description;
        m.emphasisFrequency = row.emphasisFrequency;
        m.wetGain = row.wetGain;
        // A name this build lacks leaves null and 0 in the model, which is still added so that the
        // indexes after it don't shift.
        const auto ir = embedded (velmora::sounds::impulseResponseResources[i]);
        m.impulseResponseData = ir.data;
        m.impulseResponseSize = ir.size;
        const auto noise = embedded (velmora::sounds::noiseResources[i]);
        m.noiseData = noise.data;
        m.noiseSize = noise.size;
        const auto picture = embedded (velmora::artwork::modelPictureResources[i]);
        m.pictureData = picture.data;
        m.pictureSize = picture.size;
        m.displayGain = row.displayGain;
        m.shortLength = row.shortLength;
        m.shortFadeOut = row.shortFadeOut;
        m.shortFadeOutCurve = row.shortFadeOutCurve;
        models.add (m);
    }
    // One row more than there are models: 24 against 23, the last one being the "off" row.
    for (const auto& row : driveRows)
        driveSettings.add (row);
    modelCount = models.size();
}

// Returns a copy. A negative index, or one from modelCount up, gives a default model, so "off"
// needs no check by the caller.
SpringModel SharedData::getSpringModel (int index) const
{
    return juce::isPositiveAndBelow (index, modelCount) ? models.getReference (index) : SpringModel {};
}

// Works on a local set and leaves the members alone, so it can run while the current images are in
// use. After a stop signal the set comes back incomplete, and the caller must not install it.
SharedData::ImageSet SharedData::loadImages() const
{
    // Decoding is most of the work (some 30 Mpx): the PNGs decode side by side.
    struct Job
    {
        // Points into the local set, which therefore has to stay in place until the helpers are
        // joined.
        juce::Image* target;
        const void* data;
        juce::uint64 size;
    };
    ImageSet set;
    std::vector<Job> jobs;
    for (int i = 0; i < guiImageCount; ++i)
    {
        // Slot 2 isn't decoded: it is made from slot 1 further down.
        if (i == 2)
            continue;
        const auto png = embedded (velmora::artwork::guiImageResources[i]);
        jobs.push_back ({ &set.gui[i], png.data, png.size });
    }
    // Bounded by both counts; picture slots without a model stay null images.
    for (int i = 0; i < pictureCount && i < modelCount; ++i)
        jobs.push_back ({ &set.pictures[i], models.getReference (i).pictureData, models.getReference (i).pictureSize });

    // Each increment hands an index to exactly one thread, so no two write the same image and the
    // job list, complete by now, needs no lock.
    std::atomic<size_t> next { 0 };
    auto decodeSome = [&]
    {
        for (auto j = next++; j < jobs.size() && ! threadShouldExit(); j = next++)
            *jobs[j].target = decodePng (jobs[j].data, jobs[j].size);
    };
    std::vector<std::thread> helpers;
    // hardware_concurrency() may report 0, which gives -1 and is raised to no helpers. 2 cores
    // give 1 helper, 8 give 7, cut to 3.
    const auto extra = juce::jlimit (0, 3, (int) std::thread::hardware_concurrency() - 1);
    for (int i = 0; i < extra; ++i)
        helpers.emplace_back (decodeSome);
    // The calling thread takes jobs as well, so the work gets done even with no helper.
    decodeSome();
    // The helpers hold references to jobs, next and set, so they must end before any of these goes
    // out of scope.
    for (auto& h : helpers)
        h.join();
    if (threadShouldExit())
        return set;

    // the bypass meter: the same strip, grey
    set.gui[2] = set.gui[1].createCopy();
    // Images share pixels when simply assigned; without createCopy() above, this would turn slot 1
    // grey as well.
    set.gui[2].desaturate();

    // Indexes into modelRows: "GBS (stereo)" and the two "GR-1" rows. Their pictures get a stereo
    // mark of two interlocking rings.
    for (const auto stereo : { 8, 17, 18 })
    {
        auto& picture = set.pictures[stereo];
        // A picture that is missing or didn't decode can't be drawn on.
        if (! picture.isValid())
            continue;
        picture = picture.createCopy(); // 17 and 18 share their data
        juce::Graphics g (picture);
        g.setColour (juce::Colour (0xffd3d3d3).withAlpha (0.8f));
        // Positions are in picture pixels. The rings span 564 to 584 and 550 to 570, so they
        // overlap by 6.
        g.drawEllipse ({ 564.0f, 40.0f, 20.0f, 20.0f }, 2.5f);
        g.drawEllipse ({ 550.0f, 40.0f, 20.0f, 20.0f }, 2.5f);
        // Model 18 feeds both channels summed into its tanks; the text tells it from 17. Its box
        // ends at 542, just left of the rings.
        if (stereo == 18)
        {
            g.setFont (stereoMarkFont());
            g.drawText ("L+R", juce::Rectangle<int> (502, 29, 40, 40), juce::Justification::centred, false);
        }
    }
    return set;
}

// The slope of the contrast curve around mid grey: c = 0 gives exactly 1, c = 1 about 2.27, c = -1
// about 0.44. c has to stay below 2.59, where the divisor reaches zero.
double SharedData::contrastFactor (float c)
{
    return (100.0 * c + 255.0) * 259.0 / ((259.0 - 100.0 * c) * 255.0);
}

// Returns a changed copy and leaves the source as it is; a null image comes straight back. Pixel
// formats other than ARGB and RGB are copied unchanged.
juce::Image SharedData::adjusted (const juce::Image& source, float b, float c)
{
    if (! source.isValid())
        return source;

    const auto f = contrastFactor (c);
    const auto offset = 128.0 * (double) b;
    // Every channel value has one result, so the formula runs 256 times instead of once per
    // channel of each pixel.
    juce::uint8 table[256];
    for (int v = 0; v < 256; ++v)
    {
        // Contrast turns around 128, then brightness shifts. With b = 0.5 and c = 0 the offset is
        // 64: 128 becomes 192, and 200 becomes 264, held at 255. With b = 0 and c = 1, 100 becomes
        // 64.
        const auto x = (v - 128.0) * f + 128.0 + offset;
        // Limited before the cast, because converting a double outside the range of uint8 is
        // undefined.
        table[v] = x <= 0.0 ? 0 : (x > 255.0 ? 255 : (juce::uint8) x);
    }

    auto image = source.createCopy();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* p = pixels.getPixelPointer (x, y);
            if (image.getFormat() == juce::Image::ARGB)
            {
                // stored premultiplied: adjust the colour itself, so a faint pixel keeps its hue
                auto& argb = *reinterpret_cast<juce::PixelARGB*> (p);
                auto colour = argb;
                colour.unpremultiply();
                // Alpha bypasses the table, so transparency is unaffected.
                colour.setARGB (colour.getAlpha(), table[colour.getRed()], table[colour.getGreen()], table[colour.getBlue()]);
                colour.premultiply();
                argb = colour;
            }
            else if (image.getFormat() == juce::Image::RGB)
            {
                auto& rgb = *reinterpret_cast<juce::PixelRGB*> (p);
                rgb.setARGB (255, table[rgb.getRed()], table[rgb.getGreen()], table[rgb.getBlue()]);
            }
        }
    return image;
}

// With a callback the work goes to the object's thread and this returns early; without one the new
// images are in place on return. The values are stored before the request is raised, so the pass
// that takes it up sees them. Several changes during one pass lead to a single further pass with
// the latest values.
void SharedData::setBrightnessContrast (float newBrightness, float newContrast, std::function<void()> callback)
{
    brightness = newBrightness;
    contrast = newContrast;
    const auto threaded = callback != nullptr;
    {
        const juce::ScopedLock held (callbackLock);
        renderFinished = std::move (callback);
    }

    if (! threaded)
    {
        renderPass (false);
        return;
    }

    {
        const juce::ScopedLock held (requestLock);
        requestPending = true;
        if (threadBusy)
            return; // the running pass takes it up when it ends
        // Set under the same lock in which run() clears it. Either the running pass still sees the
        // request, or this call sees an idle thread and starts it; no request falls between.
        threadBusy = true;
    }
    // startThread() does nothing while the old thread still counts as running, and the request
    // would then stay pending with nobody to take it.
    waitForThreadToExit (-1); // a finished pass may still be leaving run()
    startThread();
}

// Serves requests until none is left, then ends; the thread doesn't idle between changes.
void SharedData::run()
{
    for (;;)
    {
        {
            const juce::ScopedLock held (requestLock);
            if (! requestPending || threadShouldExit())
            {
                threadBusy = false;
                return;
            }
            // Cleared before the pass, not after, so a change that arrives during it causes
            // another round.
            requestPending = false;
        }
        renderPass (true);
    }
}

// Starts from the embedded data each time, so adjustments don't add up: brightness 0.1 followed by
// 0.2 gives 0.2, not 0.3.
void SharedData::renderPass (bool onOwnThread)
{
    auto set = loadImages();
    if (onOwnThread && threadShouldExit())
        return;

    // Read after the slow decoding, so a change made meanwhile is already used.
    const auto b = brightness.load(), c = contrast.load();
    if (b != 0.0f || c != 0.0f)
    {
        // Only the GUI images are adjusted; the model pictures keep their own look.
        for (auto& image : set.gui)
            image = adjusted (image, b, c);
        set.gui[2].desaturate();
    }

    // The editor reads the slots on the message thread, so they change only while it is held.
    std::unique_ptr<juce::MessageManagerLock> messageLock;
    // Without a message manager, or when the caller already holds its lock, there is nothing to
    // take. messageLock is declared outside the if so that it lasts through install() and the
    // callback.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->currentThreadHasLockedMessageManager())
    {
        // Passing this lets a stop signal end the wait on the own thread. A direct caller passes
        // null and waits until the lock is gained.
        messageLock = std::make_unique<juce::MessageManagerLock> (onOwnThread ? this : nullptr);
        if (! messageLock->lockWasGained())
            return; // asked to stop
    }
    install (set);

    std::function<void()> callback;
    {
        const juce::ScopedLock held (callbackLock);
        // Copied so that callbackLock is free again before the call, which may take long or set a
        // new callback itself.
        callback = renderFinished; // a replacement meanwhile does not destroy the one running
    }
    if (callback)
        callback();
}

// Moves the images out of the set, leaving it empty. Outside the constructor the message-manager
// lock must be held where there is a manager. Images are reference-counted, so a copy taken
// earlier keeps showing the old pixels until it is fetched again.
void SharedData::install (ImageSet& set)
{
    for (int i = 0; i < guiImageCount; ++i)
        guiImages[i] = std::move (set.gui[i]);
    for (int i = 0; i < pictureCount; ++i)
        modelPictures[i] = std::move (set.pictures[i]);
}
