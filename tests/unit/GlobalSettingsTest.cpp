/*
 * Tests a settings store that keeps one XML file for the maker and one for the product in a shared
 * folder tree. Each fixture test gets its own temporary root, with the environment pointed there,
 * and often prepares files, links or folders before it creates the store. A store holds its loaded
 * copy: setters change that copy, saves write it and loads fetch it anew, so tests use a second
 * store or the file itself to see what was saved. Throughout, unusable input must yield defaults,
 * and a failed save must leave what was there.
 */
#include "core/GlobalSettings.h"
#include "core/platform/Platform.h"
#include "unit/ScopedEnvironment.h"
#include "unit/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using kestrel::GlobalSettings;
using Options = GlobalSettings::ProductOptions;

/** A fresh data folder per test: XDG_DATA_HOME and HOME point into it. */
class SettingsFolder : public ::testing::Test
{
protected:
    // The root goes through resolveLink because the store reports folders with links followed; a
    // temporary folder reached through a link would otherwise not equal the expected paths.
    // Neither share nor home is created here, which lets tests see what the store itself creates.
    SettingsFolder()
        : root (kestrel::Platform::resolveLink (makeRoot())),
          xdg ("XDG_DATA_HOME", root.getChildFile ("share").getFullPathName().toRawUTF8()),
          home ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8())
    {
    }
    // false keeps the deletion from following links: a link made by a test is removed without
    // entering its target.
    ~SettingsFolder() override { root.deleteRecursively (false); }

    // Static because it runs in the initialiser list, before the members exist. The random name
    // keeps tests that run side by side apart.
    static juce::File makeRoot()
    {
        auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("settings-" + juce::Uuid().toString());
        dir.createDirectory();
        return dir;
    }

    // These helpers spell out the expected layout independently of the store:
    // root/share/Quorvane/Settings holds Velmora.qvs and Quorvane.qvs.
    juce::File share() const { return root.getChildFile ("share"); }
    juce::File maker() const { return share().getChildFile ("Quorvane"); }
    juce::File settingsDir() const { return maker().getChildFile ("Settings"); }
    juce::File productFile() const { return settingsDir().getChildFile ("Velmora.qvs"); }
    juce::File makerFile() const { return settingsDir().getChildFile ("Quorvane.qvs"); }

    // A failed ASSERT leaves only this helper, not the calling test, which carries on with the
    // failure recorded. A file already there is replaced.
    void writeProduct (const juce::String& text) const
    {
        settingsDir().createDirectory();
        ASSERT_TRUE (productFile().replaceWithText (text));
    }

    // The first argument is the place to point to, the second the path of the new link. The target
    // need not exist, but symlink fails if something is already at the link's path, so links must
    // be made before the store creates its folders.
    static void link (const juce::File& target, const juce::File& at)
    {
        at.getParentDirectory().createDirectory();
        ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    }

    // Declared before the two environment members because members are initialised in this order
    // and both take their paths from root.
    const juce::File root;
    const ScopedEnvironment xdg, home;
};

//==============================================================================
TEST_F (SettingsFolder, NothingIsTouchedUntilFirstAsked)
{
    // Construction alone must leave the disk as it is; the first getter builds the tree and opens
    // only the file it needs.
    GlobalSettings settings;
    EXPECT_FALSE (share().exists());
    EXPECT_TRUE (settings.getMakerOptions().notifications);
    EXPECT_TRUE (makerFile().existsAsFile());
    EXPECT_FALSE (productFile().exists()); // each file is read on its first use
}

