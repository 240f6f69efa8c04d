/*
 * Builds the complete WAV in memory, header first and then the samples interleaved frame by frame,
 * and only then replaces the target. The sizes are worked out up front because the header precedes
 * the data.
 */
#include "WavFile.h"
#include "SoundDsp.h"

namespace velmora::assets
{
bool writeWav (const juce::File& target, const std::vector<std::vector<double>>& channels,
               int sampleRate, int bits, juce::String& error, bool padded)
{
    const auto numChannels = (int) channels.size();
    // The first channel sets the length; the others must be at least as long, since the loop
    // indexes them unchecked.
    const auto frames = numChannels > 0 ? channels[0].size() : 0;
    const auto bytesPerSample = bits / 8;
    const auto dataSize = (uint32_t) (frames * (size_t) numChannels * (size_t) bytesPerSample);
    // Three mono frames at 24 bits make 9 data bytes, so the RIFF size is 36 + 9 + 1 = 46;
    // even-sized data gets no pad.
    const auto pad = padded && (dataSize & 1) != 0 ? 1u : 0u;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataSize + pad));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (bits == 32 ? 3 : 1);
    out.writeShort ((short) numChannels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * numChannels * bytesPerSample);
    out.writeShort ((short) (numChannels * bytesPerSample));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);

    for (size_t i = 0; i < frames; ++i)
    {
        for (const auto& channel : channels)
        {
            if (bits == 32)
            {
                out.writeFloat ((float) channel[i]);
                continue;
            }
            const auto v = sound::quantise (channel[i], bits);
            // Low byte first: 0x1234 goes out as 34, then 12.
            for (int b = 0; b < bytesPerSample; ++b)
                out.writeByte ((char) ((v >> (8 * b)) & 0xff));
        }
    }

    if (pad != 0)
        out.writeByte (0);

    target.deleteFile();
    if (! target.replaceWithData (out.getData(), out.getDataSize()))
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    return true;
}
} // namespace velmora::assets
