// The convolver pair against other zero-latency convolution engines, on the same 6 s stereo
// response at 48 kHz; every engine is checked against direct convolution before it is timed.
#include "bench/ConvolutionBenchSupport.h"
#include "dsp/Convolver.h"

#include <juce_dsp/juce_dsp.h>

#if VELMORA_BENCH_COMPARISONS
 #include <fftw3.h>
 #include <zita-convolver.h>
 #include <sched.h>
#endif

#include <memory>

using namespace velmora::bench;

namespace
{

// Runs two independent instances of a mono engine, one for each channel. Mono needs init (head,
// tail, data, length) and process (in, out, count), so single and double precision convolvers can
// share this wrapper.
template <typename Mono>
struct KestrelPair : StereoConvolution
{
    // The first argument is the head partition, not necessarily the call size: headBlockSweep
    // builds a pair with one head and then feeds it blocks of another length.
    KestrelPair (int block, int tail, const StereoResponse& ir = StereoResponse::sixSeconds())
    {
        left.init ((size_t) block, (size_t) tail, ir.left.data(), ir.left.size());
        right.init ((size_t) block, (size_t) tail, ir.right.data(), ir.right.size());
    }
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) override
    {
        left.process (inL, outL, (size_t) n);
        right.process (inR, outR, (size_t) n);
    }
    Mono left, right;
};

struct JuceConvolution : StereoConvolution
{
    // A headSize of 0 picks the default, uniformly partitioned engine; a positive one picks
    // non-uniform partitioning with that head.
    JuceConvolution (int block, int headSize)
        : convolution (headSize > 0 ? juce::dsp::Convolution (juce::dsp::Convolution::NonUniform { headSize })
                                    : juce::dsp::Convolution())
    {
        const auto& ir = StereoResponse::sixSeconds();
        // The response is copied because loading takes the buffer over by move, while the shared
        // static one must stay intact for the direct convolution check.
        juce::AudioBuffer<float> buffer (2, (int) ir.left.size());
        buffer.copyFrom (0, 0, ir.left.data(), (int) ir.left.size());
        buffer.copyFrom (1, 0, ir.right.data(), (int) ir.right.size());
        convolution.prepare ({ convolutionRate, (juce::uint32) block, 2 });
        convolution.loadImpulseResponse (std::move (buffer), convolutionRate, juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        // the response is installed by a background thread and cross-faded in at a later call
        juce::AudioBuffer<float> silence (2, block);
        // Silent blocks keep process() running so that the loaded response can be taken up. The
        // wait ends after 4000 passes of at least 1 ms each; an engine still without its response
        // then fails the check in timeBlocks and is not timed. Trimming must stay off, or the size
        // might never equal 288000.
        for (int i = 0; i < 4000 && convolution.getCurrentIRSize() != (int) ir.left.size(); ++i)
        {
            silence.clear();
            juce::dsp::AudioBlock<float> b (silence);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
            juce::Thread::sleep (1);
        }
        // About one second of silence: 750 calls at block 64, or 187 calls at block 256.
        for (int i = 0; i < 48000 / block; ++i) // past the cross-fade
        {
            silence.clear();
            juce::dsp::AudioBlock<float> b (silence);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
        }
        convolution.reset();
        scratch.setSize (2, block);
    }
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) override
    {
        // The non-replacing context leaves the input untouched, which matters because the same
        // noise is read again to compute the reference output.
        const float* in[2] = { inL, inR };
        float* out[2] = { outL, outR };
        juce::dsp::AudioBlock<const float> input (in, 2, (size_t) n);
        juce::dsp::AudioBlock<float> output (out, 2, (size_t) n);
        convolution.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
    }
    juce::dsp::Convolution convolution;
    juce::AudioBuffer<float> scratch;
};

