/*
 * Checks the platform layer against the real system: where shared data goes, how symbolic links
 * are treated, how one file replaces another and which executable holds a given address. The
 * folder cases set XDG_DATA_HOME and HOME around a single call and compare the path. The file
 * cases work in a uniquely named temporary folder, which is removed after each test.
 */
#include "core/platform/Platform.h"
#include "unit/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <pwd.h>
#include <unistd.h>

namespace
{
// Reads the home folder from the user database, which does not depend on HOME. It is the last
// resort when neither variable is usable.
juce::String passwordHome()
{
    return juce::String::fromUTF8 (getpwuid (getuid())->pw_dir);
}

struct BaseCase
{
    const char* xdgDataHome; // null: unset
    const char* home;        // null: unset
    const char* expected;    // null: the password database's home + "/.local/share"
};

// Streaming a null character pointer is undefined, so an unset variable is printed as a word.
std::ostream& operator<< (std::ostream& os, const BaseCase& c)
{
    return os << "XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
}

class CommonDocumentsPath : public ::testing::TestWithParam<BaseCase> {};

TEST_P (CommonDocumentsPath, FollowsTheXdgRules)
{
    const auto c = GetParam();
    // Both are named objects so that the settings stay in force until the path has been fetched.
    const ScopedEnvironment xdg ("XDG_DATA_HOME", c.xdgDataHome);
    const ScopedEnvironment home ("HOME", c.home);
    const auto expected = c.expected != nullptr ? juce::String (c.expected) : passwordHome() + "/.local/share";
    EXPECT_EQ (kestrel::Platform::getCommonDocumentsPath(), expected);
}

// A value counts only if it is absolute and not the root; otherwise the next source is tried, from
// XDG_DATA_HOME to HOME to the user database. Trailing slashes are dropped, so "/data/me//" gives
// "/data/me".
INSTANTIATE_TEST_SUITE_P (Table, CommonDocumentsPath, ::testing::Values (
    BaseCase { "/data/me", "/home/me", "/data/me" },
    BaseCase { "/data/me//", "/home/me", "/data/me" },
    BaseCase { nullptr, "/home/me", "/home/me/.local/share" },
    BaseCase { "", "/home/me/", "/home/me/.local/share" },
    BaseCase { "relative/data", "/home/me", "/home/me/.local/share" }, // invalid by the XDG rules
    BaseCase { "/", "/home/me", "/home/me/.local/share" },             // never the root
    BaseCase { nullptr, "relative", nullptr },
    BaseCase { nullptr, "/", nullptr },
    BaseCase { nullptr, nullptr, nullptr }));

class PlatformFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("platform-" + juce::Uuid().toString());
        ASSERT_TRUE (dir.createDirectory().wasOk());
        dir = kestrel::Platform::resolveLink (dir); // compare canonical paths
    }
    // The false argument keeps the deletion from following links, so toFolder is removed as a
    // link.
    void TearDown() override { dir.deleteRecursively (false); }

    juce::File dir;
};

TEST_F (PlatformFiles, RecognisesLinksWithoutFollowingThem)
{
    const auto folder = dir.getChildFile ("folder");
    const auto file = dir.getChildFile ("file");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("x"));
    const auto toFolder = dir.getChildFile ("toFolder");
    const auto toFile = dir.getChildFile ("toFile");
    const auto dangling = dir.getChildFile ("dangling");
    ASSERT_EQ (symlink (folder.getFullPathName().toRawUTF8(), toFolder.getFullPathName().toRawUTF8()), 0);
    // The target text is stored as given and resolved against the folder that holds the link, not
    // the working directory.
    ASSERT_EQ (symlink ("file", toFile.getFullPathName().toRawUTF8()), 0); // relative target
    ASSERT_EQ (symlink ("missing", dangling.getFullPathName().toRawUTF8()), 0);

    using kestrel::Platform;
    EXPECT_TRUE (Platform::isLink (toFolder));
    EXPECT_TRUE (Platform::isLink (toFile));
    EXPECT_TRUE (Platform::isLink (dangling));
    EXPECT_FALSE (Platform::isLink (folder));
    EXPECT_FALSE (Platform::isLink (file));
    EXPECT_FALSE (Platform::isLink (dir.getChildFile ("missing")));
    EXPECT_FALSE (Platform::isLink (juce::File()));

    // Unlike isLink, this check looks at the target: a link to a file counts, while a dangling
    // link does not. "/dev/zero" exists but is a device.
    EXPECT_TRUE (Platform::isRegularFile (file));
    EXPECT_TRUE (Platform::isRegularFile (toFile));
    EXPECT_FALSE (Platform::isRegularFile (folder));
    EXPECT_FALSE (Platform::isRegularFile (dangling));
    EXPECT_FALSE (Platform::isRegularFile (juce::File ("/dev/zero")));

    EXPECT_EQ (Platform::resolveLink (toFolder), folder);
    EXPECT_EQ (Platform::resolveLink (toFile), file);
    // With no target to resolve to, the result is the empty File and not the link's own path.
    EXPECT_EQ (Platform::resolveLink (dangling), juce::File());
}

TEST_F (PlatformFiles, ReplaceFileSwapsWholeFilesButNeverAFolder)
{
    const auto source = dir.getChildFile ("new");
    const auto target = dir.getChildFile ("target");
    ASSERT_TRUE (source.replaceWithText ("new"));
    ASSERT_TRUE (target.replaceWithText ("old"));
    EXPECT_TRUE (kestrel::Platform::replaceFile (source, target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_FALSE (source.exists());

    const auto folder = dir.getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory().wasOk()); // empty: a delete-then-move would remove it
    // The first replacement used up the source, so it has to be written again.
    ASSERT_TRUE (source.replaceWithText ("new"));
    EXPECT_FALSE (kestrel::Platform::replaceFile (source, folder));
    EXPECT_TRUE (folder.isDirectory());
}

TEST (PlatformModule, NamesTheExecutableThatHoldsTheCode)
{
    char exe[PATH_MAX];
    ASSERT_NE (realpath ("/proc/self/exe", exe), nullptr);
    // A static object lies in the image of the executable, which a stack variable would not, so
    // its address identifies the module.
    static const int here = 0;
    EXPECT_EQ (kestrel::Platform::getModuleFile (&here).getFullPathName(), juce::String (exe));
    EXPECT_EQ (kestrel::Platform::getModuleFile (nullptr), juce::File());
}
} // namespace
