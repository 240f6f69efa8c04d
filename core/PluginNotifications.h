#pragma once

#include "core/GlobalSettings.h"
#include "core/NotificationItem.h"

#include <juce_core/juce_core.h>
#include <atomic>

namespace kestrel
{
/** Fetches the maker's small news document on its own thread, caches it in the news
    folder and turns it into at most one notice: a newer version than this one.

    The address is https (plain http only to this machine, for tests); a download must
    answer 200 with a document that parses before it replaces the cache. */
class PluginNotifications : public juce::Thread
{
public:
    /** name: the remote document's name, given by the processor. The thread is not started. */
    explicit PluginNotifications (const juce::String& name);
    ~PluginNotifications() override;

    /** Message thread: reloads the settings, shows a fresh cache at once and starts a download,
        unless the maker-wide switch is off. */
    void refreshNotifications();

    void run() override;

    /** Rebuilds the list from the cache file. */
    void parseNotificationFile();

    static bool isNewerVersion (const juce::String& candidate, const juce::String& reference);

    /** A copy of the current list: the download thread may swap in a new one at any time. */
    juce::Array<NotificationItem> getNotifications() const;
    juce::String getErrorText() const;

    /** 1 while a new-version notice waits to be seen; the editor clears it. */
    std::atomic<int> newNotice { 0 };

    /** The address the next download would use, or empty when the configured one is refused. */
    juce::String getDownloadAddress (juce::String& whyRefused);

    static constexpr int maxDocumentBytes = 64 * 1024;
    static constexpr int connectionTimeoutMs = 5000;

private:
    void setError (const juce::String& text);
    bool writeCache (const juce::String& text);
    void cancelDownload();

    const juce::String name;
    juce::String errorText;
    GlobalSettings settings;
    juce::Array<NotificationItem> notifications;

    mutable juce::CriticalSection lock; // the list, the error text and the open stream
    juce::WebInputStream* openStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PluginNotifications)
};
} // namespace kestrel
