/*
 * Builds the options menu as data, without showing it, and drives it by calling the items' actions
 * directly. The fixture resets the settings files, creates a processor from them and gives the
 * menu callbacks that record what they were asked to do. choose() finds an item by its texts, runs
 * its action and fills the menu again, so later checks see ticks worked out from the new state.
 * Results are checked in the menu, in the settings files and in a second processor. The last test
 * changes the tail size while another thread renders audio, then examines the recorded output.
 */
#include "editor/OptionsMenu.h"

#include "core/VelmoraAudioProcessor.h"
#include "support/TestScratch.h"
#include "unit/LargestStep.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using kestrel::GlobalSettings;

/** The item at a path of texts through the submenus, or null. */
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::StringArray& path, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.text != path[depth])
            continue;
        if (depth == path.size() - 1)
            return &item;
        // The first item with a matching text decides: without a submenu the search ends in null.
        // For { "Display", "Reset" }, depth 0 finds Display and depth 1 finds Reset inside it. The
        // pointer returned refers to an item held by the menu, so it must not be used after the
        // menu is filled again.
        return item.subMenu != nullptr ? findItem (*item.subMenu, path, depth + 1) : nullptr;
    }
    return nullptr;
}

/** "-" for a separator, "text>n" for a submenu of n items (separators not counted), "text*" for a ticked item. */
juce::StringArray outline (const juce::PopupMenu& menu)
{
    juce::StringArray rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            rows.add ("-");
        else if (item.subMenu != nullptr)
            rows.add (item.text + ">" + juce::String (item.subMenu->getNumItems()));
        else
            rows.add (item.text + (item.isTicked ? "*" : ""));
    }
    return rows;
}

// Joined into one string so that a failed comparison prints both lists as readable lines.
std::string str (const juce::StringArray& a)
{
    return a.joinIntoString (" | ").toStdString();
}

using velmora::test::largestStep;

/** Of samples [start, start + n), both channels together; 0 for silence. */
float correlation (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y, int start, int n)
{
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < start + n; ++i)
        {
            const double a = x.getSample (ch, i), b = y.getSample (ch, i);
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
    // A copy of the input gives 1 at any gain, and the absolute value makes an inverted copy count
    // too. With x = {1, -1} and y = {-0.5, 0.5} in both channels, xy is -2, xx is 4 and yy is 1,
    // so the result is 2 / sqrt (4) = 1. The test on yy treats a nearly silent y as silence and
    // keeps the division away from zero.
    return xx > 0.0 && yy > 1.0e-12 ? (float) std::abs (xy / std::sqrt (xx * yy)) : 0.0f;
}

juce::StringArray tickedIn (const juce::PopupMenu& menu)
{
    juce::StringArray ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    return ticked;
}

