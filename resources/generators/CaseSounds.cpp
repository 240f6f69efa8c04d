// Six knocks on a tank's case: a short force pulse (knuckle or fingertip) ringing the
// case's plate modes, with the brief metallic slap of the springs hitting their mounts.
// The plug-in feeds them into the spring, which turns them into the crash. Encoded with
// libvorbis directly: the framework's writer picks a random stream serial number.
#include "AssetGenerator.h"
#include "SoundBank.h"
#include "SoundDsp.h"

#include <vorbis/vorbisenc.h>

namespace velmora::assets
{
using namespace sound;

namespace
{
constexpr int knockRate = 44100;

struct KnockSpec
{
    int targetBytes;    // the size of the knock this one stands for
    double seconds;
    double pulseMs;     // contact time: longer is softer
    double caseHz;      // lowest plate mode
    double ringMs;      // decay of the lowest mode
    double slap;        // level of the springs' slap
    uint64_t seed;
};

const KnockSpec knockSpecs[] = {
    { 4988, 0.42, 1.2, 142, 90, 0.30, 11 }, { 5149, 0.45, 0.7, 167, 70, 0.45, 12 },
    { 5157, 0.45, 2.4, 118, 120, 0.20, 13 }, { 5123, 0.44, 1.0, 190, 60, 0.55, 14 },
    { 4818, 0.40, 3.0, 131, 85, 0.15, 15 }, { 4962, 0.42, 1.6, 155, 80, 0.35, 16 },
};

std::vector<float> renderKnock (const KnockSpec& spec)
{
    const double rate = knockRate;
    const auto n = (int) (spec.seconds * rate);
    Rng rng (spec.seed);
    std::vector<double> x ((size_t) n, 0.0);

    // plate modes: roughly f0 k^1.6, higher ones shorter and weaker
    for (int k = 1; k <= 14; ++k)
    {
        const auto f = spec.caseHz * std::pow ((double) k, 1.6) * rng.range (0.94, 1.06);
        if (f > 0.45 * rate)
            break;
        const auto tau = spec.ringMs * 0.001 / std::pow ((double) k, 0.7) * rng.range (0.8, 1.2);
        const auto amp = rng.range (0.4, 1.0) / std::sqrt ((double) k);
        const auto phase = rng.range (0.0, 2.0 * pi);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] += amp * std::exp (-i / (tau * rate)) * std::sin (2.0 * pi * f * i / rate + phase);
    }
    // the springs slapping their mounts a few ms after the blow
    const auto slapAt = (int) (rng.range (0.004, 0.012) * rate);
    for (int k = 0; k < 6; ++k)
    {
        const auto f = rng.range (1400.0, 4200.0);
        const auto tau = rng.range (0.008, 0.025);
        const auto amp = spec.slap * rng.range (0.3, 1.0);
        for (int i = slapAt; i < n; ++i)
            x[(size_t) i] += amp * std::exp (-(i - slapAt) / (tau * rate)) * std::sin (2.0 * pi * f * (i - slapAt) / rate);
    }

    // the blow: a raised-cosine force pulse; convolving with it softens the attack
    const auto width = std::max (2, (int) (spec.pulseMs * 0.001 * rate));
    std::vector<double> pulse ((size_t) width);
    double sum = 0.0;
    for (int i = 0; i < width; ++i)
        sum += pulse[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / width);
    std::vector<double> y ((size_t) n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < width && j <= i; ++j)
            y[(size_t) i] += pulse[(size_t) j] / sum * x[(size_t) (i - j)];

    auto lowCut = FilterChain::butterworthHighPass (rate, 50.0, 2);
    double peak = 0.0;
    for (auto& v : y)
        peak = std::max (peak, std::abs (v = lowCut.process (v)));
    std::vector<float> out ((size_t) n);
    const auto fadeStart = (int) (0.55 * n); // the tail is already quiet; end it at silence
    for (int i = 0; i < n; ++i)
    {
        const auto fade = i < fadeStart ? 1.0 : 0.5 + 0.5 * std::cos (pi * (i - fadeStart) / (n - fadeStart));
        out[(size_t) i] = (float) (0.9 * y[(size_t) i] / peak * fade);
    }
    return out;
}

/** Mono Ogg Vorbis at the given VBR quality, with a fixed stream serial. */
juce::MemoryBlock encodeVorbis (const std::vector<float>& samples, float quality)
{
    juce::MemoryBlock out;
    vorbis_info vi;
    vorbis_info_init (&vi);
    if (vorbis_encode_init_vbr (&vi, 1, knockRate, quality) != 0)
    {
        vorbis_info_clear (&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init (&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init (&vd, &vi);
    vorbis_block vb;
    vorbis_block_init (&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init (&os, 0x56656c6d); // fixed: the same bytes every build

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout (&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin (&os, &header);
    ogg_stream_packetin (&os, &comments);
    ogg_stream_packetin (&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush (&os, &page) != 0)
    {
        out.append (page.header, (size_t) page.header_len);
        out.append (page.body, (size_t) page.body_len);
    }

    constexpr int chunk = 1024;
    for (size_t pos = 0;; pos += chunk)
    {
        const auto count = (int) std::min ((size_t) chunk, samples.size() - std::min (pos, samples.size()));
        if (count > 0)
        {
            auto** buffer = vorbis_analysis_buffer (&vd, count);
            std::copy (samples.begin() + (long) pos, samples.begin() + (long) pos + count, buffer[0]);
        }
        vorbis_analysis_wrote (&vd, count); // 0 marks the end
        while (vorbis_analysis_blockout (&vd, &vb) == 1)
        {
            vorbis_analysis (&vb, nullptr);
            vorbis_bitrate_addblock (&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket (&vd, &packet) != 0)
            {
                ogg_stream_packetin (&os, &packet);
                while (ogg_stream_pageout (&os, &page) != 0)
                {
                    out.append (page.header, (size_t) page.header_len);
                    out.append (page.body, (size_t) page.body_len);
                }
            }
        }
        if (count == 0)
            break;
    }
    while (ogg_stream_flush (&os, &page) != 0)
    {
        out.append (page.header, (size_t) page.header_len);
        out.append (page.body, (size_t) page.body_len);
    }

    ogg_stream_clear (&os);
    vorbis_block_clear (&vb);
    vorbis_dsp_clear (&vd);
    vorbis_comment_clear (&vc);
    vorbis_info_clear (&vi);
    return out;
}

juce::MemoryBlock makeKnock (const KnockSpec& spec)
{
    // the quality whose file comes nearest the size of the knock it stands for
    const auto samples = renderKnock (spec);
    juce::MemoryBlock best;
    for (int step = 0; step <= 60; ++step)
    {
        auto encoded = encodeVorbis (samples, -0.1f + 0.02f * (float) step);
        if (encoded.getSize() > 0
            && (best.getSize() == 0 || std::abs ((int) encoded.getSize() - spec.targetBytes) < std::abs ((int) best.getSize() - spec.targetBytes)))
            best = std::move (encoded);
    }
    return best;
}

SoundBank& bank()
{
    static SoundBank b;
    return b;
}

const bool registered = []
{
    for (int i = 0; i < 6; ++i)
    {
        const auto spec = knockSpecs[i];
        const auto name = "CaseSound" + juce::String (i) + ".ogg";
        bank().add (name, [spec] { return makeKnock (spec); });
        Registration (name, [name] (const juce::File& target, juce::String& error) { return bank().write (name, target, error); });
    }
    return true;
}();
} // namespace
} // namespace velmora::assets
