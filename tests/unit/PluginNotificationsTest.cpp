/*
 * Runs PluginNotifications against a loopback HTTP server, with settings and cache kept in a
 * temporary folder per test. Data reaches the object under test mostly through disk: a helper
 * saves the news address, the on/off switch or an aged cache file, and a refresh then picks these
 * up. The server's canned response, also set before the refresh, stands for the news document. The
 * checks look at the notices, the cache file, the error text and the server's request counters.
 * The last test needs none of this and compares version strings directly.
 */
#include "core/PluginNotifications.h"
#include "core/VelmoraAudioProcessor.h"
#include "support/LoopbackHttpServer.h"
#include "unit/ScopedEnvironment.h"
#include "unit/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace
{
using kestrel::GlobalSettings;
using kestrel::PluginNotifications;

// The default id produces the badge as well as the notice. Lines end in a bare LF, so a downloaded
// copy differs from this text in the cache, while one stored by writeCache() stays byte for byte
// the same.
std::string newsDocument (const std::string& version, const std::string& id = "update-1")
{
    return "<?xml version=\"1.0\"?>\n<QuorvaneNews version=\"" + version + "\" id=\"" + id + "\"/>\n";
}

/** Each test: its own settings folder, a loopback server as the news address. */
class Notifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test name plus a random number keeps repeated or parallel runs from sharing settings
        // and cache.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmora-news-" + juce::String (info->name()) + "-" + juce::String (juce::Random::getSystemRandom().nextInt()));
        folder.createDirectory();
        // The variable has to be set before setAddress() runs, or the loopback address would be
        // saved in the user's real settings.
        xdg.emplace ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8());
        setAddress (server.baseAddress());
    }

    // the next test in this process must not inherit a data folder that is gone (fresh
    // settings there would send it to the built-in news address)
    void TearDown() override
    {
        xdg.reset();
        folder.deleteRecursively();
    }

    // Loads before saving so that other product values are kept. A failed ASSERT_TRUE leaves only
    // this helper; when called from SetUp(), the fatal failure also keeps the test body from
    // running.
    void setAddress (const std::string& address)
    {
        GlobalSettings s;
        s.loadProductSettings();
        s.setProductString (GlobalSettings::newsServerKey, address);
        ASSERT_TRUE (s.saveProductSettings());
    }

    void setSwitch (bool on)
    {
        GlobalSettings s;
        s.loadMakerSettings();
        s.setMakerInt (GlobalSettings::notificationsKey, on ? 1 : 0);
        ASSERT_TRUE (s.saveMakerSettings());
    }

    // Builds a fresh settings object per call, so no test holds settings open while the object
    // under test uses them.
    juce::File cacheFile() const { return GlobalSettings().getNotificationFile(); }

    /** Refreshes and waits for the download thread to end. */
    void refreshAndWait (PluginNotifications& n)
    {
        // When the refresh starts no thread, as with the switch off, the loop ends at once. There
        // is no time limit, so a response used with this helper must let the download finish.
        n.refreshNotifications();
        while (n.isThreadRunning())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // Stores the text unchanged and then backdates the file. The time is set last because writing
    // would reset it to now; hours (1) gives a file last changed an hour ago.
    void writeCache (const std::string& text, juce::RelativeTime age)
    {
        const auto f = cacheFile();
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithData (text.data(), text.size()));
        f.setLastModificationTime (juce::Time::getCurrentTime() - age);
    }

    juce::File folder;
    // Optional so that SetUp() can start the override and TearDown() can end it before the folder
    // is deleted, rather than at the fixture's destruction.
    std::optional<ScopedEnvironment> xdg;
    LoopbackHttpServer server;
};