/** Fresh settings files and a processor that read them, for each test. */
class OptionsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestScratch::resetProductSettings();
        GlobalSettings files;
        auto* maker = files.loadMakerSettings();
        // Removing the key, where writing 0 would store a choice, lets the switch start from its
        // default whatever an earlier test left in the file.
        maker->removeAttribute (GlobalSettings::leftHandedMouseKey);
        maker->removeAttribute (GlobalSettings::accelerateGuiKey);
        files.saveMakerSettings();
        // made while the news switch is still off, so it starts no download
        processor = std::make_unique<VelmoraAudioProcessor>();
        // With this key gone the switch reads as on, which is why the first menu ticks Show
        // Notifications. It has to stay below the construction of the processor.
        files.loadMakerSettings()->removeAttribute (GlobalSettings::notificationsKey);
        files.saveMakerSettings();
        actions.setLeftHanded = [this] (bool on) { leftHandedApplied.push_back (on); };
        actions.resizeEditor = [this] (int w, int h)
        {
            // A width of 772 gives 772 / 1030 = 0.7495 and not 0.75, so the stored window size
            // follows the whole-pixel width. The ProductOption cases for the window size expect
            // that quotient.
            resizedTo = { w, h };
            processor->windowSize = juce::jlimit (0.5, 2.0, w / 1030.0); // as the editor does
        };
        actions.refreshBackgroundImages = [this] { ++refreshes; };
        actions.copyState = [this] { ++copies; };
        actions.pasteState = [this] { ++pastes; };
        actions.showAbout = [this] { ++abouts; };
        actions.openLink = [this] (const juce::String& url) { opened.add (url); };
        rebuild();
    }

    // Google Test calls this after a fatal failure in the test body too, so the shared files are
    // put back however the test ended.
    void TearDown() override
    {
        // back to the scratch home's state for the other tests: notifications off
        GlobalSettings files;
        files.loadMakerSettings();
        files.setMakerInt (GlobalSettings::notificationsKey, 0);
        files.saveMakerSettings();
        TestScratch::resetProductSettings();
    }

    void rebuild() { OptionsMenu::fill (menu, *processor, windowSettings, actions, nullptr); }

    void choose (const juce::StringArray& path)
    {
        const auto* item = findItem (menu, path);
        ASSERT_NE (item, nullptr) << path.joinIntoString (" > ");
        ASSERT_TRUE (item->action != nullptr);
        // The action has to run before rebuild(), because item points into the menu that is about
        // to be filled again. The ASSERTs above leave choose() alone: the calling test carries on
        // after a failure.
        item->action();
        rebuild();
    }

    const juce::PopupMenu& sub (const juce::StringArray& path)
    {
        // Static because a reference to it is returned. A path that isn't found yields this empty
        // menu, so a comparison with expected rows fails with a message instead of following a
        // null pointer. A reference to a real submenu holds only until the next rebuild().
        static juce::PopupMenu empty;
        const auto* item = findItem (menu, path);
        return item != nullptr && item->subMenu != nullptr ? *item->subMenu : empty;
    }

    static juce::XmlElement* productFile (GlobalSettings& files) { return files.loadProductSettings(); }

    std::unique_ptr<VelmoraAudioProcessor> processor;
    GlobalSettings windowSettings;
    OptionsMenu::Actions actions;
    juce::PopupMenu menu;
    std::vector<bool> leftHandedApplied;
    juce::Point<int> resizedTo;
    int refreshes = 0, copies = 0, pastes = 0, abouts = 0;
    juce::StringArray opened;
};

TEST_F (OptionsMenuTest, HoldsEveryItemInOrder)
{
    // The numbers leave out separators: Tail Block Size counts Auto and nine sizes, which makes
    // 10, and Display counts Brightness, Contrast and Reset. The asterisks are the defaults, since
    // nothing has been chosen yet.
    const juce::StringArray expected{ "Tail Block Size>10", "Load IR in Audio Thread", "Reduce CPU Load", "Case Sound*",
        "-", "Plug-in State>2", "-", "Show Notifications*", "Left-Handed Mouse", "-", "Accelerate GUI", "Display>3",
        "Window Size>3", "-", "Visit the Velmora Website", "About Velmora" };
    EXPECT_EQ (str (outline (menu)), str (expected));
    EXPECT_EQ (str (outline (sub ({ "Tail Block Size" }))),
        str (juce::StringArray ({ "Auto*", "-", "32", "64", "128", "256", "512", "1024", "2048", "4096", "8192" })));
    EXPECT_EQ (str (outline (sub ({ "Plug-in State" }))),
        str (juce::StringArray ({ "Copy State to Clipboard", "Paste State from Clipboard" })));
    EXPECT_EQ (str (outline (sub ({ "Display" }))),
        str (juce::StringArray ({ "Brightness>13", "Contrast>13", "-", "Reset" })));
    for (const auto* which : { "Brightness", "Contrast" })
        EXPECT_EQ (str (outline (sub ({ "Display", which }))),
            str (juce::StringArray ({ "-30%", "-25%", "-20%", "-15%", "-10%", "-5%", "0%*", "+5%", "+10%", "+15%",
                "+20%", "+25%", "+30%" })));
    EXPECT_EQ (str (outline (sub ({ "Window Size" }))), str (juce::StringArray ({ "75%", "100%*", "125%" })));
}