TEST_F (SettingsFolder, FreshInstallationCreatesTheTreeAndReadsDefaults)
{
    GlobalSettings settings;
    EXPECT_EQ (settings.getMakerFolder(), maker());
    EXPECT_EQ (settings.getSettingsFolder(), settingsDir());
    EXPECT_EQ (settings.getTempFolder(), maker().getChildFile ("Temp"));
    EXPECT_EQ (settings.getNewsFolder(), maker().getChildFile ("Temp/News"));
    EXPECT_EQ (settings.getUserDataFolder(), maker().getChildFile ("Presets/Velmora"));
    for (auto folder : { "Settings", "Temp/News", "Presets/Velmora" })
        EXPECT_TRUE (maker().getChildFile (folder).isDirectory()) << folder;
    EXPECT_EQ (settings.getNotificationFile(), maker().getChildFile ("Temp/News/Velmora.qvn"));
    EXPECT_FALSE (settings.getNotificationFile().exists());

    // Loading creates a missing maker file with no content; the root element is written only by
    // the save further down.
    settings.loadMakerSettings();
    EXPECT_TRUE (makerFile().existsAsFile());
    EXPECT_EQ (makerFile().getSize(), 0);

    const auto m = settings.getMakerOptions();
    EXPECT_FALSE (m.leftHandedMouse);
    EXPECT_FALSE (m.darkTheme);
    EXPECT_FALSE (m.accelerateGui);
    EXPECT_TRUE (m.notifications);

    ASSERT_TRUE (settings.saveMakerSettings());
    EXPECT_EQ (makerFile().loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QUORVANE_GLOBAL_SETTINGS/>\r\n");
    ASSERT_TRUE (settings.saveProductSettings());
    EXPECT_EQ (productFile().loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Velmora_GLOBAL_SETTINGS/>\r\n");
}

TEST_F (SettingsFolder, AttributesAreSortedIgnoringCase)
{
    settingsDir().createDirectory();
    ASSERT_TRUE (makerFile().replaceWithText ("<QUORVANE_GLOBAL_SETTINGS b=\"1\" A=\"2\" c=\"3\"><child/></QUORVANE_GLOBAL_SETTINGS>"));
    GlobalSettings settings;
    // Loading sorts the attributes and drops child elements, so the save below writes the file
    // back sorted and without the child.
    const auto* e = settings.loadMakerSettings();
    ASSERT_EQ (e->getNumAttributes(), 3);
    EXPECT_EQ (e->getAttributeName (0), "A");
    EXPECT_EQ (e->getAttributeName (1), "b");
    EXPECT_EQ (e->getAttributeName (2), "c");
    EXPECT_EQ (e->getNumChildElements(), 0);

    ASSERT_TRUE (settings.saveMakerSettings());
    EXPECT_EQ (makerFile().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QUORVANE_GLOBAL_SETTINGS A=\"2\" b=\"1\" c=\"3\"/>\r\n");
}

TEST_F (SettingsFolder, ProductFileLayoutByteForByte)
{
    Options o;
    o.windowSize = 1.25;
    o.brightness = 0.25f;
    o.contrast = -0.5f;
    o.caseSound = false;
    o.tailBlockSize = 1024;
    o.reduceCpuLoad = true;
    GlobalSettings settings;
    // All seven keys are written, including one left at its default, as LoadIRinAudioThread with
    // its 0 shows.
    ASSERT_TRUE (settings.saveProductOptions (o));
    // the framework's default text format: declaration, a blank line, a new line before the
    // next attribute once a line passes 60 columns, attributes aligned, CR LF everywhere
    EXPECT_EQ (productFile().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<Velmora_GLOBAL_SETTINGS Brightness=\"0.25\" CaseSound=\"0\" Contrast=\"-0.5\" LoadIRinAudioThread=\"0\"\r\n"
               "                         ReduceCPUload=\"1\" TailBlockSize=\"1024\" WindowSize=\"1.25\"/>\r\n");
}

TEST_F (SettingsFolder, OptionsRoundTripThroughTheFile)
{
    Options o;
    o.windowSize = 0.75;
    o.brightness = -0.3f;
    o.contrast = 0.15f;
    o.caseSound = false;
    o.tailBlockSize = 256;
    o.loadIrInAudioThread = true;
    o.reduceCpuLoad = true;
    // Written by a temporary store and read by another, so the values have to pass through the
    // file and not through a held copy.
    ASSERT_TRUE (GlobalSettings().saveProductOptions (o));

    GlobalSettings reader;
    const auto r = reader.getProductOptions();
    EXPECT_EQ (r.windowSize, 0.75);
    // -0.3 has no exact binary form, so the text in the file must carry enough digits to give back
    // the very same float.
    EXPECT_EQ (r.brightness, -0.3f); // the menu ticks its step by exact comparison
    EXPECT_EQ (r.contrast, 0.15f);
    EXPECT_FALSE (r.caseSound);
    EXPECT_EQ (r.tailBlockSize, 256);
    EXPECT_TRUE (r.loadIrInAudioThread);
    EXPECT_TRUE (r.reduceCpuLoad);
}

TEST_F (SettingsFolder, SavingOptionsKeepsWhatOthersWroteAndClampsTheWindowSize)
{
    writeProduct ("<Velmora_GLOBAL_SETTINGS Other=\"kept\"/>");
    GlobalSettings settings;
    Options o;
    // The allowed range is 0.5 to 2, so 5 is stored as 2. NaN, tested further down, cannot be
    // clamped and becomes the default of 1.
    o.windowSize = 5.0;
    ASSERT_TRUE (settings.saveProductOptions (o));
    const auto xml = juce::parseXML (productFile());
    EXPECT_EQ (xml->getStringAttribute ("Other"), "kept");
    EXPECT_EQ (xml->getStringAttribute ("WindowSize"), "2");

    o.windowSize = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE (settings.saveProductOptions (o));
    EXPECT_EQ (juce::parseXML (productFile())->getStringAttribute ("WindowSize"), "1");
}

TEST_F (SettingsFolder, HeldCopyIsKeptUntilReloaded)
{
    writeProduct ("<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"/>");
    GlobalSettings settings;
    EXPECT_EQ (settings.getProductOptions().windowSize, 1.5);
    // The file changes behind the store's back: the next getter still answers from memory, and
    // only the explicit load picks up 0.75.
    writeProduct ("<Velmora_GLOBAL_SETTINGS WindowSize=\"0.75\"/>");
    EXPECT_EQ (settings.getProductOptions().windowSize, 1.5);
    settings.loadProductSettings();
    EXPECT_EQ (settings.getProductOptions().windowSize, 0.75);
}

TEST_F (SettingsFolder, RawAccessorsWriteTextsOfNumbers)
{
    // Values are kept as attribute text, so an int of 1 reads back as a true bool. A missing name
    // gives the caller's fallback, or 0 from getProductInt, which is called without one.
    GlobalSettings settings;
    settings.setMakerInt ("QV-LHMouse", 1);
    settings.setMakerString ("Name", "x y");
    settings.setProductInt ("TailBlockSize", 64);
    settings.setProductDouble ("WindowSize", 0.5);
    EXPECT_TRUE (settings.getMakerBool ("QV-LHMouse", false));
    EXPECT_EQ (settings.getMakerString ("Name", {}), "x y");
    EXPECT_EQ (settings.getMakerString ("Missing", "fallback"), "fallback");
    EXPECT_EQ (settings.getProductInt ("TailBlockSize"), 64);
    EXPECT_EQ (settings.getProductInt ("Missing"), 0);
    EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 0.5);
    EXPECT_EQ (settings.getProductDouble ("Missing", 3.0), 3.0);
    EXPECT_TRUE (settings.getProductBool ("Missing", true));
    EXPECT_FALSE (productFile().exists() && productFile().getSize() > 0); // nothing on disk before a save
}

//==============================================================================
struct ReadCase
{
    const char* attributes; // of the root element
    // Bools, ints and floats are all widened to double, which holds each of them exactly, so one
    // table and one comparison serve all options.
    std::function<double (GlobalSettings&)> read;
    double expected;
    const char* what;
};

std::ostream& operator<< (std::ostream& os, const ReadCase& c) { return os << c.what << " from [" << c.attributes << "]"; }

double windowSize (GlobalSettings& s) { return s.getProductOptions().windowSize; }
double brightness (GlobalSettings& s) { return s.getProductOptions().brightness; }
double contrast (GlobalSettings& s) { return s.getProductOptions().contrast; }
double caseSound (GlobalSettings& s) { return s.getProductOptions().caseSound; }
double tailBlockSize (GlobalSettings& s) { return s.getProductOptions().tailBlockSize; }
double loadIrInAudioThread (GlobalSettings& s) { return s.getProductOptions().loadIrInAudioThread; }
double reduceCpuLoad (GlobalSettings& s) { return s.getProductOptions().reduceCpuLoad; }
double leftHanded (GlobalSettings& s) { return s.getMakerOptions().leftHandedMouse; }
double darkTheme (GlobalSettings& s) { return s.getMakerOptions().darkTheme; }
double accelerateGui (GlobalSettings& s) { return s.getMakerOptions().accelerateGui; }
double notifications (GlobalSettings& s) { return s.getMakerOptions().notifications; }

// SettingsFolder already brings the gtest Test base, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class ReadKey : public SettingsFolder, public ::testing::WithParamInterface<ReadCase> {};

TEST_P (ReadKey, GivesDefaultOrClampedValue)
{
    const auto c = GetParam();
    // The leading space separates the root name from the attributes, and an empty string leaves a
    // valid element with none. The same text goes into both files, since a case does not say which
    // file its reader asks.
    const auto body = juce::String (" ") + c.attributes + "/>";
    settingsDir().createDirectory();
    ASSERT_TRUE (productFile().replaceWithText ("<Velmora_GLOBAL_SETTINGS" + body));
    ASSERT_TRUE (makerFile().replaceWithText ("<QUORVANE_GLOBAL_SETTINGS" + body));
    GlobalSettings settings;
    EXPECT_DOUBLE_EQ (c.read (settings), c.expected);
}

// Out-of-range numbers are clamped, 3 to 2 and 0.1 to 0.5, but infinities count as invalid and
// give the default, not the nearest limit. TailBlockSize is not clamped: 32 and 8192 are taken,
// while 16, 1000, 16384 and -64 fall back to 0.
INSTANTIATE_TEST_SUITE_P (Product, ReadKey, ::testing::Values (
    ReadCase { "", windowSize, 1.0, "WindowSize" },
    ReadCase { "WindowSize=\"1.25\"", windowSize, 1.25, "WindowSize" },
    ReadCase { "WindowSize=\"3\"", windowSize, 2.0, "WindowSize" },
    ReadCase { "WindowSize=\"0.1\"", windowSize, 0.5, "WindowSize" },
    ReadCase { "WindowSize=\"nan\"", windowSize, 1.0, "WindowSize" },
    ReadCase { "WindowSize=\"inf\"", windowSize, 1.0, "WindowSize" },
    ReadCase { "WindowSize=\"-inf\"", windowSize, 1.0, "WindowSize" },
    ReadCase { "windowsize=\"1.5\"", windowSize, 1.0, "WindowSize" }, // keys match case
    ReadCase { "", brightness, 0.0, "Brightness" },
    ReadCase { "Brightness=\"0.25\"", brightness, 0.25, "Brightness" },
    ReadCase { "Brightness=\"0.9\"", brightness, 0.5, "Brightness" },
    ReadCase { "Brightness=\"-0.9\"", brightness, -0.5, "Brightness" },
    ReadCase { "Brightness=\"nan\"", brightness, 0.0, "Brightness" },
    ReadCase { "", contrast, 0.0, "Contrast" },
    ReadCase { "Contrast=\"-2\"", contrast, -0.5, "Contrast" },
    ReadCase { "Contrast=\"0.7\"", contrast, 0.5, "Contrast" },
    ReadCase { "Contrast=\"NaN\"", contrast, 0.0, "Contrast" },
    ReadCase { "", caseSound, 1.0, "CaseSound" },
    ReadCase { "CaseSound=\"0\"", caseSound, 0.0, "CaseSound" },
    ReadCase { "CaseSound=\"1\"", caseSound, 1.0, "CaseSound" },
    ReadCase { "", tailBlockSize, 0.0, "TailBlockSize" },
    ReadCase { "TailBlockSize=\"x\"", tailBlockSize, 0.0, "TailBlockSize" },
    ReadCase { "TailBlockSize=\"32\"", tailBlockSize, 32.0, "TailBlockSize" },
    ReadCase { "TailBlockSize=\"8192\"", tailBlockSize, 8192.0, "TailBlockSize" },
    ReadCase { "TailBlockSize=\"16\"", tailBlockSize, 0.0, "TailBlockSize" },
    ReadCase { "TailBlockSize=\"1000\"", tailBlockSize, 0.0, "TailBlockSize" },
    ReadCase { "TailBlockSize=\"16384\"", tailBlockSize, 0.0, "TailBlockSize" },
    ReadCase { "TailBlockSize=\"1073741824\"", tailBlockSize, 0.0, "TailBlockSize" },
    ReadCase { "TailBlockSize=\"-64\"", tailBlockSize, 0.0, "TailBlockSize" },
    ReadCase { "", loadIrInAudioThread, 0.0, "LoadIRinAudioThread" },
    ReadCase { "LoadIRinAudioThread=\"1\"", loadIrInAudioThread, 1.0, "LoadIRinAudioThread" },
    ReadCase { "", reduceCpuLoad, 0.0, "ReduceCPUload" },
    ReadCase { "ReduceCPUload=\"1\"", reduceCpuLoad, 1.0, "ReduceCPUload" }));

// Notifications are on unless the file says 0; the other three options are off until set to 1.
INSTANTIATE_TEST_SUITE_P (Maker, ReadKey, ::testing::Values (
    ReadCase { "", leftHanded, 0.0, "QV-LHMouse" },
    ReadCase { "QV-LHMouse=\"1\"", leftHanded, 1.0, "QV-LHMouse" },
    ReadCase { "", darkTheme, 0.0, "QV-DarkTheme" },
    ReadCase { "QV-DarkTheme=\"1\"", darkTheme, 1.0, "QV-DarkTheme" },
    ReadCase { "", accelerateGui, 0.0, "QV-AccelerateGUI" },
    ReadCase { "QV-AccelerateGUI=\"1\"", accelerateGui, 1.0, "QV-AccelerateGUI" },
    ReadCase { "", notifications, 1.0, "QV-pn1" },
    ReadCase { "QV-pn1=\"0\"", notifications, 0.0, "QV-pn1" }));

//==============================================================================
struct BadFile
{
    const char* name;
    std::function<void (const juce::File&)> make;
};

std::ostream& operator<< (std::ostream& os, const BadFile& b) { return os << b.name; }

class BadSettingsFile : public SettingsFolder, public ::testing::WithParamInterface<BadFile> {};

TEST_P (BadSettingsFile, ReadsEveryDefault)
{
    settingsDir().createDirectory();
    GetParam().make (productFile());
    GlobalSettings settings;
    const auto o = settings.getProductOptions();
    const Options d;
    EXPECT_EQ (o.windowSize, d.windowSize);
    EXPECT_EQ (o.brightness, d.brightness);
    EXPECT_EQ (o.contrast, d.contrast);
    EXPECT_EQ (o.caseSound, d.caseSound);
    EXPECT_EQ (o.tailBlockSize, d.tailBlockSize);
    EXPECT_EQ (o.loadIrInAudioThread, d.loadIrInAudioThread);
    EXPECT_EQ (o.reduceCpuLoad, d.reduceCpuLoad);
    // Even with nothing usable on disk, the load returns an element with the product's own root
    // name, as it does for a new installation.
    EXPECT_TRUE (settings.loadProductSettings()->hasTagName ("Velmora_GLOBAL_SETTINGS"));
}

void text (const juce::File& f, const char* t) { f.replaceWithText (t); }

// Several rows carry WindowSize 1.5, so a store that took over part of a broken file would answer
// 1.5 and not the default of 1. The parser loop and the pipe would show up as a test that hangs,
// since nothing ever writes to the pipe.
INSTANTIATE_TEST_SUITE_P (Table, BadSettingsFile, ::testing::Values (
    BadFile { "empty", [] (auto& f) { f.create(); } },
    BadFile { "garbage", [] (auto& f) { text (f, "WindowSize=1.5 not xml at all"); } },
    BadFile { "cut off", [] (auto& f) { text (f, "<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\" Brigh"); } },
    BadFile { "processing instruction before text", [] (auto& f) // the framework's parser loops for ever
        { text (f, "<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"><?p?>x</Velmora_GLOBAL_SETTINGS>"); } },
    BadFile { "binary", [] (auto& f) { const char bytes[] = { 0, 1, 2, (char) 0xff, (char) 0xfe, 0 }; f.replaceWithData (bytes, sizeof (bytes)); } },
    BadFile { "huge", [] (auto& f) {
        // 2 << 20 is 2097152 characters of padding, well past the size limit that the next table
        // tests.
        juce::String big ("<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\" Padding=\"");
        text (f, (big + juce::String::repeatedString ("x", 2 << 20) + "\"/>").toRawUTF8()); } },
    BadFile { "folder", [] (auto& f) { f.createDirectory(); } },
    BadFile { "pipe", [] (auto& f) { mkfifo (f.getFullPathName().toRawUTF8(), 0600); } })); // a read would block

// One limit for what the store reads and what it writes: a file it wrote always reads back,
// so its next save never replaces the user's settings with defaults.
struct SizedFile
{
    const char* name;
    // Leaves out the 54 bytes of markup around the padding: the largest accepted row makes a file
    // of 1048530 bytes, just under 1 << 20 = 1048576, and the refused one makes 1048630.
    int paddingBytes;
    bool read;
};

std::ostream& operator<< (std::ostream& os, const SizedFile& s) { return os << s.name; }

class SettingsFileSize : public SettingsFolder, public ::testing::WithParamInterface<SizedFile> {};

TEST_P (SettingsFileSize, ReadsUpToTheLimit)
{
    writeProduct ("<Velmora_GLOBAL_SETTINGS Padding=\"" + juce::String::repeatedString ("x", GetParam().paddingBytes)
                  + "\" WindowSize=\"1.5\"/>");
    GlobalSettings settings;
    EXPECT_EQ (settings.getProductOptions().windowSize, GetParam().read ? 1.5 : Options().windowSize);
}

INSTANTIATE_TEST_SUITE_P (Table, SettingsFileSize, ::testing::Values (
    SizedFile { "small", 100, true }, SizedFile { "quarterMegabyteAndMore", 300 << 10, true },
    SizedFile { "justUnderTheLimit", (1 << 20) - 100, true }, SizedFile { "overTheLimit", 1 << 20, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SettingsFolder, ASaveTooLargeToReadBackKeepsThePreviousFile)
{
    writeProduct ("<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"/>");
    GlobalSettings settings;
    settings.loadProductSettings();
    settings.setProductString ("Padding", juce::String::repeatedString ("x", 1 << 20));
    EXPECT_FALSE (settings.saveProductSettings());
    // A new store reads from disk, where the 1.5 must still stand; the one above would answer from
    // its held copy.
    EXPECT_EQ (GlobalSettings().getProductOptions().windowSize, 1.5);
}

TEST_F (SettingsFolder, AShortWriteKeepsThePreviousFile)
{
    writeProduct ("<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"/>");
    GlobalSettings settings;
    settings.setProductDouble ("Brightness", 0.25);
    {
        // Caps files at 16 bytes, far below the size of the saved XML. The inner block ends the
        // limit before the file is read again.
        ScopedFileSizeLimit full (16); // a full disk: the stream reports nothing
        ASSERT_TRUE (full.isActive());
        EXPECT_FALSE (settings.saveProductSettings());
    }
    EXPECT_EQ (GlobalSettings().getProductOptions().windowSize, 1.5);
}

TEST_F (SettingsFolder, EntitiesNeverReadOtherFiles)
{
    writeProduct ("<!DOCTYPE x SYSTEM \"other.dtd\"><Velmora_GLOBAL_SETTINGS WindowSize=\"&e;\"/>");
    // The DTD lies beside the settings file, where a parser that follows external references would
    // find it and turn the entity into 1.5. The check asks only that this text is absent, whatever
    // else the attribute holds.
    settingsDir().getChildFile ("other.dtd").replaceWithText ("<!ENTITY e \"1.5\">");
    GlobalSettings settings;
    EXPECT_FALSE (settings.loadProductSettings()->getStringAttribute ("WindowSize").contains ("1.5"));
}

TEST_F (SettingsFolder, ForeignRootIsKeptAndRead)
{
    // Well-formed XML is accepted although its root has a foreign name, and a save keeps that name
    // instead of writing the product's own.
    writeProduct ("<SomethingElse WindowSize=\"1.5\"/>");
    GlobalSettings settings;
    EXPECT_EQ (settings.getProductOptions().windowSize, 1.5);
    ASSERT_TRUE (settings.saveProductSettings());
    EXPECT_TRUE (juce::parseXML (productFile())->hasTagName ("SomethingElse"));
}

TEST_F (SettingsFolder, FolderInPlaceOfTheFileFailsToSave)
{
    productFile().createDirectory(); // empty: a delete-then-rename save would take its place
    GlobalSettings settings;
    settings.setProductInt ("TailBlockSize", 64);
    EXPECT_FALSE (settings.saveProductSettings());
    EXPECT_FALSE (settings.saveProductOptions ({}));
    EXPECT_TRUE (productFile().isDirectory());
    EXPECT_EQ (settingsDir().findChildFiles (juce::File::findFiles, false).size(), 0); // no temporary left
}

TEST_F (SettingsFolder, UnwritableFolderKeepsThePreviousFile)
{
    // The superuser is not bound by permission bits, so the chmod below would not make the save
    // fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    writeProduct ("<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"/>");
    // 0500 allows listing and reading but no new or renamed entries, so the old file stays
    // readable while a save cannot put a new one in place.
    ASSERT_EQ (chmod (settingsDir().getFullPathName().toRawUTF8(), 0500), 0);
    GlobalSettings settings;
    settings.setProductDouble ("WindowSize", 0.5);
    EXPECT_FALSE (settings.saveProductSettings());
    // Must be undone before the test ends, or the fixture could not delete the folder's content.
    // The check above is an EXPECT, which lets the test reach this line after a failure.
    chmod (settingsDir().getFullPathName().toRawUTF8(), 0700);
    EXPECT_EQ (settings.loadProductSettings()->getStringAttribute ("WindowSize"), "1.5");
}

TEST_F (SettingsFolder, UnreadableFileReadsDefaults)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads anything";
    writeProduct ("<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"/>");
    // The mode need not be restored: deleting a file takes write permission on its folder, not on
    // the file.
    ASSERT_EQ (chmod (productFile().getFullPathName().toRawUTF8(), 0), 0);
    EXPECT_EQ (GlobalSettings().getProductOptions().windowSize, 1.0);
}

//==============================================================================
TEST_F (SettingsFolder, LinkedMakerFolderIsFollowed)
{
    // The maker folder itself may be a link that leads elsewhere, and the store then reports the
    // target's path. Links inside it are judged by whether they stay within the maker folder, as
    // the next tests show.
    const auto elsewhere = root.getChildFile ("synced/Quorvane");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    link (elsewhere, maker());
    GlobalSettings settings;
    EXPECT_EQ (settings.getMakerFolder(), elsewhere);
    EXPECT_TRUE (settings.saveProductOptions ({}));
    EXPECT_TRUE (elsewhere.getChildFile ("Settings/Velmora.qvs").existsAsFile());
}

TEST_F (SettingsFolder, LinkInsideTheMakerFolderIsFollowed)
{
    const auto real = maker().getChildFile ("RealSettings");
    ASSERT_TRUE (real.createDirectory().wasOk());
    link (real, settingsDir());
    GlobalSettings settings;
    EXPECT_EQ (settings.getSettingsFolder(), real);
    EXPECT_TRUE (settings.saveProductOptions ({}));
    EXPECT_TRUE (real.getChildFile ("Velmora.qvs").existsAsFile());
}

TEST_F (SettingsFolder, LinkedSubfolderLeadingOutIsRefused)
{
    const auto outside = root.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    // Settings and Temp both lead out of the maker folder, so the getters for them and for what
    // lies below return an empty File, reads give defaults and saves fail.
    link (outside, settingsDir());
    link (outside, maker().getChildFile ("Temp"));
    GlobalSettings settings;
    EXPECT_EQ (settings.getSettingsFolder(), juce::File());
    EXPECT_EQ (settings.getNewsFolder(), juce::File());
    EXPECT_EQ (settings.getNotificationFile(), juce::File());
    EXPECT_EQ (settings.getProductSettingsFile(), juce::File());
    EXPECT_EQ (settings.getProductOptions().windowSize, 1.0);
    EXPECT_FALSE (settings.saveProductOptions ({}));
    EXPECT_FALSE (settings.saveMakerSettings());
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // Appending a name to an empty File gives a path at the file system's root, so a store that
    // missed the empty result would create this folder.
    EXPECT_FALSE (juce::File ("/Settings").exists());
}

TEST_F (SettingsFolder, LinkedFileLeadingOutIsNeitherReadNorWritten)
{
    const auto outside = root.getChildFile ("outside.qvs");
    ASSERT_TRUE (outside.replaceWithText ("<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"/>"));
    link (outside, productFile());
    // The maker file is a dangling link: its target does not exist, and a plain write through it
    // would create that target.
    link (root.getChildFile ("missing.qvs"), makerFile());
    GlobalSettings settings;
    EXPECT_EQ (settings.getProductOptions().windowSize, 1.0);
    EXPECT_FALSE (settings.saveProductOptions ({}));
    EXPECT_EQ (outside.loadFileAsString(), "<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"/>");
    EXPECT_TRUE (settings.getMakerOptions().notifications);
    EXPECT_FALSE (settings.saveMakerSettings());
    EXPECT_FALSE (root.getChildFile ("missing.qvs").exists()); // a dangling link is not created through
}

TEST_F (SettingsFolder, LinkedFileInsideIsReadAndWrittenInPlace)
{
    const auto real = maker().getChildFile ("Shared/Velmora.qvs");
    real.getParentDirectory().createDirectory();
    ASSERT_TRUE (real.replaceWithText ("<Velmora_GLOBAL_SETTINGS WindowSize=\"1.5\"/>"));
    link (real, productFile());
    GlobalSettings settings;
    EXPECT_EQ (settings.getProductOptions().windowSize, 1.5);
    settings.setProductDouble ("WindowSize", 0.75);
    EXPECT_TRUE (settings.saveProductSettings());
    // Renaming a temporary file over the link's own path would turn the link into an ordinary
    // file; the new content has to go to the link's target.
    EXPECT_TRUE (kestrel::Platform::isLink (productFile()));
    EXPECT_EQ (juce::parseXML (real)->getStringAttribute ("WindowSize"), "0.75");
}

TEST_F (SettingsFolder, FileInPlaceOfAFolderGivesNoFolder)
{
    maker().getParentDirectory().createDirectory();
    // An ordinary file holds the place where the maker folder belongs. The store must neither
    // delete it nor build folders over it, so the folder getters asked here answer with an empty
    // File.
    ASSERT_TRUE (maker().replaceWithText ("not a folder"));
    GlobalSettings settings;
    EXPECT_EQ (settings.getMakerFolder(), juce::File());
    EXPECT_EQ (settings.getUserDataFolder(), juce::File());
    EXPECT_EQ (settings.getMakerOptions().notifications, true);
    EXPECT_FALSE (settings.saveMakerSettings());
    EXPECT_EQ (maker().loadFileAsString(), "not a folder");
}

TEST (GlobalSettingsModule, IsTheFileThatHoldsTheCode)
{
    // On Linux /proc/self/exe links to the running program. The store is linked into the test
    // program, so that program is the module expected here.
    EXPECT_EQ (GlobalSettings::getModuleFile(), kestrel::Platform::resolveLink (juce::File ("/proc/self/exe")));
}
} // namespace
