#include "core/platform/Platform.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kestrel
{
namespace
{
// An absolute path without trailing separators; empty for relative paths and for the root,
// so that a bad variable can never put the maker's folder at "/Quorvane".
juce::String usableFolder (const char* path)
{
    if (path == nullptr || path[0] != '/')
        return {};
    auto s = juce::String::fromUTF8 (path);
    while (s.endsWithChar ('/'))
        s = s.dropLastCharacters (1);
    return s;
}

juce::String homeFolder()
{
    if (auto home = usableFolder (std::getenv ("HOME")); home.isNotEmpty())
        return home;

    auto size = sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer ((size_t) (size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return usableFolder (found->pw_dir);
    return {};
}
} // namespace

juce::String Platform::getCommonDocumentsPath()
{
    // The XDG rules: a relative XDG_DATA_HOME is invalid and ignored.
    if (auto data = usableFolder (std::getenv ("XDG_DATA_HOME")); data.isNotEmpty())
        return data;
    if (auto home = homeFolder(); home.isNotEmpty())
        return home + "/.local/share";
    return {};
}

bool Platform::isLink (const juce::File& path)
{
    struct stat info
    {
    };
    return path.getFullPathName().isNotEmpty() && lstat (path.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISLNK (info.st_mode);
}

bool Platform::isRegularFile (const juce::File& path)
{
    struct stat info
    {
    };
    return path.getFullPathName().isNotEmpty() && stat (path.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISREG (info.st_mode);
}

juce::File Platform::resolveLink (const juce::File& path)
{
    if (path.getFullPathName().isEmpty())
        return {};
    char resolved[PATH_MAX];
    if (realpath (path.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (resolved));
}

juce::File Platform::getModuleFile (const void* addressInModule)
{
    Dl_info info{};
    if (dladdr (addressInModule, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == 0)
        return {};

    // The loader keeps the name it was given, which may be relative to the start-up folder.
    char resolved[PATH_MAX];
    if (realpath (info.dli_fname, resolved) != nullptr)
        return juce::File (juce::String::fromUTF8 (resolved));
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (info.dli_fname));
}

bool Platform::replaceFile (const juce::File& source, const juce::File& target)
{
    if (source.getFullPathName().isEmpty() || target.getFullPathName().isEmpty())
        return false;
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace kestrel
