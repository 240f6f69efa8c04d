/*
 * Checks the one object that holds the spring model records, the drive settings and the artwork,
 * from its lifetime to its background image pass. Tests that only read tables take the common
 * instance from getSharedData, while those that change brightness build their own with
 * make_shared, so no altered state leaks into another test. The pass tests depend on the message
 * loop: the update thread calls back under the message lock, so the test thread has to pump
 * messages through pumpUntil before it can see a result. Tests that compare artwork skip
 * themselves when the build carries none.
 */
#include "core/SharedData.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <thread>

namespace
{
TEST (SharedDataLifetime, InstancesShareOneObjectUntilTheLastLetsGo)
{
    // A weak pointer watches the object without keeping it alive, so the expiry check below
    // depends only on a and b.
    std::weak_ptr<SharedData> first;
    {
        auto a = SharedData::getSharedData();
        auto b = SharedData::getSharedData();
        EXPECT_EQ (a.get(), b.get());
        first = a;
    }
    // A cached strong reference inside getSharedData, or a holder left over from another test,
    // would make this fail.
    EXPECT_TRUE (first.expired()) << "freed with the last holder";
    auto c = SharedData::getSharedData();
    ASSERT_NE (c, nullptr);
    // The weak pointer belongs to the first object's control block, so it stays expired even if
    // the new object lands at the same address.
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (c->modelCount, 23);
}

TEST (SharedDataLifetime, SimultaneousFirstCallersGetTheSameObject)
{
    // The slots are all made before a thread starts, so the references captured below stay valid.
    // Each thread writes only its own slot, and a filled slot keeps the object alive for callers
    // that arrive later.
    std::vector<std::shared_ptr<SharedData>> got (8);
    std::vector<std::thread> threads;
    for (auto& slot : got)
        threads.emplace_back ([&slot] { slot = SharedData::getSharedData(); });
    // Joining first makes the writes to the slots visible here; reading them earlier would be a
    // data race.
    for (auto& t : threads)
        t.join();
    for (const auto& p : got)
        EXPECT_EQ (p.get(), got.front().get());
}

// Expected values for one model. The fields are compared one by one with the record that
// getSpringModel returns for index, and irBytes pins the exact size of the impulse response, which
// would reveal a wrong resource behind a right name.
struct ModelRow
{
    int index;
    const char* name;
    const char* label;
    float emphasis, wetGain;
    double displayGain;
    float shortLength, shortFadeOut, shortCurve;
    int irBytes;
};

// GoogleTest prints the parameter through this operator; without it a failing row would show up as
// raw bytes. It has to sit in the namespace of ModelRow to be found.
std::ostream& operator<< (std::ostream& os, const ModelRow& r) { return os << r.index; }

// Holds one reference for the whole suite, so the object is not built and freed again for each
// row.
class SpringModelTable : public ::testing::TestWithParam<ModelRow>
{
protected:
    static void SetUpTestSuite() { shared = new std::shared_ptr<SharedData> (SharedData::getSharedData()); }
    // Deleting the heap-held pointer gives up the reference when the suite ends. A plain static
    // shared_ptr would hold it until the program exits and break the lifetime tests if they ran
    // later.
    static void TearDownTestSuite() { delete shared; }
    static std::shared_ptr<SharedData>* shared;
};
std::shared_ptr<SharedData>* SpringModelTable::shared = nullptr;

TEST_P (SpringModelTable, RecordHoldsTheTableValuesAndItsSounds)
{
    const auto r = GetParam();
    const auto m = (*shared)->getSpringModel (r.index);
    EXPECT_EQ (m.name, r.name);
    EXPECT_EQ (m.springCountLabel, r.label);
    EXPECT_FLOAT_EQ (m.emphasisFrequency, r.emphasis);
    EXPECT_FLOAT_EQ (m.wetGain, r.wetGain);
    EXPECT_DOUBLE_EQ (m.displayGain, r.displayGain);
    EXPECT_FLOAT_EQ (m.shortLength, r.shortLength);
    EXPECT_FLOAT_EQ (m.shortFadeOut, r.shortFadeOut);
    EXPECT_FLOAT_EQ (m.shortFadeOutCurve, r.shortCurve);
    EXPECT_NE (m.impulseResponseData, nullptr);
    EXPECT_EQ (m.impulseResponseSize, (juce::uint64) r.irBytes);
    EXPECT_NE (m.noiseData, nullptr);
    EXPECT_GT (m.noiseSize, 0u);
    EXPECT_TRUE (m.description.isNotEmpty());
}

// Indexes run from 0 to 22 without a gap, in step with modelCount. Rows 17 and 18 have equal sizes
// because they use the same impulse response, which the next test checks by address.
INSTANTIATE_TEST_SUITE_P (Models, SpringModelTable, ::testing::Values (
    ModelRow { 0, "GBS (mono)", "6 Springs", 2200, 1.0f, 12, 0.0981274f, 0.581992f, 0.515122f, 2162915 },
    ModelRow { 1, "RE-201 (dark)", "3 Springs", 1700, 0.95f, 9, 0.317002f, 0.536929f, 0.515122f, 544688 },
    ModelRow { 2, "SR-202W", "2 Springs", 2200, 0.98f, 8, 0.123877f, 0.739711f, 0.547310f, 1929890 },
    ModelRow { 3, "HR-12", "2 Springs", 1700, 1.3f, 15, 0.168940f, 0.710742f, 0.527997f, 1440866 },
    ModelRow { 4, "A-199", "3 Springs", 2300, 1.0f, 15.5, 0.106219f, 0.659242f, 0.500269f, 2014253 },
    ModelRow { 5, "REV-25", "1 Spring", 2150, 1.0f, 7, 0.249409f, 0.543367f, 0.527997f, 724796 },
    ModelRow { 6, "RA-844", "1 Spring", 2400, 1.0f, 7, 0.288034f, 0.836273f, 0.663185f, 1437581 },
    ModelRow { 7, "Audition", "1 Spring", 2000, 1.0f, 7, 0.329125f, 0.633492f, 0.490487f, 504659 },
    ModelRow { 8, "GBS (stereo)", "6 Springs", 2200, 1.5f, 12, 0.0981274f, 0.581992f, 0.515122f, 4318820 },
    ModelRow { 9, "RV-1", "3 Springs", 2100, 1.0f, 12, 0.289877f, 0.536929f, 0.515122f, 576044 },
    ModelRow { 10, "Echo Box", "1 Spring", 1800, 1.0f, 7, 0.329125f, 0.633492f, 0.490487f, 89432 },
    ModelRow { 11, "HVS-1", "2 Springs", 2000, 1.0f, 7, 0.329125f, 0.633492f, 0.490487f, 1588133 },
    ModelRow { 12, "RE-201 (bright)", "3 Springs", 1700, 1.15f, 5, 0.317002f, 0.536929f, 0.515122f, 834392 },
    ModelRow { 13, "RE-200", "3 Springs", 1700, 1.15f, 6, 0.317002f, 0.536929f, 0.515122f, 896544 },
    ModelRow { 14, "Twin", "3 Springs", 1700, 1.19f, 6.5, 0.317002f, 0.536929f, 0.515122f, 944168 },
    ModelRow { 15, "Meza", "3 Springs", 1700, 1.15f, 6.5, 0.317002f, 0.536929f, 0.515122f, 847322 },
    ModelRow { 16, "Spacexpander", "2 Springs", 2000, 0.9f, 4.5, 0.317002f, 0.536929f, 0.515122f, 1783950 },
    ModelRow { 17, "GR-1 (stereo mod)", "4 Springs", 1900, 0.9f, 4.5, 0.317002f, 0.536929f, 0.515122f, 3023114 },
    ModelRow { 18, "GR-1 (stereo sum)", "4 Springs", 1900, 0.9f, 4.5, 0.317002f, 0.536929f, 0.515122f, 3023114 },
    ModelRow { 19, "SuperReverb 76", "2 Springs", 1900, 0.9f, 2.5, 0.317002f, 0.536929f, 0.515122f, 792044 },
    ModelRow { 20, "Springray (mono)", "3 Springs", 2200, 0.85f, 1.5, 0.317002f, 0.536929f, 0.515122f, 864044 },
    ModelRow { 21, "Springray (Stereo)", "3 Springs", 2200, 0.85f, 1.5, 0.317002f, 0.536929f, 0.515122f, 1728044 },
    ModelRow { 22, "Synthi", "2 Springs", 1700, 0.9f, 1.5, 0.317002f, 0.536929f, 0.515122f, 1296044 }));

// Compares addresses, not contents: two identical copies of a resource would fail here.
TEST (SpringModels, UnitsThatShareAResourceShareItsBytes)
{
    const auto shared = SharedData::getSharedData();
    const auto m = [&] (int i) { return shared->getSpringModel (i); };
    EXPECT_EQ (m (18).impulseResponseData, m (17).impulseResponseData);
    // Each pair names a model and the one whose noise it borrows. Models 20 and 21 both point to
    // 4, so they also share with each other.
    for (const auto& [a, b] : { std::pair { 8, 0 }, { 12, 1 }, { 18, 17 }, { 20, 4 }, { 21, 4 }, { 22, 17 } })
        EXPECT_EQ (m (a).noiseData, m (b).noiseData) << a << " and " << b;
    EXPECT_EQ (m (0).description, m (8).description);
    EXPECT_EQ (m (20).description, m (21).description);
    // These two descriptions have the same words but break their lines at different places.
    // Turning line breaks into spaces makes them equal, and the check below makes sure that the
    // raw texts still differ.
    EXPECT_EQ (m (1).description.replaceCharacter ('\n', ' '), m (12).description.replaceCharacter ('\n', ' '));
    EXPECT_NE (m (1).description, m (12).description);
}

TEST (SpringModels, OutOfRangeGivesTheDefaultRecord)
{
    const auto shared = SharedData::getSharedData();
    // One below the first index, one past the last, and one far outside. Index 23 is out of range
    // for models although driveSettings has a row there.
    for (const auto index : { -1, 23, 1000 })
    {
        SCOPED_TRACE (index);
        const auto m = shared->getSpringModel (index);
        EXPECT_TRUE (m.name.isEmpty() && m.springCountLabel.isEmpty() && m.description.isEmpty());
        EXPECT_EQ (m.emphasisFrequency, 0.0f);
        // The default gain is 1, not 0, so code that applies an empty record leaves the level
        // alone; the data pointers are null and must be tested before use.
        EXPECT_EQ (m.wetGain, 1.0f);
        EXPECT_EQ (m.impulseResponseData, nullptr);
        EXPECT_EQ (m.impulseResponseSize, 0u);
        EXPECT_EQ (m.noiseData, nullptr);
        EXPECT_EQ (m.pictureData, nullptr);
        EXPECT_EQ (m.displayGain, 1.0);
        EXPECT_EQ (m.shortLength, 0.5f);
        EXPECT_EQ (m.shortFadeOut, 0.9f);
        EXPECT_EQ (m.shortFadeOutCurve, 0.7f);
    }
    // The last valid index must still give a real record, which catches a bound that is one too
    // low.
    EXPECT_EQ (shared->getSpringModel (22).name, "Synthi");
}

// Expected drive settings for one index, where 23 is the extra row after the models.
struct DriveRow
{
    int index, modeA, modeB;
    float amountA, amountB, blend, level;
    bool parallel;
};

TEST (SpringModels, DriveTableHasARowPerModelAndOneForOff)
{
    const auto shared = SharedData::getSharedData();
    // With 23 models there must be 24 rows. This is an ASSERT because getReference does not check
    // its index in a release build, so a short table would be read past its end.
    ASSERT_EQ (shared->driveSettings.size(), shared->modelCount + 1);
    // A selection of rows, not the whole table; it includes the first model, the last one and the
    // row for off.
    const DriveRow rows[] = {
        { 0, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },   { 8, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },
        { 23, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f, false },  { 13, 0, 0, 0.35f, 0.21f, 0.5f, 1.0f, false },
        { 2, 0, 1, 0.47f, 0.19f, 0.49f, 1.0f, true }, { 3, 0, 2, 0.5f, 0.61f, 0.84f, 0.92f, true },
        { 11, 2, 2, 0.61f, 0.5f, 0.73f, 1.0f, false }, { 9, 2, 99, 0.83f, 0.27f, 0.0f, 1.0f, false },
        { 6, 0, 5, 0.25f, 0.59f, 0.93f, 1.0f, true }, { 7, 4, 0, 0.35f, 0.05f, 0.54f, 1.0f, false },
        { 10, 4, 0, 0.37f, 0.05f, 0.54f, 1.0f, false }, { 16, 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
        { 22, 0, 1, 0.37f, 0.42f, 0.5f, 1.0f, true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.index);
        const auto& d = shared->driveSettings.getReference (r.index);
        EXPECT_EQ (d.modeA, r.modeA);
        EXPECT_EQ (d.modeB, r.modeB);
        EXPECT_FLOAT_EQ (d.amountA, r.amountA);
        EXPECT_FLOAT_EQ (d.amountB, r.amountB);
        EXPECT_FLOAT_EQ (d.blend, r.blend);
        EXPECT_FLOAT_EQ (d.level, r.level);
        EXPECT_EQ (d.parallel, r.parallel);
    }
}

TEST (ImageAdjustment, ContrastFactorOfTheFormula)
{
    // The expected numbers agree with 259 (k + 255) / (255 (259 - k)), where k is 100 times the
    // argument: 0.3 gives 259 × 285 / (255 × 229) = 1.26406. At 0 the fraction cancels to 1, so no
    // contrast means no change.
    EXPECT_NEAR (SharedData::contrastFactor (0.3f), 1.26406, 1.0e-5);
    EXPECT_NEAR (SharedData::contrastFactor (-0.5f), 0.673837, 1.0e-6);
    EXPECT_DOUBLE_EQ (SharedData::contrastFactor (0.0f), 1.0);
}

// One channel value before and after an adjustment; the test uses it for red, green and blue
// alike.
struct Adjust
{
    float brightness, contrast;
    juce::uint8 in, out;
};

class ImageAdjustmentTable : public ::testing::TestWithParam<Adjust> {};

TEST_P (ImageAdjustmentTable, EachChannelMapsByTheFormulaAndAlphaStays)
{
    const auto p = GetParam();
    // Both formats are tried because their pixels are laid out differently: RGB stores no alpha,
    // yet must still read back as 255.
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        juce::Image image (format, 1, 1, false);
        image.setPixelAt (0, 0, juce::Colour (p.in, p.in, p.in));
        const auto result = SharedData::adjusted (image, p.brightness, p.contrast).getPixelAt (0, 0);
        EXPECT_EQ (result.getRed(), p.out);
        EXPECT_EQ (result.getGreen(), p.out);
        EXPECT_EQ (result.getBlue(), p.out);
        EXPECT_EQ (result.getAlpha(), 255);
        // A juce::Image is a handle to shared pixels, so adjusting in place would change this
        // image too.
        EXPECT_EQ (image.getPixelAt (0, 0).getRed(), p.in) << "the source is left alone";
    }
}

INSTANTIATE_TEST_SUITE_P (Values, ImageAdjustmentTable, ::testing::Values (
    Adjust { 0.3f, 0.0f, 100, 138 },   // + 38.4, truncated
    Adjust { 0.3f, 0.0f, 230, 255 },   // clamped high
    Adjust { -0.5f, 0.0f, 50, 0 },     // at or below 0
    Adjust { 0.0f, 0.3f, 200, 219 },   // (200 - 128) 1.26406 + 128 = 219.01
    Adjust { 0.0f, 0.3f, 10, 0 },      // -21.2
    Adjust { 0.0f, -0.5f, 255, 213 },  // 127 0.673837 + 128 = 213.58
    Adjust { 0.0f, -0.5f, 0, 41 },     // 41.75
    Adjust { 0.2f, 0.1f, 128, 153 })); // 128 + 25.6

TEST (ImageAdjustment, FaintPixelsKeepTheirColour)
{
    juce::Image image (juce::Image::ARGB, 1, 1, true);
    // An ARGB image stores colours multiplied by alpha, so red 100 at alpha 64 is kept as about
    // 25. One stored step is then worth about 4 levels on reading back, hence the tolerance of 4.
    image.setPixelAt (0, 0, juce::Colour ((juce::uint8) 100, 50, 200, (juce::uint8) 64));
    const auto result = SharedData::adjusted (image, 0.1f, 0.0f).getPixelAt (0, 0);
    EXPECT_EQ (result.getAlpha(), 64);
    // 12.8 added to the colour itself, not to its premultiplied form
    EXPECT_NEAR (result.getRed(), 112, 4);
    // Added to the stored green of about 12.5, the 12.8 would read back near 100 instead of 62.
    EXPECT_NEAR (result.getGreen(), 62, 4);
    EXPECT_NEAR (result.getBlue(), 212, 4);
}

// The thread's passes, with the message loop pumped as the editor's host would.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 120000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The pass can get the message lock only while this thread dispatches, so sleeping here would
    // stall it. The condition is tested first, so a result that is already there costs no wait.
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // Asks once more, so that a pass which finishes in the last slice still counts as done.
    return done();
}

