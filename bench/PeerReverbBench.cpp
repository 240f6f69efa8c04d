// Debian's convolution reverbs a user would pick instead, loaded with model 0's response (the
// longest) in our lilv host and timed on the same input and clocks as processorChain. Each
// runs in a child process (bench/peers/PeerRun.cpp); the figures are its counters. A peer that
// is not installed is reported as an error naming its package (scripts/bench installs them).
#include "EffectBlockTiming.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** Model 0's response as a WAV file, the same response as raw floats for the runner's check,
    and the benchmark input, in a scratch folder removed at exit. */
struct PeerFiles
{
    PeerFiles()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velmora-peers", "");
        folder.createDirectory();
        wav = folder.getChildFile ("SpringIR00.wav");
        response = folder.getChildFile ("SpringIR00.f32");
        input = folder.getChildFile ("input.f32");

        int size = 0;
        const auto* data = BinaryData::getNamedResource ("SpringIR00_wav", size);
        if (data == nullptr)
            return;
        wav.replaceWithData (data, (size_t) size);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        if (reader == nullptr || reader->sampleRate != velmora::bench::effectRate)
            return;
        juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        response.replaceWithData (samples.getReadPointer (0), (size_t) samples.getNumSamples() * sizeof (float));

        const auto& noise = velmora::bench::HalfScaleNoise::get();
        juce::MemoryBlock planar;
        planar.append (noise.left.data(), noise.left.size() * sizeof (float));
        planar.append (noise.right.data(), noise.right.size() * sizeof (float));
        ready = input.replaceWithData (planar.getData(), planar.getSize());
    }
    ~PeerFiles() { folder.deleteRecursively(); }

    static const PeerFiles& get()
    {
        static const PeerFiles files;
        return files;
    }

    juce::File folder, wav, response, input;
    bool ready = false;
};

struct Peer
{
    const char* name;
    const char* package;
    const char* uri;
    const char* loading; // how the plug-in takes its file; see bench/README.md
    const char* property;
    std::vector<const char*> controls; // the wet path only: dry off
};

const Peer peers[] = {
    { "x42 IR Convolver Stereo, zero latency", "x42-plugins", "http://gareus.org/oss/lv2/zeroconvolv#CfgStereo",
      "state", "http://gareus.org/oss/lv2/zeroconvolv#ir", { "buffered=0", "dry=-60" } },
    { "x42 IR Convolver Stereo, buffered (its default)", "x42-plugins", "http://gareus.org/oss/lv2/zeroconvolv#CfgStereo",
      "state", "http://gareus.org/oss/lv2/zeroconvolv#ir", { "buffered=1", "dry=-60" } },
    // The installed metadata names the file parameters <http://lsp-plug.in//ports#ifn0>, without
    // the plug-in's path; the plug-in maps its ports as <plug-in URI>/ports#<symbol> and answers
    // only to that form. One file, track 1, convolved left to left and right to right.
    { "LSP Impulse Reverb Stereo", "lsp-plugins-lv2", "http://lsp-plug.in/plugins/lv2/impulse_reverb_stereo",
      "patch", "http://lsp-plug.in/plugins/lv2/impulse_reverb_stereo/ports#ifn0",
      { "csf0=1", "cst0=0", "cim0=-100", "com0=-100", "csf1=0", "csf2=0", "csf3=1", "cst3=0", "cim3=100", "com3=100", "dry=0" } },
    { "IR (ir.lv2)", "ir.lv2", "http://tomszilagyi.github.io/plugins/lv2/ir", "hashdb", "", { "port_dry_sw=0" } },
};

std::map<std::string, double> parseFigures (const juce::String& line)
{
    std::map<std::string, double> figures;
    for (const auto& token : juce::StringArray::fromTokens (line.trim(), " ", ""))
        if (token.containsChar ('='))
            figures[token.upToFirstOccurrenceOf ("=", false, false).toStdString()]
                = token.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
    return figures;
}

// Runs the peer runner once and reports its figures as this iteration's; on a failure it
// skips the benchmark with the reason and returns nothing.
std::map<std::string, double> runAndReport (benchmark::State& state, const juce::StringArray& command, int block,
                                            const juce::String& what)
{
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut))
    {
        state.SkipWithError ((what + ": the runner did not start").toRawUTF8());
        return {};
    }
    const auto output = child.readAllProcessOutput().trim();
    const auto exitCode = child.getExitCode();
    if (exitCode != 0 || ! output.contains ("all_cpu="))
    {
        const auto reason = what + ": " + (output.isNotEmpty() ? output : "the runner crashed, exit code " + juce::String (exitCode));
        state.SkipWithError (reason.toRawUTF8());
        return {};
    }
    auto figures = parseFigures (output);
    state.SetIterationTime (figures["mean_us"] * 1e-6);
    state.counters["thread_cpu_%"] = figures["thread_cpu"];
    state.counters["all_cpu_%"] = figures["all_cpu"];
    state.counters["p99_us"] = figures["p99_us"];
    state.counters["worst_us"] = figures["worst_us"];
    state.counters["budget_us"] = block / velmora::bench::effectRate * 1e6;
    return figures;
}
} // namespace

static void peerReverb (benchmark::State& state)
{
    const auto& peer = peers[state.range (0)];
    const auto block = (int) state.range (1);
    state.SetLabel (peer.name);
    const auto& files = PeerFiles::get();
    if (! files.ready)
    {
        state.SkipWithError ("model 0's response could not be written");
        return;
    }

    juce::StringArray command { VELMORA_PEER_RUN, "--uri", peer.uri, "--loading", peer.loading,
                                "--ir", files.wav.getFullPathName(), "--response", files.response.getFullPathName(),
                                "--input", files.input.getFullPathName(), "--block", juce::String (block), "--seconds", "2" };
    if (*peer.property != 0)
        command.addArray ({ "--property", peer.property });
    for (const auto* control : peer.controls)
        command.addArray ({ "--control", control });

    for (auto _ : state)
    {
        auto figures = runAndReport (state, command, block, juce::String (peer.package) + " (" + peer.uri + ")");
        if (figures.empty())
            return;
        state.counters["latency"] = figures["latency"];
    }
}
BENCHMARK (peerReverb)
    ->ArgNames ({ "peer", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 64, 256 } })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// Our LV2 in the same host and runner, announced a maximum as Ardour announces 8192 to every
// LV2 and then called with its period: the figures a host measures from outside.
static void lv2Announced (benchmark::State& state)
{
    const auto announced = (int) state.range (0);
    const auto block = (int) state.range (1);
    const auto& files = PeerFiles::get();
    if (! files.ready)
    {
        state.SkipWithError ("the input could not be written");
        return;
    }
    const juce::StringArray command { VELMORA_PEER_RUN, "--uri", "urn:quorvane:velmora", "--bundle", VELMORA_LV2_BUNDLE,
                                      "--loading", "none", "--input", files.input.getFullPathName(), "--block",
                                      juce::String (block), "--announce", juce::String (announced), "--seconds", "2" };
    for (auto _ : state)
        if (runAndReport (state, command, block, "our LV2").empty())
            return;
}
BENCHMARK (lv2Announced)
    ->ArgNames ({ "announced", "block" })
    ->Args ({ 64, 64 })->Args ({ 1024, 64 })->Args ({ 8192, 64 })->Args ({ 256, 256 })->Args ({ 8192, 256 })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
