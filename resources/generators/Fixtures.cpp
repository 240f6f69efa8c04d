/*
 * Renders a tenth of a second of stereo sine and encodes the same signal as FLAC and as Ogg
 * Vorbis, stopping at the first file that fails.
 */
#include "Fixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace velmora::assets
{
namespace
{
bool writeTone (juce::AudioFormat& format, const juce::File& file, int bits, int quality, juce::String& error)
{
    constexpr double rate = 44100.0;
    constexpr int frames = 4410;
    juce::AudioBuffer<float> tone (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        // 441 Hz at 44100 Hz gives 100 frames a period; the right channel runs at twice that
        // frequency and half the level, so the channels differ.
        const auto phase = juce::MathConstants<double>::twoPi * 441.0 * i / rate;
        tone.setSample (0, i, (float) (0.5 * std::sin (phase)));
        tone.setSample (1, i, (float) (0.25 * std::sin (2.0 * phase)));
    }

    // An output stream opened on an existing file appends to it, so the old file has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    // If no writer is made, the stream still belongs to its unique_ptr and the early return frees
    // it; hence the release only after the null check.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 2, bits, {}, quality));
    if (writer == nullptr)
    {
        error = "no " + format.getFormatName() + " writer";
        return false;
    }
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (tone, 0, frames);
}
} // namespace

bool makeFixtures (const juce::File& dir, juce::String& error)
{
    if (! dir.createDirectory())
    {
        error = "cannot create " + dir.getFullPathName();
        return false;
    }
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    return writeTone (flac, dir.getChildFile ("tone.flac"), 16, 5, error)
        && writeTone (ogg, dir.getChildFile ("tone.ogg"), 16, 4, error);
}
} // namespace velmora::assets