TEST_F (Notifications, ANewerVersionGivesOneNoticeAndTheBadge)
{
    server.setResponse ({ 200, newsDocument ("1.3.6") });
    PluginNotifications n ("Velmora");
    refreshAndWait (n);
    const auto items = n.getNotifications();
    ASSERT_EQ (items.size(), 1) << n.getErrorText();
    EXPECT_EQ (items[0].title, "New Version Available: v.1.3.6");
    EXPECT_EQ (items[0].text, "Log in to your account to download the new version.");
    EXPECT_TRUE (items[0].link.startsWith ("https://"));
    EXPECT_EQ (items[0].identifier, "update-1");
    EXPECT_EQ (n.newNotice.load(), 1);
    EXPECT_EQ (server.requestCount(), 1);
    EXPECT_EQ (server.lastRequestLine(), "POST /Velmora.qvn HTTP/1.1");
    EXPECT_TRUE (n.getErrorText().isEmpty());
}

TEST_F (Notifications, TheSameVersionGivesNothing)
{
    server.setResponse ({ 200, newsDocument ("1.3.5") });
    PluginNotifications n ("Velmora");
    refreshAndWait (n);
    EXPECT_EQ (n.getNotifications().size(), 0);
    EXPECT_EQ (n.newNotice.load(), 0);
    EXPECT_EQ (server.requestCount(), 1);
}

TEST_F (Notifications, AnIdentifierWithoutTheMarkerGivesANoticeWithoutBadge)
{
    server.setResponse ({ 200, newsDocument ("2.0", "info-7") });
    PluginNotifications n ("Velmora");
    refreshAndWait (n);
    EXPECT_EQ (n.getNotifications().size(), 1);
    EXPECT_EQ (n.newNotice.load(), 0);
}

TEST_F (Notifications, LineEndsAreCachedAsCrLfWithPairsAndLoneCrKept)
{
    // Mixes all three line ends: the bare LFs gain a CR, the CR LF pair must not become CR CR LF,
    // and the lone CR stays. The breaks inside the tag are plain XML white space, so the document
    // still yields its notice.
    const std::string body = "<?xml version=\"1.0\"?>\n<QuorvaneNews version=\"1.3.6\"\r\n id=\"update-2\"\r/>\n";
    server.setResponse ({ 200, body });
    PluginNotifications n ("Velmora");
    refreshAndWait (n);
    juce::MemoryBlock cached;
    ASSERT_TRUE (cacheFile().loadFileAsData (cached));
    const std::string expected = "<?xml version=\"1.0\"?>\r\n<QuorvaneNews version=\"1.3.6\"\r\n id=\"update-2\"\r/>\r\n";
    EXPECT_EQ (cached.toString().toStdString(), expected);
    EXPECT_EQ (n.getNotifications().size(), 1);
}

struct BadAnswer
{
    const char* name;
    LoopbackHttpServer::Response response;
};

// Lets a failure message print the row's name instead of the raw response.
std::ostream& operator<< (std::ostream& os, const BadAnswer& b) { return os << b.name; }

// Uses WithParamInterface because the fixture already derives from Test; TestWithParam would add a
// second Test base.
class NotificationsKeepTheCache : public Notifications, public ::testing::WithParamInterface<BadAnswer> {};

// Only a 200 with a news document replaces the cache; what was shown stays shown.
TEST_P (NotificationsKeepTheCache, OnABadAnswer)
{
    const auto good = newsDocument ("1.4.0");
    writeCache (good, juce::RelativeTime::hours (1));
    const auto before = cacheFile().getLastModificationTime();

    server.setResponse (GetParam().response);
    PluginNotifications n ("Velmora");
    refreshAndWait (n);

    EXPECT_EQ (cacheFile().loadFileAsString().toStdString(), good);
    // An equal time shows that the file was not rewritten, even with the same content.
    EXPECT_EQ (cacheFile().getLastModificationTime(), before);
    EXPECT_FALSE (n.getErrorText().isEmpty());
    ASSERT_EQ (n.getNotifications().size(), 1); // the fresh cache parsed at refresh
    EXPECT_EQ (n.getNotifications()[0].title, "New Version Available: v.1.4.0");
}

