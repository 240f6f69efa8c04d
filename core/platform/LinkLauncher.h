#pragma once

#include <juce_core/juce_core.h>

namespace kestrel
{
/** Opens the editor's web links in the user's browser. Only https addresses from the fixed
    list below are opened, and xdg-open is started with an argument vector: the framework's
    own browser launch on Linux builds a shell command line. */
class LinkLauncher
{
public:
    // The maker's pages that the editor's menus and panels link to.
    static constexpr const char* makerSite = "https://www.quorvane.com";
    static constexpr const char* accountPage = "https://www.quorvane.com/account";
    static constexpr const char* productPage = "https://www.quorvane.com/velmora";
    static constexpr const char* discordInvite = "https://discord.gg/quorvane";
    static constexpr const char* instagramPage = "https://www.instagram.com/quorvane";
    static constexpr const char* blueskyProfile = "https://bsky.app/profile/quorvane.com";
    static constexpr const char* facebookPage = "https://www.facebook.com/quorvane";
    static constexpr const char* youtubeChannel = "https://www.youtube.com/@quorvane";

    /** Every address the editor may open. */
    static const juce::StringArray& allowedLinks();

    static bool isAllowed (const juce::String& url);

    /** Starts xdg-open (found on PATH) with the address; false when the address is refused or
        the launcher could not be started. Returns at once: the browser runs on its own. */
    static bool open (const juce::String& url);
};
} // namespace kestrel