#if VELMORA_BENCH_COMPARISONS
struct ZitaConvolution : StereoConvolution
{
    // sync is the inverse of realTime: an unpaced run waits for the later levels in each call, a
    // paced one leaves them to their threads.
    ZitaConvolution (int block, bool realTime) : sync (! realTime)
    {
        const auto& ir = StereoResponse::sixSeconds();
        // lowest latency: the first partition equals the period and runs in process()
        convproc.configure (2, 2, (uint32_t) ir.left.size(), (uint32_t) block, (uint32_t) block, Convproc::MAXPART, 0.5f);
        // Only the paths 0 to 0 and 1 to 1 get data, so the channels do not mix. This has to come
        // after configure(), which sets up the partitions, and before the process is started.
        convproc.impdata_create (0, 0, 1, const_cast<float*> (ir.left.data()), 0, (int) ir.left.size());
        convproc.impdata_create (1, 1, 1, const_cast<float*> (ir.right.data()), 0, (int) ir.right.size());
        // its later levels need a real-time policy (they fail silently under SCHED_OTHER)
        if (convproc.start_process (sched_get_priority_max (SCHED_FIFO) - 10, SCHED_FIFO) != 0)
            convproc.start_process (0, SCHED_OTHER);
        this->block = block;
    }
    ~ZitaConvolution() override
    {
        // The worker threads use the buffers that cleanup() releases, so the destructor asks them
        // to stop and polls until they have ended.
        convproc.stop_process();
        while (! convproc.check_stop())
            juce::Thread::sleep (1);
        convproc.cleanup();
    }
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) override
    {
        // The buffer pointers are fetched anew in each call because the library moves its position
        // as periods pass. One call handles exactly one configured period, so n must equal the
        // block given to the constructor.
        std::copy (inL, inL + n, convproc.inpdata (0));
        std::copy (inR, inR + n, convproc.inpdata (1));
        convproc.process (sync); // freewheeling: faster than real time, the later levels must be waited for
        std::copy (convproc.outdata (0), convproc.outdata (0) + n, outL);
        std::copy (convproc.outdata (1), convproc.outdata (1) + n, outR);
    }
    Convproc convproc;
    int block = 0;
    bool sync = true;
};

/** Uniformly partitioned overlap-save on FFTW's measured plans: the arithmetic floor of one
    partition size equal to the host block. */
struct FftwUniform : StereoConvolution
{
    // State of one channel. Both spectrum lists have the same length: irSpectra[k] holds response
    // partition k and never changes after construction, while inputSpectra is a ring of the latest
    // input blocks with the newest at index ring.
    struct Channel
    {
        std::vector<fftwf_complex*> irSpectra, inputSpectra;
        float* window = nullptr;
        fftwf_complex* sum = nullptr;
        int ring = 0;
    };

