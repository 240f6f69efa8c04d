/*
 * Turns a spring's parameters into an impulse response by stepping two feedback loops one sample
 * at a time. Each loop subtracts its all-pass chain's delay at a reference frequency from the
 * wanted round trip and gives the rest to plain delay lines, so new coefficients change the chirp
 * but hardly the echo spacing there. The output is tapped midway, after half the stages, and the
 * losses act on the wave beyond the tap. Scatter is seeded, so equal specs give equal responses.
 */
#include "SpringTank.h"
#include "SoundDsp.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace velmora::assets
{
using namespace sound;

namespace
{
/** A cascade of stretched all-passes y[n] = a (x[n] - y[n-K]) + x[n-K]. The history of
    every stage sits in one row per time slot, so a sample walks memory in order. */
class AllpassChain
{
public:
    AllpassChain (std::vector<double> coefficients, int stretch)
        : coeffs (std::move (coefficients)), k (stretch), width (coeffs.size() + 1), history (width * (size_t) k, 0.0)
    {
    }

    double process (double in) noexcept
    {
        // This row was last written k calls ago. Entry i is stage i's old input and entry i + 1
        // its old output, since one stage's output is the next one's input; hence one entry more
        // than there are stages. Each entry must be read before it is overwritten.
        auto* row = history.data() + (size_t) slot * width;
        const auto n = coeffs.size();
        for (size_t i = 0; i < n; ++i)
        {
            const auto y = coeffs[i] * (in - row[i + 1]) + row[i];
            row[i] = in;
            in = y;
        }
        row[n] = in;
        if (++slot == k)
            slot = 0;
        return in;
    }

private:
    std::vector<double> coeffs;
    int k;
    size_t width;
    std::vector<double> history;
    int slot = 0;
};

class DelayLine
{
public:
    explicit DelayLine (int samples) : buffer ((size_t) std::max (1, samples), 0.0) {}

    /** Pushes x and returns the sample written `samples` calls ago. */
    double process (double x) noexcept
    {
        const auto y = buffer[pos];
        buffer[pos] = x;
        if (++pos == buffer.size())
            pos = 0;
        return y;
    }

private:
    std::vector<double> buffer;
    size_t pos = 0;
};

struct DcBlocker
{
    double r = 0.995, x1 = 0.0, y1 = 0.0;
    double process (double x) noexcept
    {
        const auto y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

/** One-pole low-pass with unity gain at DC: the loss that grows with frequency. */
struct Damping
{
    double b = 0.0, y1 = 0.0;
    double process (double x) noexcept { return y1 = (1.0 - b) * x + b * y1; }

    static double magnitude (double b, double w)
    {
        return (1.0 - b) / std::sqrt (1.0 - 2.0 * b * std::cos (w) + b * b);
    }

    /** The coefficient whose magnitude at w is m (0 < m <= 1). */
    static double forMagnitude (double m, double w)
    {
        // Bisection works because the magnitude at a fixed w falls steadily as b rises: too much
        // gain moves the lower bound up. The upper bound stays below 1 to keep the pole inside the
        // unit circle.
        double lo = 0.0, hi = 0.999;
        for (int i = 0; i < 60; ++i)
        {
            const auto mid = 0.5 * (lo + hi);
            (magnitude (mid, w) > m ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
};

/** One waveguide loop: forward half, pick-up, return half with loss. */
class SpringLoop
{
public:
    SpringLoop (const std::vector<double>& coeffs, int stretch, double periodSamples, double referenceHz, double rate,
                double t60, double t60At2k, double bandLowHz, double bandHighHz)
        : forward (std::vector<double> (coeffs.begin(), coeffs.begin() + (long) coeffs.size() / 2), stretch),
          back (std::vector<double> (coeffs.begin() + (long) coeffs.size() / 2, coeffs.end()), stretch),
          forwardDelay (0), backDelay (0)
    {
        // The chain already delays the wave, so the delay lines get only what is left of the
        // period, in whole samples.
        const auto loopDelay = (int) std::lround (periodSamples - chainDelaySamples (coeffs, stretch, referenceHz, rate));
        if (loopDelay < 4)
            throw std::runtime_error ("spring period too short for its dispersion");
        forwardDelay = DelayLine (loopDelay / 2);
        backDelay = DelayLine (loopDelay - loopDelay / 2);

        const auto periodSeconds = periodSamples / rate;
        // Amplitude must fall by 60 dB, a factor of 1000, in t60 seconds. With a 44 ms period and
        // 7.5 s, each trip keeps 10^-0.0176, about 0.960.
        gain = std::pow (10.0, -3.0 * periodSeconds / t60);
        // Only the loss beyond gain is left to the damping filter. With t60At2k at 4.125 s in the
        // same example it is about 0.967, and the product, 0.929, is the per-trip factor for 4.125
        // s.
        const auto extraLoss = std::pow (10.0, -3.0 * periodSeconds * (1.0 / t60At2k - 1.0 / t60));
        damping.b = Damping::forMagnitude (std::min (extraLoss, 0.999999), 2.0 * pi * 2000.0 / rate);
        dc.r = std::exp (-2.0 * pi * 30.0 / rate);

        bandLimit = FilterChain::butterworthLowPass (rate, bandHighHz, 4);
        pickup = FilterChain::butterworthLowPass (rate, bandHighHz, 4);
        if (bandLowHz > 0.0)
            pickup.add (FilterChain::butterworthHighPass (rate, bandLowHz, 4));
    }

    double process (double in) noexcept
    {
        // The previous call computed returning, so the loop closes without needing its own output
        // within the same step.
        const auto u = in + gain * returning;
        const auto arrived = forwardDelay.process (forward.process (u));
        auto w = back.process (arrived);
        w = dc.process (damping.process (bandLimit.process (w)));
        returning = backDelay.process (w);
        // The pick-up filter sits outside the loop and colours the output once, whereas bandLimit
        // acts again on each round trip.
        return pickup.process (arrived);
    }

private:
    AllpassChain forward, back;
    DelayLine forwardDelay, backDelay;
    FilterChain bandLimit, pickup;
    Damping damping;
    DcBlocker dc;
    double gain = 0.0, returning = 0.0;
};
} // namespace

std::vector<double> springStageCoefficients (const SpringSpec& spec)
{
    Rng rng (spec.seed * 0x2545f4914f6cdd1dull + 17);
    std::vector<double> c ((size_t) spec.stages);
    // The clamp keeps every stage stable and its sign positive however far the scatter reaches.
    for (auto& a : c)
        a = std::clamp (spec.coeff * (1.0 + 0.03 * rng.gauss()), 0.05, 0.95);
    return c;
}

double chainDelaySamples (const std::vector<double>& coeffs, int stretch, double hz, double rate)
{
    double d = 0.0;
    for (auto a : coeffs)
        d += stretchedAllpassDelay (a, stretch, hz, rate);
    return d;
}

std::vector<double> renderSpring (const SpringSpec& spec, double rate, int frames)
{
    const auto transitionHz = rate / (2.0 * spec.stretch);
    const auto periodSamples = spec.periodSeconds * rate;

    SpringLoop low (springStageCoefficients (spec), spec.stretch, periodSamples, springReferenceHz, rate,
                    spec.t60, spec.t60At2k, 0.0, transitionHz);

    // The high chirps: plain all-passes with a negative coefficient (high frequencies
    // arrive first), heard in the octave just above the transition frequency.
    Rng rng (spec.seed * 0x9e3779b97f4a7c15ull + 3);
    std::vector<double> highCoeffs (48);
    for (auto& a : highCoeffs)
        a = -0.55 * (1.0 + 0.03 * rng.gauss());
    // With K = 6 at 48 kHz the transition is 4000 Hz and the top 4800 Hz; K = 5 would give 5760
    // Hz, so the 5000 Hz cap applies.
    const auto highTop = std::min (transitionHz * 1.2, 5000.0);
    SpringLoop high (highCoeffs, 1, periodSamples, transitionHz, rate, spec.t60At2k * 0.6, spec.t60At2k * 0.5,
                     transitionHz * 0.9, highTop);

    std::vector<double> out ((size_t) frames);
    for (int n = 0; n < frames; ++n)
    {
        const auto x = n == 0 ? 1.0 : 0.0;
        out[(size_t) n] = low.process (x) + spec.highChirpGain * high.process (x);
    }
    return out;
}
} // namespace velmora::assets
