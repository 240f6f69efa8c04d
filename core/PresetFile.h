#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kestrel
{
/** A preset file on disk: the state element as XML text (declaration line, lines wrapped
    at 60 columns, CR LF). A file is taken only when its first markerWindow bytes hold the
    load marker; every file write() makes holds it there. Message thread. */
class PresetFile
{
public:
    static constexpr int markerWindow = 4096;

    /** Seven characters every preset holds near its start; matched ignoring case, as the
        state tag is. */
    static juce::String loadMarker();
    /** Seven characters that write() looks for when it reads a new file back. */
    static juce::String saveMarker();

    /** The document element of an acceptable preset, or null: the path names no regular
        file (a folder, a pipe, a device), the file is empty, unreadable or larger than
        UntrustedXml::maximumBytes, the marker is missing, or the text is refused by
        UntrustedXml. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** Writes the element (through a temporary file and a rename, so a failed write leaves
        an earlier file whole), creating the folder when missing, then reads it back.
        Returns an empty text when the file holds exactly what was meant, else the reason
        for the user. A file without write permission is not replaced. */
    static juce::String write (const juce::XmlElement& element, const juce::File& file);
};
} // namespace kestrel
