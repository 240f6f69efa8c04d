/*
 * Encodes two seconds of noise (88200 frames at 44.1 kHz) to FLAC in memory, hands it to a
 * Playback and times its output being mixed into a stereo block. Loading has to finish before the
 * timed loop starts, or the row ends with an error.
 */
#include "DspBench.h"

#include "dsp/Playback.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace velmora::bench;

// The noise loop as the chain runs it: a decoded 44.1 kHz FLAC recording looped at the host
// rate (interpolating), its sample added to both channels.
static void playbackLoop (benchmark::State& state)
{
    const auto recording = noise (88200, 0.1f);
    juce::MemoryBlock flac;
    {
        juce::FlacAudioFormat format;
        // The writer owns the stream, and leaving this scope destroys both, which completes the
        // FLAC data before the player reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (flac, false), 44100.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (recording, 0, recording.getNumSamples());
    }

    kestrel::Playback player;
    player.setHostSampleRate (sampleRate);
    player.setReader (player.createReaderFor (flac.getData(), flac.getSize()), true);
    // Sleeps 1 ms per turn while the player loads, and gives up after 10000 turns, roughly ten
    // seconds.
    for (int i = 0; i < 10000 && ! player.isReady(); ++i)
    {
        player.getNextSample();
        juce::Thread::sleep (1);
    }
    if (! player.isReady())
    {
        state.SkipWithError ("the recording did not load");
        return;
    }

    const auto input = noise();
    auto output = input;
    const auto* inL = input.getReadPointer (0);
    const auto* inR = input.getReadPointer (1);
    auto* l = output.getWritePointer (0);
    auto* r = output.getWritePointer (1);
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto y = player.getNextSample() * 0.1f;
            // Adds to the untouched input, so the output can't build up from pass to pass.
            l[i] = inL[i] + y;
            r[i] = inR[i] + y;
        }
        benchmark::ClobberMemory();
    }
    perSample (state);
}
BENCHMARK (playbackLoop);
