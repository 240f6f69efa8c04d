#pragma once

// Shared set-up of the convolution benchmarks: a 6 s stereo response at 48 kHz, seeded
// noise input, CPU clocks for the calling thread and the whole process, and a check against
// direct convolution that every engine must pass before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <random>
#include <thread>
#include <vector>

namespace velmora::bench
{
constexpr double convolutionRate = 48000.0;

inline std::vector<float> decayingNoise (size_t n, uint32_t seed, double seconds)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    const double tau = seconds / 6.9; // -60 dB at the end
    for (size_t i = 0; i < n; ++i)
        v[i] = dist (rng) * (float) std::exp (-(double) i / convolutionRate / tau) * 0.05f;
    return v;
}

struct StereoResponse
{
    std::vector<float> left, right;
    static const StereoResponse& sixSeconds()
    {
        static const StereoResponse r { decayingNoise (288000, 11, 6.0), decayingNoise (288000, 12, 6.0) };
        return r;
    }
};

inline double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** Paced runs call from a real-time thread, as a host does (where the system permits it). */
struct RealtimeCaller
{
    explicit RealtimeCaller (bool on)
    {
        if (on && pthread_getschedparam (pthread_self(), &policy, &saved) == 0)
        {
            sched_param p {};
            p.sched_priority = 70;
            active = pthread_setschedparam (pthread_self(), SCHED_FIFO, &p) == 0;
        }
    }
    ~RealtimeCaller()
    {
        if (active)
            pthread_setschedparam (pthread_self(), policy, &saved);
    }
    int policy = SCHED_OTHER;
    sched_param saved {};
    bool active = false;
};

/** A stereo convolution engine fed blocks of one fixed size. */
struct StereoConvolution
{
    virtual ~StereoConvolution() = default;
    virtual void process (const float* inL, const float* inR, float* outL, float* outR, int n) = 0;
};

/** Streams `total` samples of input through the engine and checks spread output samples,
    including the ones after each tail-block boundary, against direct convolution. */
inline bool matchesDirectConvolution (StereoConvolution& engine, int block, const StereoResponse& ir,
                                      const std::vector<float>& inL, const std::vector<float>& inR, int total,
                                      bool paced)
{
    std::vector<float> outL ((size_t) total), outR ((size_t) total);
    const auto period = std::chrono::nanoseconds ((long long) (block / convolutionRate * 1e9));
    auto deadline = std::chrono::steady_clock::now();
    for (int done = 0; done < total; done += block)
    {
        if (paced)
            std::this_thread::sleep_until (deadline += period);
        engine.process (inL.data() + done, inR.data() + done, outL.data() + done, outR.data() + done, block);
    }

    double worst = 0.0, peak = 0.0;
    auto check = [&] (int i)
    {
        const auto* x = &inL;
        const auto* h = &ir.left;
        const auto* y = &outL;
        for (int ch = 0; ch < 2; ++ch)
        {
            double ref = 0.0;
            const int taps = std::min (i + 1, (int) h->size());
            for (int j = 0; j < taps; ++j)
                ref += (double) (*h)[(size_t) j] * (double) (*x)[(size_t) (i - j)];
            worst = std::max (worst, std::abs (ref - (double) (*y)[(size_t) i]));
            peak = std::max (peak, std::abs (ref));
            x = &inR;
            h = &ir.right;
            y = &outR;
        }
    };
    for (int i = 0; i < total; i += total / 200)
        check (i);
    for (int boundary = 1024; boundary < total; boundary *= 2)
        for (int k : { -1, 0, 1, 63, 64 })
            if (boundary + k < total)
                check (boundary + k);
    return peak > 0.0 && worst <= 1e-4 * peak;
}

/** Times one block per iteration; reports CPU of the calling thread and of the process as a
    percentage of one core per second of audio, and the per-call wall time. Paced, each call
    waits for its block's deadline as a host's audio thread would, so background work has the
    real-time slack it is designed for; unpaced (freewheeling), it must keep up at full speed. */
inline void timeBlocks (benchmark::State& state, StereoConvolution& engine, int block, bool paced = false,
                        const StereoResponse& ir = StereoResponse::sixSeconds())
{
    const RealtimeCaller realtimeCaller (paced);

    const int inputLength = 1 << 17;
    const auto inL = decayingNoise ((size_t) inputLength, 21, 1e9);
    const auto inR = decayingNoise ((size_t) inputLength, 22, 1e9);
    if (! matchesDirectConvolution (engine, block, ir, inL, inR, 73728, paced))
    {
        state.SkipWithError ("output differs from direct convolution");
        return;
    }

    std::vector<float> outL ((size_t) block), outR ((size_t) block);
    std::vector<double> callMicros;
    callMicros.reserve (1 << 20);
    int position = 0;
    const double thread0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto period = std::chrono::nanoseconds ((long long) (block / convolutionRate * 1e9));
    auto deadline = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (paced)
        {
            deadline += period;
            std::this_thread::sleep_until (deadline);
        }
        const auto t0 = std::chrono::steady_clock::now();
        engine.process (inL.data() + position, inR.data() + position, outL.data(), outR.data(), block);
        const auto t1 = std::chrono::steady_clock::now();
        if (callMicros.size() < callMicros.capacity())
            callMicros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
        benchmark::DoNotOptimize (outL.data());
        position = (position + block) % inputLength;
    }
    const double audioSeconds = (double) state.iterations() * block / convolutionRate;
    state.counters["thread_cpu_%"] = (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - thread0) / audioSeconds * 100.0;
    state.counters["all_cpu_%"] = (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0) / audioSeconds * 100.0;
    if (! callMicros.empty())
    {
        std::sort (callMicros.begin(), callMicros.end());
        state.counters["p50_us"] = callMicros[callMicros.size() / 2];
        state.counters["p99_us"] = callMicros[callMicros.size() * 99 / 100];
        state.counters["worst_us"] = callMicros.back();
    }
    state.counters["budget_us"] = block / convolutionRate * 1e6;
    state.SetItemsProcessed (state.iterations() * block);
}
} // namespace velmora::bench