    // A real transform of 2 * block samples has block + 1 distinct bins: block 64 gives fftSize
    // 128 and 65 bins.
    explicit FftwUniform (int blockSize) : block (blockSize), fftSize (2 * blockSize), bins (blockSize + 1)
    {
        const auto& ir = StereoResponse::sixSeconds();
        time = fftwf_alloc_real ((size_t) fftSize);
        spectrum = fftwf_alloc_complex ((size_t) bins);
        // Planning with FFTW_MEASURE overwrites both arrays, so the plans are made before any
        // response data goes into them.
        forward = fftwf_plan_dft_r2c_1d (fftSize, time, spectrum, FFTW_MEASURE);
        backward = fftwf_plan_dft_c2r_1d (fftSize, spectrum, time, FFTW_MEASURE);
        const std::vector<float>* responses[2] = { &ir.left, &ir.right };
        for (int c = 0; c < 2; ++c)
        {
            auto& ch = channels[c];
            const auto& h = *responses[c];
            // Rounds up so that a shorter last partition is kept. The 288000 samples give 4500
            // partitions at block 64 and 1125 at block 256.
            const int parts = (int) ((h.size() + (size_t) block - 1) / (size_t) block);
            for (int k = 0; k < parts; ++k)
            {
                // Clears what the previous partition left. The second half must be zero, or the
                // output half of the circular convolution would wrap around.
                std::fill (time, time + fftSize, 0.0f);
                const auto begin = (size_t) k * (size_t) block;
                const auto count = std::min ((size_t) block, h.size() - begin);
                std::copy (h.begin() + (long) begin, h.begin() + (long) (begin + count), time);
                fftwf_execute (forward);
                auto* s = fftwf_alloc_complex ((size_t) bins);
                // Scaling the response once here by 1 / fftSize spares a scaling pass over every
                // output block.
                for (int b = 0; b < bins; ++b)
                {
                    s[b][0] = spectrum[b][0] / (float) fftSize; // the inverse is unscaled
                    s[b][1] = spectrum[b][1] / (float) fftSize;
                }
                ch.irSpectra.push_back (s);
                auto* x = fftwf_alloc_complex ((size_t) bins);
                // Zero spectra stand for the silence before the first block, so the full sum over
                // all partitions is valid from the first call.
                std::fill ((float*) x, (float*) x + 2 * bins, 0.0f);
                ch.inputSpectra.push_back (x);
            }
            ch.window = fftwf_alloc_real ((size_t) fftSize);
            std::fill (ch.window, ch.window + fftSize, 0.0f);
            ch.sum = fftwf_alloc_complex ((size_t) bins);
        }
    }
    ~FftwUniform() override
    {
        for (auto& ch : channels)
        {
            for (auto* s : ch.irSpectra)
                fftwf_free (s);
            for (auto* s : ch.inputSpectra)
                fftwf_free (s);
            fftwf_free (ch.window);
            fftwf_free (ch.sum);
        }
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (backward);
        fftwf_free (time);
        fftwf_free (spectrum);
    }
    // Overlap-save: transforms the last two blocks of input, sums the products with every response
    // partition, and keeps the half of the inverse that is free of wrap-around. The plans and the
    // time buffer are shared, so channels must run one after the other.
    void processChannel (Channel& ch, const float* in, float* out)
    {
        std::copy (ch.window + block, ch.window + fftSize, ch.window);
        std::copy (in, in + block, ch.window + block);
        // The window is copied because the inverse transform below writes into time, and the input
        // history has to survive until the next call.
        std::copy (ch.window, ch.window + fftSize, time);
        const int parts = (int) ch.irSpectra.size();
        // Running a plan on another array requires the alignment it was planned with, which
        // fftwf_alloc_complex provides for these spectra.
        fftwf_execute_dft_r2c (forward, time, ch.inputSpectra[(size_t) ch.ring]);
        std::fill ((float*) ch.sum, (float*) ch.sum + 2 * bins, 0.0f);
        for (int k = 0; k < parts; ++k)
        {
            const auto* h = ch.irSpectra[(size_t) k];
            // Partition k meets the input from k blocks ago. With 4500 partitions and ring at 2, k
            // = 1 reads slot 1 and k = 3 wraps to slot 4499.
            const auto* x = ch.inputSpectra[(size_t) ((ch.ring - k + parts) % parts)];
            auto* acc = ch.sum;
            for (int b = 0; b < bins; ++b)
            {
                acc[b][0] += h[b][0] * x[b][0] - h[b][1] * x[b][1];
                acc[b][1] += h[b][0] * x[b][1] + h[b][1] * x[b][0];
            }
        }
        // This inverse destroys its input, which is harmless because sum is cleared at each call.
        fftwf_execute_dft_c2r (backward, ch.sum, time);
        std::copy (time + block, time + fftSize, out);
        ch.ring = (ch.ring + 1) % parts;
    }
    // The count is ignored: each call must bring exactly the block size given to the constructor.
    void process (const float* inL, const float* inR, float* outL, float* outR, int) override
    {
        processChannel (channels[0], inL, outL);
        processChannel (channels[1], inR, outR);
    }
    int block, fftSize, bins;
    float* time = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan forward {}, backward {};
    Channel channels[2];
};
#endif

template <typename Make>
void registerEngine (const char* name, Make make)
{
    // Block sizes must divide both the 73728 samples of the check and the 131072 of the looped
    // input, since timeBlocks reads whole blocks without clipping at the end.
    for (int block : { 64, 256 })
        benchmark::RegisterBenchmark (name, [make, block] (benchmark::State& state)
                                      {
                                          // The engine is built inside the benchmark function, so
                                          // each run starts with fresh state and construction
                                          // stays outside the timed loop. make and block are
                                          // captured by value because this runs after
                                          // registerEngine has returned.
                                          auto engine = make (block);
                                          timeBlocks (state, *engine, block);
                                      })
            ->Arg (block)
            ->Unit (benchmark::kMicrosecond)
            ->MinTime (2.0);
}