// ServerError carries a well-formed, newer document, so only its status can rule it out; if it
// were accepted, the title would change from 1.4.0 to 9.9.9. The row names become test names, so
// they must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P (Answers, NotificationsKeepTheCache, ::testing::Values (
    BadAnswer { "NotFound", { 404, "<html>missing</html>" } },
    BadAnswer { "ServerError", { 500, newsDocument ("9.9.9") } },
    BadAnswer { "Truncated", { 200, newsDocument ("9.9.9"), 0, true } },
    BadAnswer { "Huge", { 200, "<QuorvaneNews version=\"9.9\">" + std::string (200000, ' ') + "</QuorvaneNews>" } },
    BadAnswer { "ContainsError", { 200, "<QuorvaneNews version=\"9.9\" id=\"error-1\"/>" } },
    BadAnswer { "NotXml", { 200, "this is no document" } },
    BadAnswer { "OtherRoot", { 200, "<Other version=\"9.9\"/>" } },
    BadAnswer { "ProcessingInstructionBeforeText", { 200, "<QuorvaneNews version=\"9.9\" id=\"update-1\"><?p?>x</QuorvaneNews>" } },
    BadAnswer { "BrokenUtf8", { 200, "<QuorvaneNews version=\"9.9\xae:.\xa4\" id=\"update-1\"/>" } },
    BadAnswer { "Entities", { 200, "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><QuorvaneNews version=\"9.9\" id=\"&e;\"/>" } }),
    [] (const auto& info) { return std::string (info.param.name); });

// The new document reaches the disk at the stream's last flush, which reports no short write.
TEST_F (Notifications, AShortWriteKeepsTheGoodCache)
{
    const auto good = newsDocument ("1.4.0");
    writeCache (good, juce::RelativeTime::hours (1));
    server.setResponse ({ 200, newsDocument ("1.5.0") });
    PluginNotifications n ("Velmora");
    {
        // The limit of 16 is below the first line of the document, which alone has 21 characters.
        // It covers just the refresh: the good cache is written before it, and it is lifted before
        // the results are read.
        ScopedFileSizeLimit full (16);
        ASSERT_TRUE (full.isActive());
        refreshAndWait (n);
    }
    EXPECT_EQ (cacheFile().loadFileAsString().toStdString(), good);
    ASSERT_EQ (n.getNotifications().size(), 1);
    EXPECT_EQ (n.getNotifications()[0].title, "New Version Available: v.1.4.0");
}

// The server offers a newer version, so a download made despite the switch would show up both as a
// request and as a notice.
TEST_F (Notifications, SwitchedOffMakesNoConnection)
{
    setSwitch (false);
    server.setResponse ({ 200, newsDocument ("1.3.6") });
    PluginNotifications n ("Velmora");
    refreshAndWait (n);
    EXPECT_EQ (n.getNotifications().size(), 0);
    EXPECT_EQ (server.requestCount(), 0);
    EXPECT_FALSE (n.isThreadRunning());
}

struct CacheAge
{
    int hours;
    int expectedItemsAtOnce;
};

class NotificationsCacheAge : public Notifications, public ::testing::WithParamInterface<CacheAge> {};

// A cache up to 36 hours old is shown before the download ends; an older one waits for it.
TEST_P (NotificationsCacheAge, DecidesWhatShowsAtOnce)
{
    // The cache announces 1.5.0 while the server offers only 1.3.5, which gives no notice, so an
    // item seen here can only come from the cache. The test calls refreshNotifications() directly,
    // since waiting for the thread would hide what shows at once.
    writeCache (newsDocument ("1.5.0"), juce::RelativeTime::hours (GetParam().hours));
    server.setResponse ({ 200, newsDocument ("1.3.5"), 30000 });
    PluginNotifications n ("Velmora");
    n.refreshNotifications();
    EXPECT_EQ (n.getNotifications().size(), GetParam().expectedItemsAtOnce);
}

// 35 and 37 hours lie on either side of the 36-hour limit.
INSTANTIATE_TEST_SUITE_P (Hours, NotificationsCacheAge, ::testing::Values (CacheAge { 35, 1 }, CacheAge { 37, 0 }));

