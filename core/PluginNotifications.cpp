/*
 * Downloads a small XML document, keeps it in a cache file and turns it into at most one list
 * entry announcing a newer version. refreshNotifications empties the list, shows a recent cache
 * and starts the thread; run then works out the address, reads and checks the body and hands it to
 * writeCache. The list is built only by parseNotificationFile, from the cache file, so new and
 * cached documents take the same path. One lock guards the list, the error text and the pointer to
 * the open stream, through which the destructor breaks off a transfer.
 */
#include "PluginNotifications.h"

#include "core/PluginIdentity.h"
#include "core/TextScrambler.h"
#include "core/UntrustedXml.h"

namespace kestrel
{
namespace
{
// Texts kept out of plain view in the binary (a simple xor): obfuscation only, nothing secret.
juce::String reveal (std::initializer_list<unsigned char> bytes)
{
    juce::String s;
    for (auto b : bytes)
        s += (juce::juce_wchar) (b ^ 0x5a);
    return s;
}

juce::String scramblerKey() { return reveal ({ 0x0b, 0x2c, 0x6d, 0x2a, 0x14, 0x68 }); } // six characters
juce::String rootTag() { return reveal ({ 0x0b, 0x2f, 0x35, 0x28, 0x2c, 0x3b, 0x34, 0x3f, 0x14, 0x3f, 0x2d, 0x29 }); }
juce::String versionAttribute() { return reveal ({ 0x2c, 0x3f, 0x28, 0x29, 0x33, 0x35, 0x34 }); }
juce::String identifierAttribute() { return reveal ({ 0x33, 0x3e }); }
juce::String noticeMarker() { return reveal ({ 0x2f, 0x2a, 0x3e, 0x3b, 0x2e, 0x3f }); }
juce::String downloadFailedText() { return reveal ({ 0x14, 0x35, 0x7a, 0x28, 0x3f, 0x29, 0x2a, 0x35, 0x34, 0x29, 0x3f }); }

// The built-in base address of the news documents, scrambled.
constexpr const char* scrambledBaseAddress = "uFClYi.8H5o7f-YSKhwnIYK7dp9dUYbnimkpBtna3hbQ+ms7T";
constexpr const char* accountPage = "https://www.quorvane.com/account";

bool isLoopbackHost (const juce::String& host)
{
    // The comparison is exact, so the caller passes the host in lower case.
    if (host == "localhost" || host == "[::1]")
        return true;
    const auto parts = juce::StringArray::fromTokens (host, ".", "");
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& p : parts)
        if (p.isEmpty() || p.length() > 3 || ! p.containsOnly ("0123456789") || p.getIntValue() > 255)
            return false;
    return true;
}

/** The bytes as text, or nothing when they are not valid UTF-8: the framework's string code
    trusts its UTF-8 and can overrun on a broken sequence. */
juce::String validUtf8 (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);
    // Empty and broken input both come back as an empty text, which the parser refuses, so callers
    // need no check of their own.
    if (size == 0 || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return {};
    return juce::String::fromUTF8 (text, (int) size);
}

/** XML from a string, with DTDs, entities and whatever else the framework's parser cannot
    take safely refused: a document must not make us read files, nor hang the plug-in. */
std::unique_ptr<juce::XmlElement> parseSafely (const juce::String& text)
{
    return UntrustedXml::parse (text);
}

/** Lone LFs become CR LF; CR LF pairs and lone CRs stay as they are. */
juce::MemoryBlock withCrLf (const juce::String& text)
{
    juce::MemoryOutputStream out;
    const auto* utf8 = text.toRawUTF8();
    const auto n = text.getNumBytesAsUTF8();
    for (size_t i = 0; i < n; ++i)
    {
        // Working on bytes is sound because CR and LF never occur inside a multi-byte UTF-8
        // sequence. "a\nb\r\n" grows from 5 bytes to 6: only the first LF gains a CR.
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            out.writeByte ('\r');
        out.writeByte (utf8[i]);
    }
    return out.getMemoryBlock();
}
} // namespace

PluginNotifications::PluginNotifications (const juce::String& n)
    : juce::Thread ("QuorvanePN"), name (n)
{
}