// One menu choice with the value it must store and the ticks it must leave. At the top level the
// ticks include the switches that are on by default, so the case for Reduce CPU Load lists Case
// Sound and Show Notifications as well.
struct ProductCase
{
    const char* name;
    juce::StringArray path;
    const char* key;
    double stored;
    juce::StringArray tickedPath; // the submenu whose ticks are checked, empty for the top level
    juce::StringArray ticked;
};
// Google Test finds this overload by argument-dependent lookup and prints the name in place of the
// struct's bytes.
void PrintTo (const ProductCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProductOption : public OptionsMenuTest, public ::testing::WithParamInterface<ProductCase>
{
};

// each choice lands in the product file at once, and the rebuilt menu ticks it alone
TEST_P (ProductOption, IsWrittenAndTickedAlone)
{
    const auto c = GetParam();
    choose (c.path);
    // A separate object loads the file here, so the check shows that the choice was saved and not
    // merely held in windowSettings.
    GlobalSettings files;
    auto* xml = productFile (files);
    ASSERT_TRUE (xml->hasAttribute (c.key)) << c.key;
    // For example 1287 / 1030 is 1.2495146 and is stored as 1.24951, about 0.0000046 away, so an
    // exact comparison would fail.
    EXPECT_NEAR (xml->getDoubleAttribute (c.key), c.stored, 1.0e-5); // five decimals in the file
    auto ticked = tickedIn (c.tickedPath.isEmpty() ? menu : sub (c.tickedPath));
    EXPECT_EQ (str (ticked), str (c.ticked));
}

// TailAuto picks the entry that is already ticked: it must be stored as 0 and stay ticked, not
// switch off. The names become test name suffixes, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P (Table, ProductOption,
    ::testing::Values (ProductCase{ "Tail1024", { "Tail Block Size", "1024" }, "TailBlockSize", 1024,
                           { "Tail Block Size" }, { "1024" } },
        ProductCase{ "TailAuto", { "Tail Block Size", "Auto" }, "TailBlockSize", 0, { "Tail Block Size" }, { "Auto" } },
        ProductCase{ "LoadIrInAudioThread", { "Load IR in Audio Thread" }, "LoadIRinAudioThread", 1, {},
            { "Load IR in Audio Thread", "Case Sound", "Show Notifications" } },
        ProductCase{ "ReduceCpu", { "Reduce CPU Load" }, "ReduceCPUload", 1, {},
            { "Reduce CPU Load", "Case Sound", "Show Notifications" } },
        ProductCase{ "CaseSoundOff", { "Case Sound" }, "CaseSound", 0, {}, { "Show Notifications" } },
        ProductCase{ "BrightnessPlus15", { "Display", "Brightness", "+15%" }, "Brightness", 0.15,
            { "Display", "Brightness" }, { "+15%" } },
        ProductCase{ "BrightnessMinus30", { "Display", "Brightness", "-30%" }, "Brightness", -0.3,
            { "Display", "Brightness" }, { "-30%" } },
        ProductCase{
            "ContrastPlus5", { "Display", "Contrast", "+5%" }, "Contrast", 0.05, { "Display", "Contrast" }, { "+5%" } },
        ProductCase{ "Size75", { "Window Size", "75%" }, "WindowSize", 772.0 / 1030.0, { "Window Size" }, { "75%" } },
        ProductCase{
            "Size125", { "Window Size", "125%" }, "WindowSize", 1287.0 / 1030.0, { "Window Size" }, { "125%" } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (OptionsMenuTest, WindowSizesResizeTheEditorToTheirTruncatedSizes)
{
    // 75% of 1030 is 772.5 and must become 772, and 125% is 1287.5 and must become 1287; rounding
    // to the nearest would give 773 and 1288. The heights, 375 and 625, come out whole. 100% is
    // chosen last so that it has a different size to return from.
    choose ({ "Window Size", "75%" });
    EXPECT_EQ (resizedTo, juce::Point<int> (772, 375));
    choose ({ "Window Size", "125%" });
    EXPECT_EQ (resizedTo, juce::Point<int> (1287, 625));
    choose ({ "Window Size", "100%" });
    EXPECT_EQ (resizedTo, juce::Point<int> (1030, 500));
}

TEST_F (OptionsMenuTest, DisplayStepsRerenderAndResetTicksZeroInBoth)
{
    choose ({ "Display", "Brightness", "+25%" });
    choose ({ "Display", "Contrast", "-10%" });
    EXPECT_EQ (refreshes, 2);
    // Reset changes two values but must ask for one refresh, so the count goes from 2 to 3 and not
    // to 4.
    choose ({ "Display", "Reset" });
    EXPECT_EQ (refreshes, 3);
    EXPECT_EQ (processor->brightness, 0.0f);
    EXPECT_EQ (processor->contrast, 0.0f);
    EXPECT_EQ (str (tickedIn (sub ({ "Display", "Brightness" }))), str (juce::StringArray ("0%")));
    EXPECT_EQ (str (tickedIn (sub ({ "Display", "Contrast" }))), str (juce::StringArray ("0%")));
    GlobalSettings files;
    // The fallback of 9.0 makes a missing key fail here: Reset has to write the zero, not just
    // drop the attribute.
    EXPECT_EQ (productFile (files)->getDoubleAttribute ("Brightness", 9.0), 0.0);
}

TEST_F (OptionsMenuTest, AStoredValueBetweenTheStepsTicksNone)
{
    // Set directly because no menu item yields it. 0.12 lies between +10% and +15%, and the menu
    // must not tick the nearer one as though it had been chosen.
    processor->brightness = 0.12f;
    rebuild();
    EXPECT_TRUE (tickedIn (sub ({ "Display", "Brightness" })).isEmpty());
}

// One switch of the maker file. before is its tick with the key missing, after its tick once
// clicked; the file must hold the same states as 0 or 1.
struct MakerCase
{
    const char* name;
    const char* text;
    const char* key;
    bool before, after;
};
void PrintTo (const MakerCase& c, std::ostream* os)
{
    *os << c.name;
}

class MakerSwitch : public OptionsMenuTest, public ::testing::WithParamInterface<MakerCase>
{
};

// the maker-wide switches: missing keys read their defaults, a click writes the other value
TEST_P (MakerSwitch, FlipsItsKeyInTheMakerFile)
{
    const auto c = GetParam();
    EXPECT_EQ (findItem (menu, { c.text })->isTicked, c.before);
    choose ({ c.text });
    GlobalSettings files;
    auto* xml = files.loadMakerSettings();
    ASSERT_TRUE (xml->hasAttribute (c.key));
    EXPECT_EQ (xml->getIntAttribute (c.key), c.after ? 1 : 0);
    EXPECT_EQ (findItem (menu, { c.text })->isTicked, c.after);
    // The second click goes through the rebuilt menu. It must write the first state out as a
    // value, though the key was missing when the test began.
    choose ({ c.text });
    // Loaded again, since xml was obtained before the second click.
    EXPECT_EQ (files.loadMakerSettings()->getIntAttribute (c.key), c.before ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Table, MakerSwitch,
    ::testing::Values (MakerCase{ "Notifications", "Show Notifications", "QV-pn1", true, false },
        MakerCase{ "LeftHanded", "Left-Handed Mouse", "QV-LHMouse", false, true },
        MakerCase{ "AccelerateGui", "Accelerate GUI", "QV-AccelerateGUI", false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (OptionsMenuTest, AccelerateGuiIsReadBackFromTheFileAtEachBuild)
{
    // The file is changed without the processor's knowledge, as another user of the shared
    // settings could do. Filling the menu must bring both the tick and processor->accelerateGui up
    // to date, so a menu built from the processor's old value would fail.
    GlobalSettings elsewhere;
    elsewhere.loadMakerSettings();
    elsewhere.setMakerInt (GlobalSettings::accelerateGuiKey, 1);
    elsewhere.saveMakerSettings();
    rebuild();
    EXPECT_TRUE (findItem (menu, { "Accelerate GUI" })->isTicked);
    EXPECT_TRUE (processor->accelerateGui);
}

TEST_F (OptionsMenuTest, LeftHandedIsHandedToTheControlsAtOnce)
{
    choose ({ "Left-Handed Mouse" });
    choose ({ "Left-Handed Mouse" });
    // Each click must pass on the new state, first on and then off; a callback that merely
    // signalled a change wouldn't do.
    EXPECT_EQ (leftHandedApplied, std::vector<bool> ({ true, false }));
}

TEST_F (OptionsMenuTest, StateWebAndAboutItemsCallTheirActions)
{
    choose ({ "Plug-in State", "Copy State to Clipboard" });
    choose ({ "Plug-in State", "Paste State from Clipboard" });
    choose ({ "About Velmora" });
    choose ({ "Visit the Velmora Website" });
    EXPECT_EQ (copies, 1);
    EXPECT_EQ (pastes, 1);
    EXPECT_EQ (abouts, 1);
    EXPECT_EQ (str (opened), str (juce::StringArray ("https://www.quorvane.com/velmora")));
}

TEST_F (OptionsMenuTest, ChosenOptionsAreReadBackByTheNextProcessor)
{
    choose ({ "Tail Block Size", "256" });
    choose ({ "Reduce CPU Load" });
    choose ({ "Load IR in Audio Thread" });
    choose ({ "Case Sound" });
    choose ({ "Display", "Brightness", "-15%" });
    choose ({ "Display", "Contrast", "+20%" });
    choose ({ "Window Size", "125%" });
    choose ({ "Left-Handed Mouse" });
    choose ({ "Accelerate GUI" });
    // The old processor is destroyed first, as at a restart, so what it held has to come back from
    // the settings files.
    processor.reset();
    GlobalSettings files;
    files.loadMakerSettings();
    files.setMakerInt (GlobalSettings::notificationsKey, 0); // no download from the restarted one
    files.saveMakerSettings();

    VelmoraAudioProcessor restarted;
    EXPECT_EQ (restarted.tailBlockSize.load(), 256);
    EXPECT_TRUE (restarted.reduceCpuLoad.load());
    EXPECT_TRUE (restarted.loadIrInAudioThread.load());
    EXPECT_FALSE (restarted.caseSoundEnabled.load());
    // -0.15 and 0.2 fit into the five stored decimals, so they must return as exactly the same
    // floats. The window size is a longer fraction and needs the tolerance below.
    EXPECT_EQ (restarted.brightness, -0.15f);
    EXPECT_EQ (restarted.contrast, 0.2f);
    EXPECT_NEAR (restarted.windowSize, 1287.0 / 1030.0, 1.0e-5);
    EXPECT_TRUE (restarted.leftHandedMouse);
    EXPECT_TRUE (restarted.accelerateGui);

    // and a menu built over it ticks what was chosen
    OptionsMenu::fill (menu, restarted, windowSettings, actions, nullptr);
    EXPECT_EQ (str (tickedIn (sub ({ "Tail Block Size" }))), str (juce::StringArray ("256")));
    EXPECT_EQ (str (tickedIn (sub ({ "Display", "Brightness" }))), str (juce::StringArray ("-15%")));
    EXPECT_EQ (str (tickedIn (sub ({ "Display", "Contrast" }))), str (juce::StringArray ("+20%")));
    // The tick for 125% must accept the restored 1.24951, which comes from the truncated width,
    // and not insist on 1.25.
    EXPECT_EQ (str (tickedIn (sub ({ "Window Size" }))), str (juce::StringArray ("125%")));
}

TEST_F (OptionsMenuTest, ActionsDoNothingOnceTheWindowHasGone)
{
    auto owner = std::make_unique<juce::Component>();
    OptionsMenu::fill (menu, *processor, windowSettings, actions, owner.get());
    const auto* item = findItem (menu, { "Plug-in State", "Copy State to Clipboard" });
    ASSERT_NE (item, nullptr);
    auto action = item->action;
    // The component passed to fill as the owner is gone before the action runs, so the action has
    // to notice this and skip copyState. With nullptr as the owner, as in rebuild(), the same item
    // does call it.
    owner.reset();
    action();
    EXPECT_EQ (copies, 0);
}
} // namespace

// The tail size chosen while audio runs: the spring's wet signal fades out before its tails
// are cleared, stays silent while the model reloads (never the input passed through) and
// fades back in, as a model change does.
TEST_F (OptionsMenuTest, ATailSizeChosenWhileAudioRunsFadesTheWetSignalOutAndBackIn)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256, atLeast = 4 * (int) rate, atMost = 120 * (int) rate;
    processor->setRandomSeed (1);
    // Dry sound would resemble the input by itself, so it is turned down to leave the wet signal
    // alone; likeness to the input then points to a block passed through. The noise is turned down
    // too, as it would blur the measured steps and the silence.
    processor->parameters.dry->setValueNotifyingHost (0.0f);
    processor->parameters.noise->setValueNotifyingHost (0.0f);
    processor->setPlayConfigDetails (2, 2, rate, block);
    processor->prepareToPlay (rate, block);
    ASSERT_LT (processor->modelIndex.load(), processor->getModelCount());

    // Noise to be processed in place; grown by the audio thread should the reload outlast it.
    juce::AudioBuffer<float> input, output;
    juce::Random random (11);
    // Keeps the samples already present and fills only [from, length) with noise between -0.3 and
    // 0.3. The output starts as a copy of the input because processBlock works in place, so a
    // block left untouched correlates at 1. Growing can move the samples, so from the start of the
    // audio thread until the join no other thread may touch either buffer.
    const auto extendTo = [&] (int length)
    {
        const auto from = input.getNumSamples();
        input.setSize (2, length, true);
        output.setSize (2, length, true);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = from; i < length; ++i)
                input.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            output.copyFrom (ch, from, input, ch, from, length - from);
        }
    };
    extendTo (atLeast);

    // About four times real time, so the reload spans many blocks. The audio runs on until the
    // model change is back at idle and half a second beyond, however slow the worker's load:
    // the reload is under way once the sequence reaches its load (the request is taken on the
    // way there), and over when it is idle again.
    std::atomic<int> rendered { 0 };
    // Set once choose() has returned, so a state of 3 or more seen earlier isn't taken for this
    // reload.
    std::atomic<bool> chosen { false };
    int idleAt = -1; // the audio thread's until the join
    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        bool loading = false;
        // Runs on while idleAt is unset, then to 192000 samples or 24000 past idle, whichever is
        // later. With idle at 200192 the target is 224192, and the last block ends at 224256.
        for (int pos = 0; idleAt < 0 || pos < std::max (atLeast, idleAt + (int) rate / 2); pos += block)
        {
            // Both limits count only until idle is seen. Leaving here keeps idleAt at -1, which
            // the assertion after the join reports.
            if (idleAt < 0 && (std::chrono::steady_clock::now() > deadline || pos + block > atMost))
                break;
            // Doubling keeps the copies few. The cap adds a whole second to the 120, enough for
            // the half second still rendered when idle comes just before the limit.
            if (pos + block > input.getNumSamples())
                extendTo (std::min (2 * input.getNumSamples(), atMost + (int) rate)); // room for the end
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, pos, block);
            processor->processBlock (view, midi);
            rendered = pos + block;
            const auto state = processor->modelChangeState.load();
            loading = loading || (chosen.load() && state >= 3);
            if (idleAt < 0 && loading && state == 0)
                idleAt = pos + block;
            std::this_thread::sleep_for (std::chrono::microseconds (1333));
        }
    });
    // The steady state is measured from sample 24000, so a full second has to exist before the
    // choice. Blocks of 256 make chosenAt at least 48128, the first multiple from 48000 up.
    while (rendered.load() < (int) rate)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // Read before choosing, so the change can't come earlier than this position. The checks below
    // start one block sooner to include the transition into it.
    const auto chosenAt = rendered.load();
    // Between the thread's start and the join this body must not return early, for example through
    // an ASSERT: destroying a joinable std::thread ends the program.
    choose ({ "Tail Block Size", "1024" });
    chosen = true;
    audio.join();
    // When idle was reached, this is at least 24000 past idleAt, so the last half second checked
    // at the end lies wholly after the reload.
    const auto total = rendered.load();
    ASSERT_GE (idleAt, 0) << "the reload was not back at idle within 60 s or 120 s of audio ("
                          << juce::String (total / rate, 1) << " s rendered): model change state "
                          << processor->modelChangeState.load()
                          << ", worker " << (processor->workerThread.isThreadRunning() ? "running" : "stopped");
    // The slot is looked up after the reload, so this reads the convolver of the engine now in use
    // and not just the stored option.
    EXPECT_EQ (processor->springEngines[processor->engineSlot.load()].leftConvolver->getTailBlockSize(), 1024u);

    // steady state: the second half-second, before the choice
    const auto steadyStep = largestStep (output, (int) rate / 2, chosenAt - block);
    const auto peak = output.getMagnitude ((int) rate / 2, chosenAt - block - (int) rate / 2);
    // The fade covers 0.024 * 48000 = 1152 samples, so from a peak of 0.5 it adds about 0.00043
    // per sample. The limit allows this on top of one and a half times the steady step, while an
    // abrupt cut near the peak would be a far larger step.
    const auto fadeStep = peak / (0.024f * (float) rate); // the model fade's slope at the peak
    EXPECT_LT (largestStep (output, chosenAt - block, total), 1.5f * steadyStep + fadeStep);

    // Block by block from the choice on, the output never follows the input.
    float worst = 0.0f;
    // Blocks that are silent during the reload count as 0 and pass, whereas a block handed through
    // unchanged gives 1.
    for (int pos = chosenAt - block; pos + block <= total; pos += block)
        worst = std::max (worst, correlation (input, output, pos, block));
    float steady = 0.0f;
    for (int pos = (int) rate / 2; pos + block <= chosenAt - block; pos += block)
        steady = std::max (steady, correlation (input, output, pos, block));
    // Even unrelated noise correlates a little by chance over 256 samples, so the limit never
    // falls below 0.3 and rises with the steady state's own worst block.
    EXPECT_LT (worst, std::max (0.3f, 1.5f * steady)) << "steady state " << steady;

    // and the reverb is back at the end
    EXPECT_GT (output.getMagnitude (total - (int) rate / 2, (int) rate / 2), 0.5f * peak);
}
