/*
 * Checks reading and writing of preset files against a real folder on disk. Writing returns an
 * empty string on success and a message on failure; reading returns the parsed element, or null
 * when the file is refused. The tests cover the exact text format, a table of files that must be
 * refused, links, permissions and a write that fails halfway. Each test gets a folder of its own,
 * removed when the fixture is destroyed.
 */
#include "core/PresetFile.h"
#include "core/UntrustedXml.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using kestrel::PresetFile;

class PresetFileOnDisk : public ::testing::Test
{
protected:
    PresetFileOnDisk()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("presets-" + juce::Uuid().toString());
        root.createDirectory();
    }
    ~PresetFileOnDisk() override
    {
        // One test takes the write permission from this folder; without giving it back, the
        // entries inside could not be deleted.
        chmod (root.getFullPathName().toRawUTF8(), 0755);
        // The argument false keeps the deletion from following links to their targets.
        root.deleteRecursively (false);
    }

    // Parses a new element on each call, so a test may change its copy without affecting a later
    // comparison.
    static std::unique_ptr<juce::XmlElement> state()
    {
        return juce::parseXML ("<Velmora_SETTINGS Input=\"0.5\" SpringType=\"RE-201 (dark)\" Version=\"1.3.5\" Editor=\"0\"/>");
    }

    juce::File file (const juce::String& name) const { return root.getChildFile (name); }

    juce::File written (const juce::String& name, const juce::String& text) const
    {
        const auto f = file (name);
        // The null line ending writes the text's line ends as they are; the default would turn
        // them into CR LF.
        f.replaceWithText (text, false, false, nullptr);
        return f;
    }

    juce::File root;
};

TEST_F (PresetFileOnDisk, WritesTheFrameworksTextFormatAndReadsItBack)
{
    const auto f = file ("Bright.qvp");
    EXPECT_EQ (PresetFile::write (*state(), f), "");

    const auto text = f.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n"));
    // containsAnyOf takes its argument as a set of characters, so once the pairs are removed a
    // single CR or LF left over is found.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")); // only CR LF pairs
    EXPECT_LT (text.indexOfIgnoreCase (PresetFile::loadMarker()), PresetFile::markerWindow);
    EXPECT_EQ (PresetFile::loadMarker().length(), 7);
    EXPECT_EQ (PresetFile::saveMarker().length(), 7);

    const auto back = PresetFile::read (f);
    ASSERT_NE (back, nullptr);
    // With false the order of the attributes must match as well.
    EXPECT_TRUE (back->isEquivalentTo (state().get(), false));
}

TEST_F (PresetFileOnDisk, LongElementsWrapAtSixtyColumns)
{
    auto element = state();
    for (int i = 0; i < 30; ++i)
        element->setAttribute ("Value" + juce::String (i), "0.123");
    const auto f = file ("Long.qvp");
    ASSERT_EQ (PresetFile::write (*element, f), "");
    // the framework's wrapping: a new line for the next attribute once one passes column 60
    EXPECT_EQ (f.loadFileAsString(), element->toString (juce::XmlElement::TextFormat()));
    // Guards the comparison above: thirty added attributes of about 15 characters need several
    // lines, so a result without wrapping fails here.
    EXPECT_GT (juce::StringArray::fromLines (f.loadFileAsString()).size(), 5);
}

struct Refused
{
    const char* name;
    // A function and not a ready file, because the table is built before a fixture has created its
    // folder. It makes the file when the test runs and returns the path to read.
    std::function<juce::File (const juce::File& root)> make;
};

std::ostream& operator<< (std::ostream& os, const Refused& r) { return os << r.name; }

// Does the same as the fixture's written(), but as a free function that the table's lambdas can
// call without a fixture.
juce::File put (const juce::File& root, const char* name, const juce::String& text)
{
    const auto f = root.getChildFile (name);
    f.replaceWithText (text, false, false, nullptr);
    return f;
}

// Has no SpringType attribute, which lets the replacement test tell this earlier content from what
// state() writes.
const juce::String goodText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Velmora_SETTINGS Input=\"0.5\"/>\r\n";