TEST (SharedDataPass, CallsBackOnItsOwnThreadUnderTheMessageLock)
{
    auto shared = std::make_shared<SharedData>();
    std::atomic<bool> called { false }, onOwnThread { false }, locked { false };
    shared->setBrightnessContrast (0.1f, 0.0f, [&]
    {
        // getCurrentThread gives null on a thread that JUCE did not start, so the name is read
        // only after the null test.
        auto* t = juce::Thread::getCurrentThread();
        onOwnThread = t != nullptr && t->getThreadName() == "VelmoraGraphicUpdate";
        locked = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
        // Stored last: once the waiting test sees it, the other two flags have their final values.
        called = true;
    });
    ASSERT_TRUE (pumpUntil ([&] { return called.load(); }));
    EXPECT_TRUE (onOwnThread);
    EXPECT_TRUE (locked);
    EXPECT_FLOAT_EQ (shared->brightness, 0.1f);
}

TEST (SharedDataPass, ARequestDuringAPassRunsOnceMoreWithTheNewValues)
{
    auto shared = std::make_shared<SharedData>();
    std::atomic<int> calls { 0 };
    std::vector<float> seen;
    // Records the brightness before it counts, so a count of 2 means that both values are in the
    // list. It makes no further request, which ends the chain.
    std::function<void()> second = [&] { seen.push_back (shared->brightness); ++calls; };
    shared->setBrightnessContrast (0.1f, 0.0f, [&]
    {
        seen.push_back (shared->brightness);
        ++calls;
        // the pass is still running: this request and the new callback must not be lost
        shared->setBrightnessContrast (0.2f, 0.0f, second);
    });
    ASSERT_TRUE (pumpUntil ([&] { return calls.load() >= 2; }));
    // The condition is never true, so this pumps for the full 100 ms and gives an unwanted third
    // pass time to show itself.
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (calls.load(), 2);
    // The order matters: the first pass must report its own value, not the one requested from
    // within its callback.
    EXPECT_EQ (seen, (std::vector<float> { 0.1f, 0.2f }));
}

