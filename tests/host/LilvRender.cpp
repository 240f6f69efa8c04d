// Renders a raw float file through one LV2 plug-in in our lilv host (the reference host
// library), feeding its atom ports empty sequences.
//
// lilv-render BUNDLE_DIR URI RATE BLOCK IN.f32 OUT.f32
// IN and OUT are interleaved stereo float32.
#include "lilvhost/LilvPluginHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Returns the exit code 1 so that main can report an error and leave in a single return statement.
int fail (const std::string& message)
{
    std::fprintf (stderr, "lilv-render: %s\n", message.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 7)
        return fail ("usage: lilv-render BUNDLE_DIR URI RATE BLOCK IN.f32 OUT.f32");

    const double rate = std::atof (argv[3]);
    const int block = std::atoi (argv[4]);
    // atof and atoi give 0 for text that is not a number, so this test rejects "abc" as well as
    // zero and negative values.
    if (rate <= 0.0 || block <= 0)
        return fail ("bad rate or block size");

    std::ifstream inFile (argv[5], std::ios::binary);
    if (! inFile)
        return fail (std::string ("cannot read ") + argv[5]);
    inFile.seekg (0, std::ios::end);
    const auto bytes = (size_t) inFile.tellg();
    inFile.seekg (0);
    // Division drops trailing bytes that do not fill a float, and an odd last float belongs to no
    // frame: 20 bytes give 5 floats and 2 frames.
    std::vector<float> input (bytes / sizeof (float), 0.0f);
    inFile.read (reinterpret_cast<char*> (input.data()), (std::streamsize) (input.size() * sizeof (float)));
    const auto frames = input.size() / 2;

    velmora::tools::LilvPluginHost host;
    // The bundle goes in first, so that instantiate has something in which to find the URI.
    host.loadBundle (argv[1]);
    if (! host.instantiate (argv[2], rate, block))
        return fail (host.error());
    if (host.numAudioInputs() != 2 || host.numAudioOutputs() != 2)
        return fail ("expected a stereo plug-in");

    std::vector<float> output (frames * 2, 0.0f);
    host.activate();
    for (size_t pos = 0; pos < frames; pos += (size_t) block)
    {
        // The last block is cut to what remains: 48000 frames at block size 256 make 187 full
        // blocks and one of 128.
        const auto n = std::min<size_t> ((size_t) block, frames - pos);
        for (size_t f = 0; f < n; ++f)
            for (int ch = 0; ch < 2; ++ch)
                host.audioInput (ch)[f] = input[(pos + f) * 2 + (size_t) ch];
        host.run ((int) n);
        for (size_t f = 0; f < n; ++f)
            for (int ch = 0; ch < 2; ++ch)
                output[(pos + f) * 2 + (size_t) ch] = host.audioOutput (ch)[f];
    }
    host.deactivate();

    std::ofstream outFile (argv[6], std::ios::binary);
    outFile.write (reinterpret_cast<const char*> (output.data()), (std::streamsize) (output.size() * sizeof (float)));
    // A stream that failed to open stays failed through the write, so this one test covers both
    // steps.
    return outFile ? 0 : fail (std::string ("cannot write ") + argv[6]);
}