// Ten seconds of audio at real time: the worst call at a tail boundary as a host would see it.
template <typename Make>
void registerPaced (const char* name, Make make)
{
    // The iteration count is fixed, 7500 at block 64 and 1875 at block 256. A minimum time is
    // measured in CPU time by default, which hardly advances while the thread sleeps between
    // deadlines.
    for (int block : { 64, 256 })
        benchmark::RegisterBenchmark (name, [make, block] (benchmark::State& state)
                                      {
                                          auto engine = make (block);
                                          timeBlocks (state, *engine, block, true);
                                      })
            ->Arg (block)
            ->Unit (benchmark::kMicrosecond)
            ->Iterations ((int64_t) (10 * convolutionRate) / block);
}

// Head block against call size, the tail at max (8192, 2 × head) as the engine sets it: every
// call pays a transform pair of twice the head whatever its length, and each head block the
// products of tail / head segments, so the best head need not be the call's size. The short
// response is the size of the fixed body responses (head stage only).
const StereoResponse& bodySized()
{
    // Passing 36 samples as the duration makes the noise decay by 60 dB within this short response
    // too.
    static const StereoResponse r { decayingNoise (36, 13, 36.0 / convolutionRate), decayingNoise (36, 14, 36.0 / convolutionRate) };
    return r;
}

void headBlockSweep (benchmark::State& state)
{
    const auto head = (int) state.range (0);
    const auto block = (int) state.range (1);
    const auto& ir = state.range (2) != 0 ? StereoResponse::sixSeconds() : bodySized();
    // A tail argument of 0 means the derived size: head 2048 gives 8192, head 8192 gives 16384.
    const auto tail = state.range (3) > 0 ? (int) state.range (3) : std::max (8192, 2 * head);
    KestrelPair<kestrel::Convolver> pair (head, tail, ir);
    // The check must use the response the pair was built with, so ir is passed here as well.
    timeBlocks (state, pair, block, false, ir);
}
// The first product gives 144 combinations with the derived tail, the second adds 18 with explicit
// tails on the long response.
BENCHMARK (headBlockSweep)
    ->ArgNames ({ "head", "block", "long", "tail" })
    ->ArgsProduct ({ { 16, 32, 64, 128, 256, 512, 1024, 2048, 8192 }, { 16, 32, 64, 128, 256, 512, 1024, 8192 }, { 0, 1 }, { 0 } })
    ->ArgsProduct ({ { 128, 256, 512 }, { 64, 256 }, { 1 }, { 2048, 4096, 16384 } })
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (0.5);

// The initialiser runs during static initialisation, so these benchmarks are registered before
// main() starts them; the value itself carries no information.
const bool registered = []
{
    registerEngine ("convolverPair/tail8192", [] (int b) { return std::make_unique<KestrelPair<kestrel::Convolver>> (b, 8192); });
    registerEngine ("convolverPair/tail1024", [] (int b) { return std::make_unique<KestrelPair<kestrel::Convolver>> (b, 1024); });
    registerPaced ("paced/convolverPair/tail8192", [] (int b) { return std::make_unique<KestrelPair<kestrel::Convolver>> (b, 8192); });
    registerEngine ("doubleConvolverPair/tail8192", [] (int b) { return std::make_unique<KestrelPair<kestrel::DoubleConvolver>> (b, 8192); });
    registerEngine ("juceConvolution/uniform", [] (int b) { return std::make_unique<JuceConvolution> (b, 0); });
    registerEngine ("juceConvolution/head1024", [] (int b) { return std::make_unique<JuceConvolution> (b, 1024); });
#if VELMORA_BENCH_COMPARISONS
    registerEngine ("zitaConvolver", [] (int b) { return std::make_unique<ZitaConvolution> (b, false); });
    // Paced runs pass true so that process() does not wait for the later levels, unlike the
    // unpaced registration above.
    registerPaced ("paced/zitaConvolver", [] (int b) { return std::make_unique<ZitaConvolution> (b, true); });
    registerEngine ("fftwUniformOverlapSave", [] (int b) { return std::make_unique<FftwUniform> (b); });
#endif
    return true;
}();

} // namespace