class PresetFilesRefused : public PresetFileOnDisk, public ::testing::WithParamInterface<Refused> {};

TEST_P (PresetFilesRefused, GiveNoElement)
{
    EXPECT_EQ (PresetFile::read (GetParam().make (root)), nullptr);
}

// MarkerAfter4096Bytes has 21 characters of declaration and 5000 spaces, so the element starts at
// 5021. CutOff drops the last 8 characters and ends right after the opening quote of Input.
// TooLarge passes the limit because the value alone fills it and the markup comes on top. Opening
// a pipe without a writer would block, and /dev/zero never reaches an end, so both must be refused
// before a plain read.
INSTANTIATE_TEST_SUITE_P (Table, PresetFilesRefused, ::testing::Values (
    Refused { "Missing", [] (const juce::File& r) { return r.getChildFile ("none.qvp"); } },
    Refused { "MissingFolder", [] (const juce::File& r) { return r.getChildFile ("no/such/folder/a.qvp"); } },
    Refused { "Empty", [] (const juce::File& r) { return put (r, "empty.qvp", ""); } },
    Refused { "Folder", [] (const juce::File& r) { auto d = r.getChildFile ("dir.qvp"); d.createDirectory(); return d; } },
    Refused { "NoMarker", [] (const juce::File& r) { return put (r, "other.qvp", "<Other Input=\"0.5\"/>"); } },
    Refused { "MarkerAfter4096Bytes", [] (const juce::File& r)
        { return put (r, "late.qvp", "<?xml version=\"1.0\"?>" + juce::String::repeatedString (" ", 5000) + "<Velmora_SETTINGS Input=\"0.5\"/>"); } },
    Refused { "BrokenXml", [] (const juce::File& r) { return put (r, "broken.qvp", "<Velmora_SETTINGS Input=\"0.5\" <<>"); } },
    Refused { "CutOff", [] (const juce::File& r) { return put (r, "cut.qvp", goodText.substring (0, goodText.length() - 8)); } },
    Refused { "Entities", [] (const juce::File& r)
        { return put (r, "dtd.qvp", "<!DOCTYPE v [<!ENTITY e SYSTEM \"/etc/passwd\">]><Velmora_SETTINGS Preset=\"&e;\"/>"); } },
    Refused { "ProcessingInstructionBeforeText", [] (const juce::File& r)
        { return put (r, "pi.qvp", "<Velmora_SETTINGS Input=\"0.5\"><?p?>x</Velmora_SETTINGS>"); } },
    Refused { "TooLarge", [] (const juce::File& r)
        { return put (r, "big.qvp", "<Velmora_SETTINGS Input=\"0.5\" X=\"" + juce::String::repeatedString ("x", kestrel::UntrustedXml::maximumBytes) + "\"/>"); } },
    Refused { "DanglingLink", [] (const juce::File& r)
        { auto l = r.getChildFile ("dangling.qvp"); symlink ("/nonexistent/x.qvp", l.getFullPathName().toRawUTF8()); return l; } },
    Refused { "Pipe", [] (const juce::File& r) // must not block on the read
        { auto p = r.getChildFile ("pipe.qvp"); mkfifo (p.getFullPathName().toRawUTF8(), 0644); return p; } },
    Refused { "Device", [] (const juce::File&) { return juce::File ("/dev/zero"); } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PresetFileOnDisk, TheMarkerIsFoundIgnoringCaseInTheFirst4096Bytes)
{
    EXPECT_NE (PresetFile::read (written ("small.qvp", "<velmora_settings Input=\"0.5\"/>")), nullptr);
    // The element starts at 21 + 4000 = 4021, so its name still ends inside the first 4096 bytes.
    const auto nearEnd = "<?xml version=\"1.0\"?>" + juce::String::repeatedString (" ", 4000) + "<Velmora_SETTINGS Input=\"0.5\"/>";
    EXPECT_NE (PresetFile::read (written ("near.qvp", nearEnd)), nullptr);
}

TEST_F (PresetFileOnDisk, ALinkToAPresetIsRead)
{
    const auto target = written ("real.qvp", goodText);
    const auto link = file ("link.qvp");
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // Links as such are not refused; the DanglingLink row fails because its target does not exist.
    EXPECT_NE (PresetFile::read (link), nullptr);
}

TEST_F (PresetFileOnDisk, AnUnreadableFileIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const auto f = written ("locked.qvp", goodText);
    // The destructor can still remove this file, since deleting needs permission on the folder and
    // not on the file.
    chmod (f.getFullPathName().toRawUTF8(), 0);
    EXPECT_EQ (PresetFile::read (f), nullptr);
}

//==============================================================================
TEST_F (PresetFileOnDisk, AMissingFolderIsCreated)
{
    // Two folder levels, User and Dark, are missing and must both be created by the write.
    const auto f = file ("User/Dark/Tail.qvp");
    EXPECT_EQ (PresetFile::write (*state(), f), "");
    EXPECT_NE (PresetFile::read (f), nullptr);
}

TEST_F (PresetFileOnDisk, WritesThroughALinkedFolder)
{
    const auto elsewhere = file ("elsewhere");
    elsewhere.createDirectory();
    const auto linked = file ("linked");
    ASSERT_EQ (symlink (elsewhere.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (PresetFile::write (*state(), linked.getChildFile ("a.qvp")), "");
    // Read back through the real folder, which shows that the write followed the link and did not
    // put a new folder in its place.
    EXPECT_NE (PresetFile::read (elsewhere.getChildFile ("a.qvp")), nullptr);
}

TEST_F (PresetFileOnDisk, ReplacesAnEarlierPreset)
{
    const auto f = written ("same.qvp", goodText);
    EXPECT_EQ (PresetFile::write (*state(), f), "");
    EXPECT_EQ (PresetFile::read (f)->getStringAttribute ("SpringType"), "RE-201 (dark)");
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary file left
}

TEST_F (PresetFileOnDisk, AWriteProtectedPresetIsNotReplaced)
{
    const auto f = written ("keep.qvp", goodText);
    ASSERT_TRUE (f.setReadOnly (true));
    // Renaming a new file over an old one needs only a writable folder, so the file's own
    // protection must be honoured separately.
    EXPECT_NE (PresetFile::write (*state(), f), "");
    EXPECT_EQ (f.loadFileAsString(), goodText);
}

TEST_F (PresetFileOnDisk, AFolderInTheWayIsAnError)
{
    const auto folder = file ("taken.qvp");
    folder.createDirectory();
    EXPECT_NE (PresetFile::write (*state(), folder), "");
    EXPECT_TRUE (folder.isDirectory());

    // A plain file stands where the parent folder is needed, so the folder cannot be created. The
    // last case passes an empty File, which names no place at all.
    written ("plain", "a file where the folder should be");
    EXPECT_NE (PresetFile::write (*state(), file ("plain/a.qvp")), "");
    EXPECT_NE (PresetFile::write (*state(), juce::File()), "");
}

TEST_F (PresetFileOnDisk, AnUnwritableFolderIsAnError)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    chmod (root.getFullPathName().toRawUTF8(), 0555);
    EXPECT_NE (PresetFile::write (*state(), file ("a.qvp")), "");
}

/** Files of this process cannot grow past a few bytes while it lives: a full disk. */
class DiskFull
{
public:
    explicit DiskFull (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        // Exceeding the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error instead, so it must be set before the limit is
        // lowered.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered; a process without privileges could not raise a lowered
        // hard limit again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~DiskFull()
    {
        // Undone in reverse order, so that the signal stays ignored for as long as the small limit
        // holds.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

TEST_F (PresetFileOnDisk, AFullDiskIsAnErrorAndKeepsTheEarlierPreset)
{
    const auto f = written ("full.qvp", goodText);
    juce::String result;
    {
        // The XML declaration with its CR LF is exactly 40 bytes, so nothing of the element fits.
        // The inner block ends the limit before the checks, because it applies to the whole
        // process. The earlier preset was written before it began.
        const DiskFull full (40);
        result = PresetFile::write (*state(), f);
    }
    EXPECT_NE (result, "");
    EXPECT_EQ (f.loadFileAsString(), goodText);
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles), 1);
}
} // namespace
