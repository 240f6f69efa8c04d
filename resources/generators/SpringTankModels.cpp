/*
 * Holds the table of tanks and turns each row into WAV files. A row is expanded into seeded spring
 * parameters, each spring is rendered as an impulse response, and the responses are routed to
 * channels, filtered and scaled together. The first request for a tank's file renders the whole
 * table in parallel and caches it; single-spring files are rendered on request, without the mix.
 * Since the parameters are derived afresh from the same seeds wherever they are needed, the tank
 * files, the spring files and the text listing describe the same springs.
 */
#include "SpringTankModels.h"
#include "AssetGenerator.h"
#include "SoundDsp.h"
#include "WavFile.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace velmora::assets
{
using namespace sound;

// Round trips follow the tank: a long tank of heavy wire gives 45 to 60 ms, a short
// one 25 to 35 ms. The stretch sets the transition frequency (48 kHz / 2K: K = 5 is
// 4.8 kHz, 6 is 4 kHz, 7 is 3.4 kHz); darker units have the lower ones.
const std::vector<TankSpec>& tankSpecs()
{
    // Rows are initialised by position, so the values must follow the field order of TankSpec.
    // Model 18 is absent, so a row's index is not its model number and look-ups must compare the
    // model field.
    static const std::vector<TankSpec> specs {
        // model rate bits ch frames dispGain periods stretch coeff disp t60 ratio lowCut tone hiChirp seed
        { 0, 48000, 24, 1, 720957, 12.0, { 44, 47, 51, 54, 57, 49 }, 6, 0.62, 14.0, 7.5, 0.55, 90, 0.0, -20, 100 },
        { 1, 48000, 24, 1, 181548, 9.0, { 29, 33, 37 }, 7, 0.58, 12.0, 1.9, 0.45, 150, -4.0, -24, 101 },
        { 2, 48000, 24, 1, 643282, 8.0, { 35, 42 }, 6, 0.60, 13.0, 6.5, 0.60, 110, 1.0, -20, 102 },
        { 3, 48000, 24, 1, 480274, 15.0, { 31, 39 }, 5, 0.62, 12.0, 5.0, 0.55, 120, 0.0, -22, 103 },
        { 4, 48000, 24, 1, 671403, 15.5, { 38, 43, 50 }, 6, 0.64, 15.0, 7.0, 0.60, 80, -1.0, -20, 104 },
        { 5, 48000, 24, 1, 241584, 7.0, { 36 }, 6, 0.60, 12.0, 2.5, 0.50, 130, 2.0, -18, 105 },
        { 6, 48000, 24, 1, 479179, 7.0, { 46 }, 5, 0.66, 12.0, 5.0, 0.60, 100, 1.0, -20, 106 },
        { 7, 48000, 24, 1, 168205, 7.0, { 27 }, 7, 0.55, 12.0, 1.75, 0.45, 160, -2.0, -24, 107 },
        { 8, 48000, 24, 2, 719796, 12.0, { 45, 48, 52, 55, 58, 50 }, 6, 0.62, 14.0, 7.5, 0.55, 90, 0.0, -20, 108 },
        { 9, 48000, 24, 1, 192000, 12.0, { 30, 34, 39 }, 6, 0.60, 12.0, 2.0, 0.50, 120, 0.0, -20, 109 },
        { 10, 44100, 16, 1, 44694, 7.0, { 25.5 }, 6, 0.55, 12.0, 0.6, 0.40, 250, -3.0, -26, 110 },
        { 11, 48000, 24, 1, 529363, 7.0, { 40, 47 }, 5, 0.63, 13.0, 5.5, 0.60, 90, 1.0, -20, 111 },
        { 12, 48000, 24, 1, 278116, 5.0, { 30, 34, 38 }, 6, 0.60, 12.5, 2.9, 0.55, 140, 3.0, -18, 112 },
        { 13, 48000, 24, 1, 298833, 6.0, { 28, 32, 36 }, 6, 0.58, 12.0, 3.1, 0.50, 140, 1.0, -20, 113, true },
        { 14, 48000, 24, 1, 314708, 6.5, { 33, 37, 42 }, 5, 0.60, 12.5, 3.3, 0.50, 100, 2.0, -18, 114 },
        { 15, 48000, 24, 1, 282426, 6.5, { 34, 39, 44 }, 6, 0.62, 13.0, 2.9, 0.50, 90, 0.0, -20, 115 },
        { 16, 48000, 24, 1, 594635, 4.5, { 41, 52 }, 6, 0.65, 16.0, 6.2, 0.60, 80, 0.0, -20, 116, true },
        { 17, 48000, 24, 2, 503845, 4.5, { 36, 43, 38, 45 }, 6, 0.62, 14.0, 5.2, 0.55, 100, 0.0, -20, 117 },
        { 19, 48000, 24, 1, 264000, 2.5, { 32, 40 }, 5, 0.60, 12.5, 2.75, 0.50, 110, 2.0, -18, 119 },
        { 20, 48000, 24, 1, 288000, 1.5, { 30, 36, 43 }, 6, 0.62, 13.0, 3.0, 0.55, 100, 0.0, -20, 120 },
        { 21, 48000, 24, 2, 288000, 1.5, { 31, 37, 44 }, 6, 0.62, 13.0, 3.0, 0.55, 100, 0.0, -20, 121 },
        { 22, 48000, 24, 1, 432000, 1.5, { 26, 33 }, 7, 0.56, 12.5, 4.5, 0.45, 120, -1.0, -22, 122 },
    };
    return specs;
}

std::vector<SpringSpec> springsOf (const TankSpec& tank)
{
    // One generator serves all the springs in turn. Adding, removing or reordering a draw below
    // changes every value drawn after it, and so the rendered files.
    Rng rng (tank.seed * 7919 + 1);
    std::vector<SpringSpec> springs;
    for (size_t s = 0; s < tank.periodsMs.size(); ++s)
    {
        SpringSpec spec;
        spec.periodSeconds = tank.periodsMs[s] / 1000.0 * (1.0 + 0.01 * rng.gauss());
        spec.stretch = tank.stretch;
        spec.coeff = tank.coeff * (1.0 + 0.04 * rng.gauss());
        // One stage's contribution to the chirp: how much later it passes 3 kHz than 300 Hz. For
        // coefficient 0.62 and stretch 6 at 48 kHz that is 7.28 - 1.43 = 5.85 samples.
        const auto perStage = stretchedAllpassDelay (spec.coeff, spec.stretch, 3000.0, tank.sampleRate)
                            - stretchedAllpassDelay (spec.coeff, spec.stretch, 300.0, tank.sampleRate);
        const auto spread = tank.dispersionMs * (1.0 + 0.05 * rng.gauss()) * tank.sampleRate / 1000.0;
        // The wave meets half the stages before the pick-up, so the wanted spread sets the count
        // for one way and the total is doubled. Leaving scatter aside, 14 ms at 48 kHz is 672
        // samples; 672 / 5.85 rounds up to 115, giving 230 stages. Doubling also keeps the count
        // even, so both halves are equal.
        spec.stages = 2 * (int) std::ceil (spread / perStage);
        spec.t60 = tank.t60 * (1.0 + 0.06 * rng.gauss());
        // Taken from the already scattered t60, so the ratio between the two decay times stays
        // exactly the tank's.
        spec.t60At2k = spec.t60 * tank.t60At2kRatio;
        spec.highChirpGain = std::pow (10.0, tank.highChirpDb / 20.0) * rng.range (0.7, 1.3);
        // Leaves room for 1000 springs per tank before seeds could collide: spring 2 of the tank
        // with seed 100 gets 100002.
        spec.seed = tank.seed * 1000 + s;
        springs.push_back (spec);
    }
    return springs;
}

// Returns gains indexed by channel, then spring. With two channels, an even count alternates: four
// springs go 0, 1, 0, 1. With three, the first goes to channel 0, the last to channel 1, and the
// middle one to both at half gain and opposite polarity, so it cancels if the channels are summed.
std::vector<std::vector<double>> springRouting (const TankSpec& tank)
{
    Rng rng (tank.seed * 104729 + 5);
    const auto count = tank.periodsMs.size();
    std::vector<std::vector<double>> gains ((size_t) tank.channels, std::vector<double> (count, 0.0));
    for (size_t s = 0; s < count; ++s)
    {
        const auto g = rng.range (0.75, 1.0);
        if (tank.channels == 1)
            gains[0][s] = g;
        else if (count % 2 == 0)
            gains[s % 2][s] = g; // two tanks side by side, one per channel
        else if (s == count / 2)
            gains[0][s] = 0.5 * g, gains[1][s] = -0.5 * g; // the middle spring reaches both pick-ups
        else
            gains[s < count / 2 ? 0 : 1][s] = g;
    }
    return gains;
}

namespace
{
// Each spring's response must hold at least tank.frames samples, because the sum reads that many
// from every spring it uses.
std::vector<std::vector<double>> mixTank (const TankSpec& tank, const std::vector<std::vector<double>>& springs)
{
    const auto routing = springRouting (tank);
    const double rate = tank.sampleRate;
    const auto top = std::min (rate / (2.0 * tank.stretch) * 1.15, 5000.0);
    std::vector<std::vector<double>> out;
    double peak = 0.0;
    for (const auto& gains : routing)
    {
        std::vector<double> channel ((size_t) tank.frames, 0.0);
        for (size_t s = 0; s < springs.size(); ++s)
            if (gains[s] != 0.0)
                for (size_t i = 0; i < channel.size(); ++i)
                    channel[i] += gains[s] * springs[s][i];

        // Built inside the loop so that each channel starts with cleared filter state and nothing
        // rings over from the one before.
        auto post = FilterChain::butterworthHighPass (rate, tank.lowCutHz, 4);
        post.add (Biquad::highShelf (rate, 1800.0, tank.toneDb));
        post.add (FilterChain::butterworthLowPass (rate, top, 8));
        for (auto& x : channel)
        {
            x = post.process (x);
            peak = std::max (peak, std::abs (x));
        }
        out.push_back (std::move (channel));
    }
    // The peak is known only after every channel has been filtered, hence the second pass. One
    // factor for all channels preserves their balance. A displayGain of 12 puts the largest sample
    // at 0.75 / 12 = 0.0625, so multiplying by that gain brings it back to 0.75.
    const auto scale = 0.75 / tank.displayGain / peak;
    for (auto& channel : out)
        for (auto& x : channel)
            x *= scale;
    return out;
}

/** Every tank, rendered once per run with one job per spring across the cores. */
const std::vector<std::vector<double>>& bankResponse (int model)
{
    // Later callers wait until the first has filled responses. It is not changed afterwards, so
    // the returned references stay valid for the rest of the run.
    static std::once_flag once;
    static std::vector<std::vector<std::vector<double>>> responses;
    std::call_once (once, []
    {
        const auto& tanks = tankSpecs();
        struct Job { size_t tank, spring; SpringSpec spec; double cost; };
        std::vector<Job> jobs;
        std::vector<std::vector<std::vector<double>>> springs (tanks.size());
        for (size_t t = 0; t < tanks.size(); ++t)
        {
            const auto specs = springsOf (tanks[t]);
            // Sized before the threads start, so each job later assigns to a slot of its own and
            // the outer vectors never move.
            springs[t].resize (specs.size());
            for (size_t s = 0; s < specs.size(); ++s)
                jobs.push_back ({ t, s, specs[s], (double) tanks[t].frames * (specs[s].stages * specs[s].stretch + 200) });
        }
        // Longest jobs go first, so that a big one is not started last and left running alone. The
        // cost is only an estimate: it affects the order of work, not the results.
        std::sort (jobs.begin(), jobs.end(), [] (const Job& a, const Job& b) { return a.cost > b.cost; });

        std::atomic<size_t> next { 0 };
        auto worker = [&]
        {
            for (auto j = next++; j < jobs.size(); j = next++)
            {
                const auto& job = jobs[j];
                const auto& tank = tanks[job.tank];
                springs[job.tank][job.spring] = renderSpring (job.spec, tank.sampleRate, tank.frames);
            }
        };
        std::vector<std::thread> pool;
        // The calling thread works too, so the pool gets one thread fewer. If the core count is
        // unknown and reported as 0, this gives 1 and everything runs on the caller.
        const auto threads = std::max (1u, std::min (std::thread::hardware_concurrency(), (unsigned) jobs.size()));
        for (unsigned i = 1; i < threads; ++i)
            pool.emplace_back (worker);
        worker();
        for (auto& t : pool)
            t.join();

        // Mixing has to wait for the joins, since a tank's springs may finish in any order on
        // different threads.
        responses.resize (tanks.size());
        for (size_t t = 0; t < tanks.size(); ++t)
            responses[t] = mixTank (tanks[t], springs[t]);
    });

    const auto& tanks = tankSpecs();
    for (size_t t = 0; t < tanks.size(); ++t)
        if (tanks[t].model == model)
            return responses[t];
    static const std::vector<std::vector<double>> none;
    return none;
}
} // namespace

// Gives the same result as the cached path for one tank, but renders the springs one after another
// on the calling thread and keeps nothing.
std::vector<std::vector<double>> renderTank (const TankSpec& tank)
{
    std::vector<std::vector<double>> springs;
    for (const auto& spec : springsOf (tank))
        springs.push_back (renderSpring (spec, tank.sampleRate, tank.frames));
    return mixTank (tank, springs);
}

namespace
{
juce::String twoDigits (int i) { return juce::String (i).paddedLeft ('0', 2); }

// Each spring on its own, before the tank sums them: the first 2.5 s as 32-bit float,
// for the analysis tests. Not embedded.
constexpr double lineSeconds = 2.5;

// Lists the parameters after scatter, not the nominal ones in the table, so a test can compare
// each recording with the values that produced it.
bool writeLines (const juce::File& target, juce::String&)
{
    juce::String text;
    for (const auto& tank : tankSpecs())
    {
        const auto springs = springsOf (tank);
        for (size_t s = 0; s < springs.size(); ++s)
        {
            const auto& sp = springs[s];
            text << "SpringLine" << twoDigits (tank.model) << "_" << (int) s << ".wav"
                 << " model=" << tank.model << " spring=" << (int) s << " rate=" << tank.sampleRate
                 << " periodMs=" << juce::String (sp.periodSeconds * 1000.0, 4) << " stretch=" << sp.stretch
                 << " coeff=" << juce::String (sp.coeff, 4) << " stages=" << sp.stages
                 << " t60=" << juce::String (sp.t60, 3) << "\n";
        }
    }
    return target.replaceWithText (text);
}

// Runs during static initialisation and only registers callbacks; rendering waits until a file is
// requested. The callbacks capture by value because the loop variables are gone by then.
const bool registered = []
{
    for (const auto& tank : tankSpecs())
    {
        const auto model = tank.model;
        Registration ("SpringIR" + twoDigits (model) + ".wav", [model] (const juce::File& target, juce::String& error)
        {
            // The search cannot fail, as model was read from this same table.
            const auto& spec = *std::find_if (tankSpecs().begin(), tankSpecs().end(),
                                              [model] (const TankSpec& t) { return t.model == model; });
            return writeWav (target, bankResponse (model), spec.sampleRate, spec.bits, error, spec.padded);
        });

        const auto springs = springsOf (tank);
        for (size_t s = 0; s < springs.size(); ++s)
        {
            const auto spec = springs[s];
            const auto rate = tank.sampleRate;
            // At most 2.5 s, or the tank's own length if shorter: 120000 frames at 48 kHz, but
            // 44694 for model 10, whose limit would be 110250. Each output sample depends only on
            // earlier input, so the short render equals the start of the full one.
            const auto frames = std::min (tank.frames, (int) (lineSeconds * rate));
            Registration ("SpringLine" + twoDigits (model) + "_" + juce::String ((int) s) + ".wav",
                          [spec, rate, frames] (const juce::File& target, juce::String& error)
            {
                return writeWav (target, { renderSpring (spec, rate, frames) }, rate, 32, error);
            });
        }
    }
    Registration ("SpringLines.txt", writeLines);
    return true;
}();
} // namespace
} // namespace velmora::assets
