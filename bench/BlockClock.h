#pragma once

// The clocks of a whole-effect run, shared by the benchmark process and the peer runner:
// CPU of the calling thread and of the process as a percentage of one core per second of
// audio, and the wall time of each call.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace velmora::bench
{
class BlockClock
{
public:
    BlockClock() { callMicros.reserve (1 << 20); }

    void start()
    {
        thread0 = now (CLOCK_THREAD_CPUTIME_ID);
        process0 = now (CLOCK_PROCESS_CPUTIME_ID);
    }

    template <typename Call>
    void time (Call&& call)
    {
        const auto t0 = std::chrono::steady_clock::now();
        call();
        const auto t1 = std::chrono::steady_clock::now();
        if (callMicros.size() < callMicros.capacity())
            callMicros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
    }

    struct Figures
    {
        double threadCpuPercent = 0.0, allCpuPercent = 0.0, meanMicros = 0.0, p99Micros = 0.0, worstMicros = 0.0;
    };

    /** After `blocks` calls of `block` samples at `rate`. */
    Figures stop (long long blocks, int block, double rate)
    {
        Figures f;
        const double audioSeconds = (double) blocks * block / rate;
        f.threadCpuPercent = (now (CLOCK_THREAD_CPUTIME_ID) - thread0) / audioSeconds * 100.0;
        f.allCpuPercent = (now (CLOCK_PROCESS_CPUTIME_ID) - process0) / audioSeconds * 100.0;
        if (! callMicros.empty())
        {
            double sum = 0.0;
            for (auto t : callMicros)
                sum += t;
            f.meanMicros = sum / (double) callMicros.size();
            std::sort (callMicros.begin(), callMicros.end());
            f.p99Micros = callMicros[callMicros.size() * 99 / 100];
            f.worstMicros = callMicros.back();
        }
        return f;
    }

private:
    static double now (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
    }

    double thread0 = 0.0, process0 = 0.0;
    std::vector<double> callMicros;
};
} // namespace velmora::bench
