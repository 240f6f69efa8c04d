/*
 * Runs LinkLauncher::open against a scripted xdg-open and reads back what reached its command
 * line. The fixture puts a temporary directory in front of PATH, the script there writes its
 * arguments to a file, and recorded() waits for that file. Accepted links must arrive as one
 * unchanged argument, while refused ones must return false and leave no file behind. PATH belongs
 * to the whole process, so TearDown restores it before deleting the directory.
 */
#include "core/platform/LinkLauncher.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
/** A stand-in xdg-open first on PATH that records its arguments, one per line. */
class LinkLauncherWithStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("velmora-xdg-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
        dir.createDirectory();
        record = dir.getChildFile ("args");
        partial = dir.getChildFile ("args.part");
        // the record appears whole: written aside, then renamed once every line is in
        const auto script = dir.getChildFile ("xdg-open");
        const auto part = "'" + partial.getFullPathName() + "'";
        // The first command creates the partial file even when no argument comes, so the rename
        // still has something to move. A link split in two would show up as two lines. Plain "\n"
        // endings and no byte order mark let the system recognise the #!/bin/sh line.
        script.replaceWithText ("#!/bin/sh\n: >> " + part + "\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " + part
                                    + "; done\nmv " + part + " '" + record.getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        oldPath = std::getenv ("PATH");
        setenv ("PATH", (dir.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        dir.deleteRecursively();
    }

    juce::StringArray recorded() const
    {
        // the stand-in runs detached from us: give a loaded machine time to start and finish it
        for (int i = 0; i < 2000 && ! record.existsAsFile(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result can't do.
        EXPECT_TRUE (record.existsAsFile()) << "the stand-in xdg-open had not finished after 20 s";
        return juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
    }

    juce::File dir, record, partial;
    juce::String oldPath;
};

using kestrel::LinkLauncher;

class AcceptedLink : public LinkLauncherWithStandIn, public ::testing::WithParamInterface<const char*> {};

TEST_P (AcceptedLink, OpensAFixedHttpsLinkAsOneArgument)
{
    ASSERT_TRUE (LinkLauncher::open (GetParam()));
    EXPECT_EQ (recorded(), juce::StringArray (GetParam()));
}

// every link the editor's menus and panels offer
INSTANTIATE_TEST_SUITE_P (FixedList, AcceptedLink, ::testing::Values (
    LinkLauncher::makerSite, LinkLauncher::accountPage, LinkLauncher::productPage, LinkLauncher::discordInvite,
    LinkLauncher::instagramPage, LinkLauncher::blueskyProfile, LinkLauncher::facebookPage,
    LinkLauncher::youtubeChannel));

TEST (LinkLauncher, FixedListHoldsOnlyHttpsLinks)
{
    // A link added to the list needs this count raised, and an entry in the FixedList values above
    // to be opened by a test.
    EXPECT_EQ (LinkLauncher::allowedLinks().size(), 8);
    for (const auto& link : LinkLauncher::allowedLinks())
        EXPECT_TRUE (link.startsWith ("https://")) << link;
}

struct Refused
{
    const char* url;
};

TEST_F (LinkLauncherWithStandIn, RefusesEverythingElse)
{
    const Refused table[] = { { "http://www.quorvane.com/account" }, { "https://www.quorvane.com/account; rm -rf ~" },
                              { "https://evil.example/" }, { "file:///etc/passwd" }, { "" }, { "#" },
                              { "https://www.quorvane.com/account\nhttps://evil.example/" },
                              { "https://www.quorvane.com.evil.example" }, { "HTTPS://WWW.QUORVANE.COM" },
                              { "https://www.quorvane.com " }, { "https://discord.gg/quorvane/../../evil" },
                              { "https://www.quorvane.com\"$(touch /tmp/velmora-pwned)\"" },
                              { "https://www.youtube.com/@quorvane`id`" }, { "/usr/bin/xterm" } };
    for (const auto& r : table)
        EXPECT_FALSE (kestrel::LinkLauncher::open (r.url)) << r.url;
    // The script runs detached, so a launch would show only after open() has returned. The partial
    // file reveals a script that has started but not finished.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_FALSE (record.existsAsFile() || partial.existsAsFile());
}
} // namespace