TEST (SharedDataPass, DestroyingOnTheMessageThreadDoesNotWaitForeverOnAPass)
{
    // the pass wants the message-manager lock, which the message thread (here, in the
    // destructor) cannot give: the destructor must still return
    std::atomic<bool> called { false };
    {
        auto shared = std::make_shared<SharedData>();
        shared->setBrightnessContrast (0.3f, 0.0f, [&] { called = true; });
    }
    // Nothing pumps messages between the request and the destructor, so the callback cannot have
    // run; the pass is given up, not completed.
    EXPECT_FALSE (called);
}

TEST (SharedDataPass, WithoutACallbackTheImagesAreRebuiltAtOnce)
{
    auto shared = std::make_shared<SharedData>();
    shared->setBrightnessContrast (0.3f, 0.0f, {});
    // An empty callback selects the direct path: the work is done when the call returns, with no
    // thread to wait for.
    EXPECT_FALSE (shared->isThreadRunning());
    if (! shared->guiImages[0].isValid())
        GTEST_SKIP() << "no artwork in this build";
    auto pristine = std::make_shared<SharedData>();
    const auto before = pristine->guiImages[0].getPixelAt (10, 10), after = shared->guiImages[0].getPixelAt (10, 10);
    // Not a strict comparison, because a channel that is already at 255 cannot rise.
    EXPECT_GE (after.getRed(), before.getRed());
    // the pictures are not adjusted
    EXPECT_EQ (shared->modelPictures[3].getPixelAt (100, 100), pristine->modelPictures[3].getPixelAt (100, 100));
}