PluginNotifications::~PluginNotifications()
{
    // A stalled server must not hold up the host: cancel the transfer, then wait.
    signalThreadShouldExit();
    // The exit flag must be set before this call: a run that has not yet published its stream then
    // sees the flag and leaves, and one that has gets cancelled.
    cancelDownload();
    // -1 waits without a limit instead of killing the thread, since run uses members that are
    // about to be destroyed.
    stopThread (-1);
}

void PluginNotifications::cancelDownload()
{
    const juce::ScopedLock sl (lock);
    if (openStream != nullptr)
        openStream->cancel();
}

void PluginNotifications::refreshNotifications()
{
    {
        const juce::ScopedLock sl (lock);
        // Cleared before the switch is read, so turning notifications off also empties the list.
        notifications.clear();
    }
    settings.loadMakerSettings();
    settings.loadProductSettings();
    if (! settings.getMakerBool (GlobalSettings::notificationsKey, true))
        return;

    const auto cache = settings.getNotificationFile();
    if (cache == juce::File() || ! cache.existsAsFile())
    {
        // An empty file parses to no notice. Creating it also makes the folder, without which
        // writeCache could not open its temporary file.
        if (cache != juce::File() && ! cache.isDirectory())
            cache.create();
    }
    else if (juce::Time::getCurrentTime() - cache.getLastModificationTime() <= juce::RelativeTime::hours (36))
    {
        // A cache older than 36 hours is not shown, but the download below starts whatever the
        // cache's age.
        parseNotificationFile();
    }

    if (! isThreadRunning())
        startThread();
}

juce::String PluginNotifications::getDownloadAddress (juce::String& whyRefused)
{
    TextScrambler scrambler (scramblerKey());
    // A news server in the product settings takes precedence; the unscrambled built-in address is
    // the fallback.
    const auto base = settings.getProductString (GlobalSettings::newsServerKey, scrambler.transform (scrambledBaseAddress));
    const auto address = base + name + ".qvn";

    const juce::URL url (address);
    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto host = url.getDomain().upToFirstOccurrenceOf (":", false, false).toLowerCase();
    if (scheme == "https" || (scheme == "http" && isLoopbackHost (host)))
        return address;
    whyRefused = "refused news address (https only): " + address;
    return {};
}

void PluginNotifications::run()
{
    setError ({});
    juce::String refused;
    const auto address = getDownloadAddress (refused);
    if (address.isEmpty())
    {
        setError (refused);
        return;
    }

    // No redirects: a redirect could lead from https to http; a moved document reads as a failure.
    juce::WebInputStream stream (juce::URL (address), true);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);
    {
        // The flag test and the publishing of the stream share one lock with cancelDownload, so a
        // cancel cannot slip in between them and be lost.
        const juce::ScopedLock sl (lock);
        if (threadShouldExit())
            return;
        openStream = &stream;
    }
    // The lock is not held while connecting or reading, otherwise cancelDownload would wait for
    // the very transfer it has to stop.
    const auto connected = stream.connect (nullptr);
    const auto status = stream.getStatusCode();

    juce::MemoryOutputStream body;
    bool tooLarge = false;
    if (connected && status == 200)
    {
        char buffer[4096];
        while (! threadShouldExit() && ! stream.isExhausted())
        {
            const auto n = stream.read (buffer, sizeof (buffer));
            if (n <= 0)
                break;
            // Tested before the write, so the body never exceeds the limit: sixteen full buffers
            // make exactly 65536 bytes and pass, one byte more is refused.
            if (body.getDataSize() + (size_t) n > (size_t) maxDocumentBytes)
            {
                tooLarge = true;
                break;
            }
            body.write (buffer, (size_t) n);
        }
    }
    {
        const juce::ScopedLock sl (lock);
        // The stream is local to this method; the pointer must be gone before any return below
        // destroys it.
        openStream = nullptr;
    }
    // A cancelled transfer is not a failure, so no error text is set.
    if (threadShouldExit())
        return;

    if (! connected || stream.isError())
    {
        setError (downloadFailedText());
        return;
    }
    if (status != 200)
    {
        setError (downloadFailedText() + " (HTTP " + juce::String (status) + ")");
        return;
    }
    if (tooLarge)
    {
        setError (downloadFailedText() + " (document too large)");
        return;
    }

    const auto text = validUtf8 (body.getData(), body.getDataSize());
    // A reply containing this word, in lower case, is shown as the error text itself and never
    // reaches the cache.
    if (text.contains ("error"))
    {
        setError (text);
        return;
    }
    const auto document = parseSafely (text);
    if (document == nullptr || ! document->hasTagName (rootTag()))
    {
        setError (downloadFailedText() + " (not a news document)");
        return;
    }
    if (writeCache (text))
        parseNotificationFile();
}

