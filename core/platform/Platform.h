#pragma once

#include <juce_core/juce_core.h>

namespace kestrel
{
/** What the Windows shell gives the settings store, the Linux way.
    Every function is safe to call from any thread. */
class Platform
{
public:
    /** The per-user data folder that stands in for the shared documents folder:
        $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the home
        folder from the password database when HOME is unset). Empty when neither gives
        an absolute folder other than the root: callers must not build paths on it then. */
    static juce::String getCommonDocumentsPath();

    /** True when the path itself is a symbolic link (lstat: the link is not followed). */
    static bool isLink (const juce::File& path);

    /** True for a regular file (links followed): not a folder, pipe or device, which a
        reader could block on or read without end. */
    static bool isRegularFile (const juce::File& path);

    /** The canonical path a link leads to, every link on the way resolved; an empty
        File when the target does not exist. */
    static juce::File resolveLink (const juce::File& path);

    /** The module (executable or shared library) that holds the given address, as a full path. */
    static juce::File getModuleFile (const void* addressInModule);

    /** Moves source over target in one step (rename): a reader sees the old file or the new
        one, never a part. Fails when target is a folder or lies on another file system. */
    static bool replaceFile (const juce::File& source, const juce::File& target);
};
} // namespace kestrel