TEST (SharedDataImages, OnlyTheStereoPicturesCarryTheMark)
{
    const auto shared = SharedData::getSharedData();
    if (! shared->modelPictures[17].isValid())
        GTEST_SKIP() << "no artwork in this build";
    // Decodes the picture afresh from its embedded bytes, so a difference from modelPictures is
    // something added after loading.
    const auto pristine = [&] (int i)
    {
        const auto m = shared->getSpringModel (i);
        return juce::ImageFileFormat::loadFrom (m.pictureData, (size_t) m.pictureSize);
    };
    // a point on the right circle's outline (564, 40, 20, 20): x = 574, y = 40
    for (int i = 0; i < 23; ++i)
    {
        SCOPED_TRACE (i);
        const auto marked = shared->modelPictures[i].getPixelAt (574, 40) != pristine (i).getPixelAt (574, 40);
        // Model 21 has no mark although its name says stereo.
        EXPECT_EQ (marked, i == 8 || i == 17 || i == 18);
    }
    EXPECT_GT (shared->guiImages[1].getWidth(), 0);
    const auto grey = shared->guiImages[2].getPixelAt (190, 100);
    // Equal channels mean a pixel without hue; the brightness itself is left open.
    EXPECT_EQ (grey.getRed(), grey.getGreen());
    EXPECT_EQ (grey.getGreen(), grey.getBlue());
}
} // namespace
