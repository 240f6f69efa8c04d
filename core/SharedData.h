#pragma once

#include "core/SpringModel.h"
#include "dsp/DriveSettings.h"

#include <juce_graphics/juce_graphics.h>
#include <atomic>
#include <functional>
#include <memory>

/** What every plug-in instance in a process shares: the spring-model table, the
    per-model drive settings and the GUI images decoded from the embedded PNGs. One
    exists while any processor holds it (getSharedData). The tables are written only in
    the constructor, so the audio thread reads them without a lock. The images are read
    on the message thread; a re-render pass (brightness and contrast) runs on this
    thread and swaps its new images in under the message-manager lock. */
class SharedData : public juce::Thread
{
public:
    static constexpr int guiImageCount = 26;
    static constexpr int pictureCount = 23;

    SharedData();
    ~SharedData() override;

    /** The one shared object, made by the first caller; any thread. */
    static std::shared_ptr<SharedData> getSharedData();

    /** A copy of a model's record; out of range, the default record. */
    SpringModel getSpringModel (int index) const;

    /** Stores the values and the callback (replacing the previous one). With a callback
        the pass runs on this thread and calls it there, under the message-manager lock;
        a request during a running pass makes it run once more. Without one, the pass
        runs here and now. Message thread. */
    void setBrightnessContrast (float newBrightness, float newContrast, std::function<void()> callback);

    void run() override;

    /** The colour adjustment of a pass on one image, on un-premultiplied values. */
    static juce::Image adjusted (const juce::Image& source, float brightness, float contrast);
    static double contrastFactor (float contrast);

    juce::Image guiImages[guiImageCount];
    juce::Image modelPictures[pictureCount];
    std::atomic<float> brightness { 0.0f };
    std::atomic<float> contrast { 0.0f };
    std::function<void()> renderFinished; // under callbackLock
    juce::Array<SpringModel> models;
    int modelCount = 0;
    juce::Array<kestrel::DriveSettings> driveSettings; // modelCount + 1 rows: the last serves "off"

private:
    struct ImageSet
    {
        juce::Image gui[guiImageCount];
        juce::Image pictures[pictureCount];
    };

    void buildTables();
    ImageSet loadImages() const;
    void install (ImageSet& set);
    void renderPass (bool onOwnThread);

    juce::CriticalSection callbackLock, requestLock;
    bool requestPending = false, threadBusy = false; // under requestLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};