// Destroying services while the server stalls returns before the server ever answers.
TEST_F (Notifications, AStalledServerDoesNotHoldUpDestruction)
{
    server.setResponse ({ 200, newsDocument ("1.3.6"), 60000 });
    for (int i = 0; i < 20; ++i)
    {
        // Declared inside the loop so that each pass destroys it, usually with the download under
        // way; the short sleep gives the thread time to start.
        PluginNotifications n ("Velmora");
        n.refreshNotifications();
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    EXPECT_EQ (server.responsesFinished(), 0);
}

// Whole plug-in instances, each starting its download, close before the stalled server answers.
TEST_F (Notifications, PluginInstancesCloseWhileTheServerStalls)
{
    LoopbackHttpServer::Response stalled { 200, newsDocument ("1.3.6") };
    stalled.stall = true;
    server.setResponse (stalled);
    for (int i = 0; i < 20; ++i)
    {
        // The request count adds up over the loop, so instance i waits for i + 1 requests: the
        // first for 1, the last for 20. The message loop must run meanwhile, as the test thread
        // would otherwise block the messages an instance may depend on. 12000 slices of 10 ms
        // limit the wait to about two minutes.
        VelmoraAudioProcessor processor;
        // Closed only once its request is stalled at the server; the bound only ends a hang.
        for (int slice = 0; slice < 12000 && server.requestCount() <= i; ++slice)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_EQ (server.requestCount(), i + 1);
    }
    EXPECT_EQ (server.responsesFinished(), 0);
}

struct Address
{
    const char* address;
    bool accepted;
};

std::ostream& operator<< (std::ostream& os, const Address& a) { return os << a.address; }

class NotificationsAddress : public Notifications, public ::testing::WithParamInterface<Address> {};

// A refused address comes back as an empty string, and the text in `why` is shown if the result is
// not the expected one.
TEST_P (NotificationsAddress, IsHttpsOrLoopback)
{
    setAddress (GetParam().address);
    PluginNotifications n ("Velmora");
    n.refreshNotifications(); // loads the settings
    juce::String why;
    EXPECT_EQ (n.getDownloadAddress (why).isNotEmpty(), GetParam().accepted) << why;
}

// 127.0.0.1.example.org merely begins like the loopback address, so the whole host name has to be
// compared, not a prefix.
INSTANTIATE_TEST_SUITE_P (Table, NotificationsAddress, ::testing::Values (
    Address { "https://news.example.org/", true },
    Address { "http://127.0.0.1:9/", true },
    Address { "http://localhost:9/", true },
    Address { "http://news.example.org/", false },
    Address { "http://127.0.0.1.example.org/", false },
    Address { "file:///etc/", false },
    Address { "ftp://news.example.org/", false }));

TEST_F (Notifications, TheBuiltInAddressIsHttps)
{
    GlobalSettings s;
    s.loadProductSettings();
    // SetUp() stored the loopback address under this key, so it must be removed for the built-in
    // one to apply. The test does not refresh, which would start a download from that public
    // address.
    s.removeProductValue (GlobalSettings::newsServerKey);
    ASSERT_TRUE (s.saveProductSettings());
    PluginNotifications n ("Velmora");
    juce::String why;
    EXPECT_TRUE (n.getDownloadAddress (why).startsWith ("https://")) << why;
    EXPECT_TRUE (n.getDownloadAddress (why).endsWith ("/Velmora.qvn"));
}

struct VersionCase
{
    const char* candidate;
    const char* reference;
    bool newer;
};

TEST (NotificationVersions, CompareAsPaddedNumbers)
{
    const VersionCase table[] = {
        { "1.3.6", "1.3.5", true }, { "1.3.5", "1.3.5", false }, { "1.4", "1.3.5", true }, { "1.3", "1.3.5", false },
        { "2.0.0", "1.3.5", true }, { "1.3.5.1", "1.3.5", true }, { "1.10.0", "1.9.9", true }, { "", "1.3.5", false },
        { "1.3.x", "1.3.5", false }, { "1.2.99", "1.3.5", false },
    };
    for (const auto& v : table)
        EXPECT_EQ (PluginNotifications::isNewerVersion (v.candidate, v.reference), v.newer) << v.candidate << " vs " << v.reference;
}
} // namespace