bool PluginNotifications::writeCache (const juce::String& text)
{
    const auto cache = settings.getNotificationFile();
    if (cache == juce::File())
        return false;
    // The temporary file sits beside the cache, so the final move stays within one folder.
    const auto temp = cache.getSiblingFile ("." + cache.getFileName() + ".part");
    {
        juce::FileOutputStream out (temp, 16384);
        if (! out.openedOk())
            return false;
        // An existing file is opened for appending, so remains of an interrupted write have to be
        // cut off first.
        out.setPosition (0);
        out.truncate();
        const auto bytes = withCrLf (text);
        const auto written = out.write (bytes.getData(), bytes.getSize());
        // The stream reports neither a failed last flush nor a short write (a full disk): the
        // size tells, before a cut-off file takes the place of a good cache.
        out.flush();
        if (! written || out.getStatus().failed() || temp.getSize() != (juce::int64) bytes.getSize())
        {
            temp.deleteFile();
            return false;
        }
    }
    return temp.moveFileTo (cache);
}

void PluginNotifications::parseNotificationFile()
{
    // Filled locally and swapped in at the end, so readers see the old list or the new one, never
    // a half-built one. A missing, oversized or unreadable cache leaves it empty, which clears the
    // list.
    juce::Array<NotificationItem> parsed;
    bool notice = false;

    const auto cache = settings.getNotificationFile();
    juce::MemoryBlock bytes;
    if (cache.existsAsFile() && cache.getSize() <= maxDocumentBytes && cache.loadFileAsData (bytes))
    {
        if (const auto root = parseSafely (validUtf8 (bytes.getData(), bytes.getSize()));
            root != nullptr && root->hasTagName (rootTag()))
        {
            const auto version = root->getStringAttribute (versionAttribute());
            const auto identifier = root->getStringAttribute (identifierAttribute());
            if (isNewerVersion (version, velmora::identity::version))
            {
                parsed.add ({ "New Version Available: v." + version,
                              "Log in to your account to download the new version.", accountPage, identifier });
                // A newer version without the marker in its identifier is still listed, but does
                // not raise newNotice.
                notice = identifier.isNotEmpty() && identifier.contains (noticeMarker());
            }
        }
    }

    {
        const juce::ScopedLock sl (lock);
        notifications.swapWith (parsed);
    }
    // Set after the swap, so whoever sees the flag finds the entry in the list. It is never reset
    // here.
    if (notice)
        newNotice = 1;
}

bool PluginNotifications::isNewerVersion (const juce::String& candidate, const juce::String& reference)
{
    auto a = juce::StringArray::fromTokens (candidate, ".", "");
    auto b = juce::StringArray::fromTokens (reference, ".", "");
    // Missing parts count as zero: 1.4 against 1.3.5 becomes 1.4.0 and is newer, while 1.3 becomes
    // 1.3.0 and is not.
    while (a.size() < b.size())
        a.add ("0");
    while (b.size() < a.size())
        b.add ("0");
    for (int i = 0; i < a.size(); ++i)
    {
        // Parts compare as numbers, so 10 beats 9, and only leading digits count: "5b" is 5 and
        // "beta" is 0. An absent version attribute therefore never counts as newer.
        const auto x = a[i].initialSectionContainingOnly ("0123456789").getLargeIntValue();
        const auto y = b[i].initialSectionContainingOnly ("0123456789").getLargeIntValue();
        if (x != y)
            return x > y;
    }
    return false;
}

juce::Array<NotificationItem> PluginNotifications::getNotifications() const
{
    const juce::ScopedLock sl (lock);
    return notifications;
}

juce::String PluginNotifications::getErrorText() const
{
    // The download thread may assign this text at the same moment, so even copying it needs the
    // lock.
    const juce::ScopedLock sl (lock);
    return errorText;
}

void PluginNotifications::setError (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    errorText = text;
}
} // namespace kestrel
