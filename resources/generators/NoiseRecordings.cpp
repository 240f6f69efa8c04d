// The idle noise of each tank: the recovery amplifier's hiss, shaped by the tank's
// band, and mains hum with its harmonics. Each file loops: the hum holds a whole
// number of cycles and the hiss's end is cross-faded into its start.
#include "AssetGenerator.h"
#include "SoundDsp.h"
#include "SoundBank.h"
#include "SpringTankModels.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace velmora::assets
{
using namespace sound;

namespace
{
struct NoiseSpec
{
    int model; // whose tank; the file serves the models that share it
    int sampleRate, channels, frames;
    double hissDb; // RMS of the hiss, dB full scale
    double mainsHz;
    double humDb; // hum relative to the hiss
};

const NoiseSpec noiseSpecs[] = {
    { 0, 44100, 1, 345484, -31.6, 50, -4 },  { 1, 44100, 1, 599859, -38.1, 50, -2 },
    { 2, 44100, 1, 194968, -42.3, 60, -6 },  { 3, 44100, 1, 269063, -40.3, 60, 0 },
    { 4, 44100, 1, 169967, -32.6, 50, -8 },  { 5, 44100, 1, 372308, -42.8, 60, -3 },
    { 6, 44100, 1, 243026, -41.2, 60, 2 },   { 7, 44100, 1, 233881, -30.2, 60, -9 },
    { 9, 44100, 1, 183664, -35.9, 50, -5 },  { 10, 44100, 1, 109454, -39.7, 50, 1 },
    { 11, 44100, 1, 198111, -50.5, 50, -4 }, { 13, 44100, 1, 479168, -39.4, 50, -3 },
    { 14, 44100, 1, 228840, -43.2, 60, 0 },  { 15, 44100, 1, 345672, -52.6, 60, -2 },
    { 16, 48000, 1, 171221, -35.0, 60, -6 }, { 17, 44100, 2, 97023, -62.3, 50, 3 },
    { 19, 44100, 1, 196592, -64.3, 60, 4 },
};

const TankSpec& tankOf (int model)
{
    for (const auto& t : tankSpecs())
        if (t.model == model)
            return t;
    return tankSpecs().front();
}

std::vector<std::vector<double>> renderNoise (const NoiseSpec& spec)
{
    const auto& tank = tankOf (spec.model);
    const double rate = spec.sampleRate;
    const auto n = spec.frames;
    const auto fade = std::min (n / 4, (int) (0.3 * rate));
    const auto transitionHz = tank.sampleRate / (2.0 * tank.stretch);
    Rng rng ((uint64_t) spec.model * 6151 + 29);

    // hum: whole cycles in the loop, so its end meets its start in phase
    const auto cycles = std::max (1.0, std::round (spec.mainsHz * n / rate));
    const auto mains = cycles * rate / n;
    const double harmonics[] = { 1.0, 0.55, 0.4, 0.22, 0.16, 0.1, 0.07, 0.04 };
    std::vector<double> hum ((size_t) n, 0.0);
    for (int h = 0; h < 8; ++h)
    {
        const auto amp = harmonics[h] * rng.range (0.6, 1.4);
        const auto phase = rng.range (0.0, 2.0 * pi);
        for (int i = 0; i < n; ++i)
            hum[(size_t) i] += amp * std::sin (2.0 * pi * mains * (h + 1) * i / rate + phase);
    }

    std::vector<std::vector<double>> out;
    for (int c = 0; c < spec.channels; ++c)
    {
        auto band = FilterChain::butterworthHighPass (rate, tank.lowCutHz, 2);
        band.add (FilterChain::butterworthLowPass (rate, transitionHz, 4));
        auto air = FilterChain::butterworthLowPass (rate, 12000.0, 2); // the amplifier's own, after the tank
        std::vector<double> hiss ((size_t) (n + fade));
        for (auto& v : hiss)
        {
            const auto w = rng.gauss();
            v = band.process (w) + 0.12 * air.process (rng.gauss());
        }
        // the loop's seam: samples past the end fade into the start (equal power, as the two are unrelated)
        std::vector<double> x ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            auto v = hiss[(size_t) i];
            if (i < fade)
            {
                const auto a = 0.5 * pi * (i + 0.5) / fade;
                v = hiss[(size_t) i] * std::sin (a) + hiss[(size_t) (n + i)] * std::cos (a);
            }
            x[(size_t) i] = v;
        }
        double squares = 0.0;
        for (auto v : x)
            squares += v * v;
        const auto hissGain = std::pow (10.0, spec.hissDb / 20.0) / std::sqrt (squares / n);

        double humSquares = 0.0;
        for (auto v : hum)
            humSquares += v * v;
        const auto humGain = std::pow (10.0, (spec.hissDb + spec.humDb) / 20.0) / std::sqrt (humSquares / n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = hissGain * x[(size_t) i] + humGain * hum[(size_t) i];
        out.push_back (std::move (x));
    }
    return out;
}

juce::MemoryBlock encodeFlac (const std::vector<std::vector<double>>& channels, int rate)
{
    juce::MemoryBlock block;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned) channels.size(), 16, {}, 5));
        if (writer == nullptr)
            return {};

        // whole 16-bit values, left-justified as the writer expects, so nothing is re-rounded
        const auto frames = channels[0].size();
        std::vector<std::vector<int>> ints (channels.size(), std::vector<int> (frames));
        std::vector<const int*> pointers;
        for (size_t c = 0; c < channels.size(); ++c)
        {
            for (size_t i = 0; i < frames; ++i)
                ints[c][i] = quantise (channels[c][i], 16) * 65536;
            pointers.push_back (ints[c].data());
        }
        pointers.push_back (nullptr);
        if (! writer->write (pointers.data(), (int) frames))
            return {};
    } // the writer finishes the stream header when it goes
    return block;
}

SoundBank& bank()
{
    static SoundBank b;
    return b;
}

juce::String nameOf (const NoiseSpec& spec) { return "SpringNoise" + juce::String (spec.model).paddedLeft ('0', 2) + ".flac"; }

const bool registered = []
{
    for (const auto& spec : noiseSpecs)
    {
        bank().add (nameOf (spec), [spec] { return encodeFlac (renderNoise (spec), spec.sampleRate); });
        Registration (nameOf (spec), [name = nameOf (spec)] (const juce::File& target, juce::String& error)
        {
            return bank().write (name, target, error);
        });
    }
    return true;
}();
} // namespace
} // namespace velmora::assets
