/*
 * Hands a listed web address to xdg-open in a detached process: open() checks it with isAllowed(),
 * forks twice and waits only for the short-lived first child.
 */
#include "LinkLauncher.h"

#include <sys/wait.h>
#include <unistd.h>

namespace kestrel
{
const juce::StringArray& LinkLauncher::allowedLinks()
{
    static const juce::StringArray links { accountPage,   makerSite,      productPage,  discordInvite,
                                           instagramPage, blueskyProfile, facebookPage, youtubeChannel };
    return links;
}

bool LinkLauncher::isAllowed (const juce::String& url)
{
    // The whole address must match a list entry, case included.
    return url.startsWith ("https://") && allowedLinks().contains (url);
}

bool LinkLauncher::open (const juce::String& url)
{
    if (! isAllowed (url))
        return false;

    // Both strings are built before the fork, because allocating in the child of a multithreaded
    // process can deadlock.
    const std::string program = "xdg-open";
    const auto address = url.toStdString();
    const auto child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        // a second fork, so the browser is nobody's zombie
        setsid();
        if (fork() == 0)
        {
            char* const argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (address.c_str()), nullptr };
            execvp (argv[0], argv);
        }
        // _exit skips the exit handlers and static destructors inherited from the host.
        _exit (0);
    }
    int status = 0;
    waitpid (child, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace kestrel
