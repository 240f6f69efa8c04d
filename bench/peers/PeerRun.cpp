// Loads one peer convolution reverb in our lilv host with a response file, checks that its
// output follows that response, then times it on the given input, blocks back to back. A
// process of its own: no framework (and its own copy of lilv) beside the plug-in, and a
// plug-in that crashes takes only this process down.
//
// velmora-peer-run --uri URI --loading state|patch|hashdb|none [--property URI] --ir FILE.wav
//                  --response MONO.f32 --input PLANAR_STEREO.f32 --block N --seconds S
//                  [--announce MAX_BLOCK] [--bundle DIR] [--control SYMBOL=VALUE]...
// With --loading none (our own plug-in, whose response is its own) no file is given and no
// response is checked; --announce sets the maximum block the host announces (--block by default).
// Prints one line: "latency=... blocks=... thread_cpu=... all_cpu=... mean_us=... p99_us=...
// worst_us=...", or "error: ..." with exit status 2.
#include "BlockClock.h"
#include "lilvhost/LilvPluginHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// ir.lv2's hash of its ports (a, b, c) is a << 48 | b << 24 | c, as 16 hex digits.
constexpr const char* fileHashKey = "0001000002000003";
const std::pair<const char*, float> fileHashPorts[] = { { "port_fhash_0", 1.0f }, { "port_fhash_1", 2.0f }, { "port_fhash_2", 3.0f } };

int fail (const std::string& message)
{
    std::printf ("error: %s\n", message.c_str());
    return 2;
}

std::vector<float> readFloats (const std::string& path)
{
    std::ifstream in (path, std::ios::binary | std::ios::ate);
    std::vector<float> data (in ? (size_t) in.tellg() / sizeof (float) : 0);
    in.seekg (0);
    in.read (reinterpret_cast<char*> (data.data()), (std::streamsize) (data.size() * sizeof (float)));
    return data;
}

void runSilence (velmora::tools::LilvPluginHost& host, int block, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (host.audioInput (ch), host.audioInput (ch) + block, 0.0f);
        host.run (block);
    }
}

/** Normalised correlation of the first second after an impulse (latency taken off) with the
    response; the smaller of the two channels. */
double impulseCorrelation (velmora::tools::LilvPluginHost& host, int block, const std::vector<float>& response)
{
    const int latency = host.latencySamples();
    const int compared = std::min ((int) rate, (int) response.size());
    std::vector<float> out[2];
    for (int pos = 0; pos < latency + compared; pos += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (host.audioInput (ch), host.audioInput (ch) + block, 0.0f);
        if (pos == 0)
            host.audioInput (0)[0] = host.audioInput (1)[0] = 1.0f;
        host.run (block);
        for (int ch = 0; ch < 2; ++ch)
            out[ch].insert (out[ch].end(), host.audioOutput (ch), host.audioOutput (ch) + block);
    }
    double worst = 1.0;
    for (const auto& y : out)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int i = 0; i < compared; ++i)
        {
            const double a = response[(size_t) i], b = y[(size_t) (latency + i)];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        worst = std::min (worst, xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0);
    }
    return worst;
}

/** ir.lv2 finds its file through its hash ports in ~/.ir_save; HOME is this process's own. */
bool writeFileHashDatabase (const std::string& irPath)
{
    const auto home = irPath.substr (0, irPath.find_last_of ('/')) + "/home";
    mkdir (home.c_str(), 0755);
    std::ofstream db (home + "/.ir_save");
    db << "[file-hashes]\n" << fileHashKey << "=" << irPath << "\n";
    return db && setenv ("HOME", home.c_str(), 1) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    std::string uri, loading, property, irPath, responsePath, inputPath;
    std::string bundle;
    int block = 0, announced = 0;
    double seconds = 2.0;
    std::vector<std::pair<std::string, float>> controls;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--uri") uri = value;
        else if (key == "--loading") loading = value;
        else if (key == "--property") property = value;
        else if (key == "--ir") irPath = value;
        else if (key == "--response") responsePath = value;
        else if (key == "--input") inputPath = value;
        else if (key == "--block") block = std::atoi (value.c_str());
        else if (key == "--announce") announced = std::atoi (value.c_str());
        else if (key == "--bundle") bundle = value;
        else if (key == "--seconds") seconds = std::atof (value.c_str());
        else if (key == "--control" && value.find ('=') != std::string::npos)
            controls.emplace_back (value.substr (0, value.find ('=')), (float) std::atof (value.substr (value.find ('=') + 1).c_str()));
        else
            return fail ("unknown option " + key);
    }
    const auto response = readFloats (responsePath);
    const auto input = readFloats (inputPath);
    const bool checked = loading != "none";
    if (announced <= 0)
        announced = block;
    if (uri.empty() || block <= 0 || announced < block || (checked && response.empty()) || input.size() < 4 * (size_t) block)
        return fail ("usage: see the comment at the top of PeerRun.cpp");
    const auto inputLength = (int) (input.size() / 2);

    if (loading == "hashdb")
    {
        if (! writeFileHashDatabase (irPath))
            return fail ("cannot write the file-hash database");
        for (const auto& c : fileHashPorts)
            controls.emplace_back (c.first, c.second);
    }

    velmora::tools::LilvPluginHost host;
    if (! bundle.empty())
        host.loadBundle (bundle);
    if (! host.instantiate (uri, rate, announced))
        return fail (host.error());
    if (host.numAudioInputs() != 2 || host.numAudioOutputs() != 2)
        return fail ("not a stereo plug-in");
    for (const auto& [symbol, value] : controls)
        if (! host.setControl (symbol, value))
            return fail ("no control port " + symbol);
    host.activate();
    runSilence (host, block, 1);

    if (loading == "state" && ! host.restorePathState ({ { property, irPath } }))
        return fail ("state restore refused");
    if (loading == "patch" && ! host.setPathParameter (property, irPath))
        return fail ("no control atom port for patch:Set");

    // Loader threads get wall time between short stretches of silence.
    double correlation = checked ? 0.0 : 1.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (correlation <= 0.95 && std::chrono::steady_clock::now() < deadline)
    {
        runSilence (host, block, (int) rate / 4 / block);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        correlation = impulseCorrelation (host, block, response);
    }
    if (correlation <= 0.95)
        return fail ("the output does not follow the response (correlation " + std::to_string (correlation) + ")");
    if (checked)
        runSilence (host, block, (int) (response.size() / (size_t) block) + 1); // the test impulse's tail out

    velmora::bench::BlockClock clock;
    long long blocks = 0;
    int position = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    clock.start();
    while (blocks < 1000 || std::chrono::steady_clock::now() < end)
    {
        std::copy_n (input.data() + position, block, host.audioInput (0));
        std::copy_n (input.data() + inputLength + position, block, host.audioInput (1));
        clock.time ([&] { host.run (block); });
        position = (position + block) % (inputLength - block);
        ++blocks;
    }
    const auto f = clock.stop (blocks, block, rate);
    host.deactivate();
    std::printf ("latency=%d blocks=%lld thread_cpu=%.4f all_cpu=%.4f mean_us=%.3f p99_us=%.3f worst_us=%.3f\n",
                 host.latencySamples(), blocks, f.threadCpuPercent, f.allCpuPercent, f.meanMicros, f.p99Micros, f.worstMicros);
    return 0;
}
