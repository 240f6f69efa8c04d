/*
 * Checks the equaliser in three ways: against tabulated gains, against its own drawn curve, and
 * against simpler models that must give the same samples. The helpers at the top turn a Setting
 * into audio controls or a drawn curve, and measure gain from an impulse response. Audio controls
 * glide to their targets while samples are processed, so most tests first run silence through the
 * equaliser until the controls rest. Random input comes from fixed seeds, so each run sees the
 * same samples.
 */
#include "dsp/CircuitEq.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <memory>
#include <vector>

using kestrel::CircuitEq;
using kestrel::CircuitFilter;
using kestrel::OnePoleSmoother;
using kestrel::RampedValue;

namespace
{
// The tests fill this by position in braces, so the field order is part of its use: bass gain and
// frequency, then mid gain, frequency and Q, then treble gain and frequency. A default Setting is
// flat, with 0 dB in all three bands.
struct Setting
{
    float bassDb = 0.0f, bassHz = 141.42f;
    float midDb = 0.0f, midHz = 1581.1f, midQ = 1.0f;
    float trebleDb = 0.0f, trebleHz = 4472.1f;
};

Setting bass (float db) { Setting s; s.bassDb = db; return s; }
Setting mid (float db) { Setting s; s.midDb = db; return s; }
Setting treble (float db) { Setting s; s.trebleDb = db; return s; }

// Current value and target are equal, so nothing ramps: 1 gives the fully processed signal from
// the first sample, and 0 bypasses it.
RampedValue atRest (float v)
{
    RampedValue r;
    r.setCurrentAndTargetValue (v);
    return r;
}

// Gives the controls new targets only. The filters reach them over the following samples, so a
// test that needs the final response must process audio after this call.
void applyAudio (CircuitEq& eq, const Setting& s)
{
    eq.setBassGain (s.bassDb);
    eq.setBassFrequency (s.bassHz);
    eq.setMidGain (s.midDb);
    eq.setMidFrequency (s.midHz);
    eq.setMidQ (s.midQ);
    eq.setTrebleGain (s.trebleDb);
    eq.setTrebleFrequency (s.trebleHz);
}

// The editor's order: everything without recomputing, then treble gain computes once.
std::vector<float> displayCurve (CircuitEq& eq, const Setting& s)
{
    eq.setDisplayBassFrequency (s.bassHz, false);
    eq.setDisplayBassGain (s.bassDb, false);
    eq.setDisplayMidQ (s.midQ, false);
    eq.setDisplayMidFrequency (s.midHz, false);
    eq.setDisplayMidGain (s.midDb, false);
    eq.setDisplayTrebleFrequency (s.trebleHz, false);
    eq.setDisplayTrebleGain (s.trebleDb);
    return eq.getResponseDb();
}

/** Where the audio side's controls come to rest: gliding up from 0, each stops within its
    dead band (0.01 dB or Q, 1 Hz) short of its target. */
Setting settledControls (const Setting& s)
{
    const auto settle = [] (float target, float deadBand)
    {
        OnePoleSmoother smoother;
        smoother.threshold = deadBand;
        smoother.setTarget (target);
        // Repeats the glide outside the equaliser and takes the value at which it stops. With a
        // target Q of 1 and a dead band of 0.01, the result lies between 0.99 and 1.
        while (! smoother.isSettled())
            smoother.update();
        return smoother.lastOutput;
    };
    // The order must follow Setting's fields, and the dead bands must match the equaliser's own,
    // or the drawn curve is computed for other values than the audio uses.
    return { settle (s.bassDb, 0.01f), settle (s.bassHz, 1.0f), settle (s.midDb, 0.01f), settle (s.midHz, 1.0f),
             settle (s.midQ, 0.01f), settle (s.trebleDb, 0.01f), settle (s.trebleHz, 1.0f) };
}

std::unique_ptr<CircuitEq> settledEq (const Setting& s, double rate)
{
    auto eq = std::make_unique<CircuitEq>();
    eq->setSampleRate (rate);
    applyAudio (*eq, s);
    // Silence keeps the filter state at zero while the controls glide from 0 to their targets.
    std::vector<float> l (8192, 0.0f), r (8192, 0.0f);
    // 8192 samples are about 186 ms at 44.1 kHz and 85 ms at 96 kHz; the glide has to end within
    // that time at each rate used here.
    eq->processBlock (l.data(), r.data(), (int) l.size());
    return eq;
}

/** Impulse response through process(), both channels; checks that they agree. */
std::vector<double> impulseResponse (CircuitEq& eq, int length = 1 << 15)
{
    // Fully on and at rest, so the measured response holds no dry signal and no fade.
    auto enable = atRest (1.0f);
    std::vector<double> h ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        float l = n == 0 ? 1.0f : 0.0f, r = l;
        eq.process (&l, &r, 1, enable);
        EXPECT_EQ (l, r);
        h[(size_t) n] = l;
    }
    return h;
}

// Evaluates the transform at one exact frequency instead of the nearest FFT bin. The response must
// have died away within h, since anything after its end is missing from the sum. At 0 Hz the
// phasor stays 1 and the result is the plain sum of the samples.
double gainDb (const std::vector<double>& h, double hz, double rate)
{
    // Σ h[n]·e^(-jωn), the phasor advanced by multiplication
    const auto rotate = std::polar (1.0, -2.0 * M_PI * hz / rate);
    std::complex<double> phasor (1.0, 0.0), sum;
    for (const auto x : h)
    {
        sum += x * phasor;
        phasor *= rotate;
    }
    // Converts magnitude to decibels: a sum of magnitude 10 reads 20 dB, and 1 reads 0 dB.
    return 20.0 * std::log10 (std::abs (sum));
}
} // namespace

//==============================================================================
struct ReferencePoint
{
    const char* name;
    Setting setting;
    double probeHz, expectedDb;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// type. Without it, a failing case would be shown as raw bytes.
void PrintTo (const ReferencePoint& p, std::ostream* os) { *os << p.name << " @ " << p.probeHz << " Hz"; }

class CircuitEqReference : public ::testing::TestWithParam<ReferencePoint> {};

// 44.1 kHz with the default frequencies (bass 141.42 Hz, mid 1581.1 Hz Q 1, treble 4472.1 Hz).
// The network set to the exact values matches to 0.01 dB. Through the equaliser the controls
// rest up to one dead band short of their targets (0.01 dB, 1 Hz, Q 0.01), which moves these
// points by up to 0.07 dB (bass +20 at 100 Hz, mostly from Q 0.99).
TEST_P (CircuitEqReference, NetworkAndProcessedResponseMatch)
{
    const auto p = GetParam();
    const auto& s = p.setting;
    // Takes the settings directly, without smoothers, so the exact values apply from the first
    // sample and the tight 0.01 dB limit holds.
    CircuitFilter network;
    network.setSampleRate (44100.0);
    network.setBassFrequency (s.bassHz);
    network.setBassGain (s.bassDb);
    network.setMidFrequency (s.midHz);
    network.setMidQ (s.midQ);
    network.setMidGain (s.midDb);
    network.setTrebleFrequency (s.trebleHz);
    network.setTrebleGain (s.trebleDb);
    std::vector<double> h (1 << 15);
    for (size_t n = 0; n < h.size(); ++n)
        h[n] = network.processSample (n == 0 ? 1.0f : 0.0f);
    EXPECT_NEAR (gainDb (h, p.probeHz, 44100.0), p.expectedDb, 0.01);

    auto eq = settledEq (s, 44100.0);
    // The wider limit leaves room for the controls' resting error of up to 0.07 dB.
    EXPECT_NEAR (gainDb (impulseResponse (*eq), p.probeHz, 44100.0), p.expectedDb, 0.08);
}

// Each cut row carries the value of its boost row with the sign reversed, so the table also pins
// the symmetry of boost and cut.
INSTANTIATE_TEST_SUITE_P (Table, CircuitEqReference, ::testing::Values (
    // DC: (c3 + c1) / (c1 + c2) with the pot at 0.9995 of its travel
    ReferencePoint { "bass+20", bass (20), 0.0, 20.035 },
    ReferencePoint { "bass+20", bass (20), 20.0, 19.27 },
    ReferencePoint { "bass+20", bass (20), 100.0, 13.03 },
    ReferencePoint { "bass+20", bass (20), 1000.0, 3.69 },
    ReferencePoint { "bass-20", bass (-20), 0.0, -20.035 },
    ReferencePoint { "bass-20", bass (-20), 20.0, -19.27 },
    ReferencePoint { "bass-20", bass (-20), 100.0, -13.03 },
    ReferencePoint { "bass-20", bass (-20), 1000.0, -3.69 },
    ReferencePoint { "mid+20", mid (20), 1000.0, 15.35 },
    ReferencePoint { "mid+20", mid (20), 5000.0, 11.08 },
    ReferencePoint { "mid-20", mid (-20), 1000.0, -15.35 },
    ReferencePoint { "mid-20", mid (-20), 5000.0, -11.08 },
    ReferencePoint { "treble+20", treble (20), 1000.0, 1.47 },
    ReferencePoint { "treble+20", treble (20), 5000.0, 8.39 },
    ReferencePoint { "treble+20", treble (20), 20000.0, 17.47 },
    ReferencePoint { "treble-20", treble (-20), 1000.0, -1.47 },
    ReferencePoint { "treble-20", treble (-20), 5000.0, -8.39 },
    ReferencePoint { "treble-20", treble (-20), 20000.0, -17.47 }));

// The index counts points of the drawn curve, which has 270: 0 is 20 Hz and 269 is 20 kHz.
struct GridPoint
{
    const char* name;
    Setting setting;
    int index;
    double expectedDb;
};

void PrintTo (const GridPoint& p, std::ostream* os) { *os << p.name << " [" << p.index << "]"; }

class CircuitEqDrawnReference : public ::testing::TestWithParam<GridPoint> {};

// The drawn curve at its end points (exactly 20 Hz and 20 kHz). At the top it follows the
// rational sine and cosine (treble +20 reads 19.92 dB where the filter gives 17.47 dB).
TEST_P (CircuitEqDrawnReference, CurveMatches)
{
    const auto p = GetParam();
    // No sample rate is set, so the expected values hold for the rate a new equaliser starts with.
    // No audio runs either: the display setters take exact values without a glide.
    CircuitEq eq;
    const auto curve = displayCurve (eq, p.setting);
    EXPECT_NEAR (curve[(size_t) p.index], p.expectedDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Table, CircuitEqDrawnReference, ::testing::Values (
    GridPoint { "bass+20", bass (20), 0, 19.27 }, GridPoint { "bass-20", bass (-20), 0, -19.27 },
    GridPoint { "treble+20", treble (20), 269, 19.92 }, GridPoint { "treble-20", treble (-20), 269, -19.92 }));

//==============================================================================
struct CurveCase
{
    const char* name;
    Setting setting;
    double rate;
};

void PrintTo (const CurveCase& c, std::ostream* os) { *os << c.name << " at " << c.rate; }

class CircuitEqCurve : public ::testing::TestWithParam<CurveCase> {};

// Drawn for the values the audio controls rest at, the graph and the audio agree wherever the
// rational sine and cosine are accurate: to 0.01 dB up to 0.115 × the rate (4w ≤ 2.9 rad), to
// 0.1 dB up to 0.18 × the rate; above, the curve follows the approximations by design.
TEST_P (CircuitEqCurve, DrawnCurveMatchesProcessedResponse)
{
    const auto c = GetParam();
    auto eq = settledEq (c.setting, c.rate);
    // Drawn for the resting values, not the targets. The dead-band error alone can reach 0.07 dB,
    // far more than the 0.01 dB allowed below.
    const auto curve = displayCurve (*eq, settledControls (c.setting));
    const auto h = impulseResponse (*eq);
    const auto& grid = eq->getResponseFrequencies();
    // The loop indexes the curve by grid position, so a size mismatch has to stop the test here.
    ASSERT_EQ (curve.size(), grid.size());

    for (size_t i = 0; i < grid.size(); ++i)
    {
        const auto f = (double) grid[i];
        // The grid rises, so the first frequency past the limit ends the comparison. At 44.1 kHz
        // the limit is 7938 Hz, and the 0.01 dB tolerance applies up to about 5071 Hz; at 96 kHz
        // these become 17280 Hz and 11040 Hz.
        if (f > 0.18 * c.rate)
            break;
        EXPECT_NEAR (curve[i], gainDb (h, f, c.rate), f <= 0.115 * c.rate ? 0.01 : 0.1) << f << " Hz";
    }
}

Setting mixed()
{
    return { 12.0f, 60.0f, -9.0f, 3000.0f, 2.0f, 6.0f, 10000.0f };
}

// The bands overlap heavily: bass and treble both cut by 20 dB at 1000 Hz, while the mid band
// boosts by 20 dB an octave lower with a low Q.
Setting extremes()
{
    return { -20.0f, 1000.0f, 20.0f, 500.0f, 0.5f, -20.0f, 1000.0f };
}

INSTANTIATE_TEST_SUITE_P (Table, CircuitEqCurve, ::testing::Values (
    CurveCase { "bass+20", bass (20), 44100.0 }, CurveCase { "mid+20", mid (20), 44100.0 },
    CurveCase { "treble+20", treble (20), 44100.0 }, CurveCase { "treble-20", treble (-20), 44100.0 },
    CurveCase { "mixed", mixed(), 44100.0 }, CurveCase { "extremes", extremes(), 44100.0 },
    CurveCase { "mixed", mixed(), 48000.0 }, CurveCase { "mid+20", mid (20), 48000.0 },
    CurveCase { "extremes", extremes(), 96000.0 }, CurveCase { "mixed", mixed(), 96000.0 }));

//==============================================================================
struct FlatCase
{
    float bassHz, midHz, midQ, trebleHz;
    double rate;
};

// Each case changes only frequencies, Q and rate; the gains stay at 0 dB.
class CircuitEqFlat : public ::testing::TestWithParam<FlatCase> {};

// Centred pots make numerator and denominator equal term by term, whatever the capacitors.
TEST_P (CircuitEqFlat, ZeroDbIsPassThroughIncludingTheGlide)
{
    const auto c = GetParam();
    CircuitEq eq;
    eq.setSampleRate (c.rate);
    Setting s;
    s.bassHz = c.bassHz;
    s.midHz = c.midHz;
    s.midQ = c.midQ;
    s.trebleHz = c.trebleHz;
    applyAudio (eq, s);

    juce::Random random (7);
    auto enable = atRest (1.0f);
    for (int i = 0; i < 4000; ++i)
    {
        const auto x = random.nextFloat() * 2.0f - 1.0f;
        // The right channel carries the negated input, so swapped or mixed channels would fail the
        // checks below.
        float l = x, r = -x;
        eq.process (&l, &r, 1, enable);
        // Checked from the very first sample, while frequencies and Q are still gliding, so the
        // intermediate coefficients must be flat too and not just the final ones.
        ASSERT_FLOAT_EQ (l, x) << i;
        ASSERT_FLOAT_EQ (r, -x) << i;
    }

    for (const auto db : displayCurve (eq, s))
        EXPECT_FLOAT_EQ (db, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, CircuitEqFlat, ::testing::Values (
    FlatCase { 141.42f, 1581.1f, 1.0f, 4472.1f, 44100.0 }, FlatCase { 20.0f, 500.0f, 0.5f, 1000.0f, 48000.0 },
    FlatCase { 1000.0f, 5000.0f, 2.0f, 20000.0f, 96000.0 }, FlatCase { 300.0f, 800.0f, 1.7f, 12000.0f, 22050.0 }));

TEST (CircuitEq, ConstructedNetworkIsFlat)
{
    // Ten coefficients, five for the numerator followed by five for the denominator. Equal halves
    // cancel, so a new network passes its input unchanged before any setter is called.
    const auto c = CircuitFilter().getCoefficients();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (c[(size_t) i], c[(size_t) (5 + i)]) << i;
}

//==============================================================================
namespace
{
/** The plain form of the equaliser: every update of every control remaps and recomputes
    both networks at once. */
struct PerUpdateRecompute
{
    CircuitFilter left, right;
    // Indexed by control number: treble gain and frequency, bass gain and frequency, mid gain and
    // frequency, then mid Q. The array in set() and the switch in apply() must keep this same
    // order.
    OnePoleSmoother smoothers[7];

    PerUpdateRecompute (double rate)
    {
        for (auto* f : { &left, &right })
        {
            f->setTrebleGain (0.0); // the gains start settled at 0 dB
            f->setBassGain (0.0);
            f->setMidGain (0.0);
            f->setSampleRate (rate);
        }
        // The odd indices 1, 3 and 5 are the three frequencies, which have a dead band of 1 Hz;
        // gains and Q keep the smoother's default.
        smoothers[1].threshold = smoothers[3].threshold = smoothers[5].threshold = 1.0f;
    }

    void set (const Setting& s)
    {
        const float v[7] = { s.trebleDb, s.trebleHz, s.bassDb, s.bassHz, s.midDb, s.midHz, s.midQ };
        for (int i = 0; i < 7; ++i)
            smoothers[i].setTarget (v[i]);
    }

    void apply (CircuitFilter& f, int control, double x)
    {
        switch (control)
        {
            case 0: f.setTrebleGain (x); break;
            case 1: f.setTrebleFrequency (x); break;
            case 2: f.setBassGain (x); break;
            case 3: f.setBassFrequency (x); break;
            case 4: f.setMidGain (x); break;
            case 5: f.setMidFrequency (x); break;
            default: f.setMidQ (x); break;
        }
    }

    void process (float& l, float& r)
    {
        for (int i = 0; i < 7; ++i)
        {
            // A settled control is skipped, so its last value stays in the networks. The others
            // advance one step per sample, before that sample is filtered; moving the step after
            // the filtering would shift the changes by one sample.
            if (smoothers[i].isSettled())
                continue;
            const double x = smoothers[i].update();
            // Both networks receive the same value, so left and right keep equal coefficients and
            // differ only in their signal state.
            apply (left, i, x);
            apply (right, i, x);
        }
        l = (float) left.processSample (l);
        r = (float) right.processSample (r);
    }
};
} // namespace

TEST (CircuitEq, OneSharedRecomputeGivesTheSameSamplesAsOnePerUpdate)
{
    constexpr double rate = 48000.0;
    CircuitEq eq;
    eq.setSampleRate (rate);
    PerUpdateRecompute reference (rate);

    // From construction (all seven glide at once), then single, paired and overlapping moves.
    const std::pair<int, Setting> moves[] = {
        { 0, mixed() },
        { 3000, bass (-20) },
        { 3400, extremes() },
        { 4000, mid (20) },
        { 4100, treble (15) },
        { 9000, Setting {} },
    };

    juce::Random random (3);
    int mismatches = 0;
    size_t next = 0;
    for (int i = 0; i < 14000; ++i)
    {
        // The moves must be sorted by sample number, since only the next one is looked at. Some
        // arrive before the previous glide may have ended: samples 4000 and 4100 are about 2 ms
        // apart at 48 kHz.
        if (next < std::size (moves) && moves[next].first == i)
        {
            // Both sides get the new targets before sample i, so their glides start together.
            applyAudio (eq, moves[next].second);
            reference.set (moves[next].second);
            ++next;
        }
        float l = random.nextFloat() - 0.5f, r = random.nextFloat() - 0.5f;
        float refL = l, refR = r;
        eq.processSample (&l, &r);
        reference.process (refL, refR);
        // Compares exactly, with no tolerance: a shared recompute has to give bit-identical
        // results. Each differing channel adds one, out of 28000 comparisons.
        mismatches += (l != refL) + (r != refR);
    }
    EXPECT_EQ (mismatches, 0);
}

//==============================================================================
struct DeadBandCase
{
    // The setter is a member pointer, so one test body covers all controls. The control first
    // rests near settled, then its target becomes moved; followed says whether the output must
    // react.
    const char* name;
    void (CircuitEq::*setter) (float);
    float settled, moved;
    bool followed;
};

void PrintTo (const DeadBandCase& c, std::ostream* os) { *os << c.name << " " << c.settled << " -> " << c.moved; }

class CircuitEqDeadBand : public ::testing::TestWithParam<DeadBandCase> {};

// Settled from below (the last output sits just under the target), a target moved back by less
// than the dead band stays inside it and the filters never change; a larger move is followed.
TEST_P (CircuitEqDeadBand, SmallTargetMovesAreIgnored)
{
    const auto c = GetParam();
    // Each settled value in the table lies above its value here, so the glide arrives from below,
    // even for the mid gain, which rises from -6 to -3 dB.
    const Setting base { 6.0f, 100.0f, -6.0f, 1000.0f, 1.0f, 6.0f, 5000.0f };
    auto moved = settledEq (base, 44100.0);
    auto still = settledEq (base, 44100.0);
    // Both instances go through the same history, so the later change of target is the only thing
    // that can make their outputs differ.
    for (auto* eq : { moved.get(), still.get() })
    {
        (eq->*c.setter) (c.settled);
        std::vector<float> l (8192, 0.0f), r (8192, 0.0f);
        eq->processBlock (l.data(), r.data(), (int) l.size());
    }

    (moved.get()->*c.setter) (c.moved);
    juce::Random random (11);
    bool differs = false;
    for (int i = 0; i < 4000; ++i)
    {
        float l1 = random.nextFloat() - 0.5f, r1 = l1, l2 = l1, r2 = l1;
        moved->processSample (&l1, &r1);
        still->processSample (&l2, &r2);
        // One differing sample is enough. Left alone suffices, because both channels carry the
        // same input.
        differs |= l1 != l2;
    }
    EXPECT_EQ (differs, c.followed);
}

// Worked through for 1500 Hz: the output rests between 1499 and 1500. A target of 1499.5 is at
// most 0.5 Hz away and is ignored, while 1497 is at least 2 Hz away and is followed. For a gain of
// 9 dB, 8.995 is within 0.005 dB, but 8.97 is at least 0.02 dB off.
INSTANTIATE_TEST_SUITE_P (Table, CircuitEqDeadBand, ::testing::Values (
    DeadBandCase { "mid frequency", &CircuitEq::setMidFrequency, 1500.0f, 1499.5f, false },
    DeadBandCase { "mid frequency", &CircuitEq::setMidFrequency, 1500.0f, 1497.0f, true },
    DeadBandCase { "bass frequency", &CircuitEq::setBassFrequency, 200.0f, 199.5f, false },
    DeadBandCase { "treble frequency", &CircuitEq::setTrebleFrequency, 6000.0f, 5999.5f, false },
    DeadBandCase { "treble frequency", &CircuitEq::setTrebleFrequency, 6000.0f, 5997.0f, true },
    DeadBandCase { "bass gain", &CircuitEq::setBassGain, 9.0f, 8.995f, false },
    DeadBandCase { "bass gain", &CircuitEq::setBassGain, 9.0f, 8.97f, true },
    DeadBandCase { "treble gain", &CircuitEq::setTrebleGain, 9.0f, 8.995f, false },
    DeadBandCase { "mid gain", &CircuitEq::setMidGain, -3.0f, -3.005f, false },
    DeadBandCase { "mid gain", &CircuitEq::setMidGain, -3.0f, -3.03f, true },
    DeadBandCase { "mid Q", &CircuitEq::setMidQ, 1.5f, 1.495f, false },
    DeadBandCase { "mid Q", &CircuitEq::setMidQ, 1.5f, 1.47f, true }));

//==============================================================================
TEST (CircuitEq, DisabledAtRestPassesTheBlockAndFreezesTheFilters)
{
    auto eq = settledEq (mixed(), 44100.0);
    auto twin = settledEq (mixed(), 44100.0);

    // Put some state into both, so that freezing is visible.
    juce::Random random (5);
    std::vector<float> l (512), r (512);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = random.nextFloat() - 0.5f;
    auto l2 = l, r2 = r;
    eq->processBlock (l.data(), r.data(), 512);
    // The twin hears the same noise, so both hold the same filter state before the pause.
    twin->processBlock (l2.data(), r2.data(), 512);

    auto off = atRest (0.0f);
    std::vector<float> block (512), original;
    for (auto& x : block)
        x = random.nextFloat() - 0.5f;
    original = block;
    auto right = block;
    // Only this instance gets the disabled block. If its filters ran on during it, their state
    // would move away from the twin's.
    eq->process (block.data(), right.data(), 512, off);
    EXPECT_EQ (block, original);
    EXPECT_EQ (right, original);

    // Re-enabled, it carries on from the state it had, like the twin that never paused.
    auto on = atRest (1.0f);
    for (int i = 0; i < 2000; ++i)
    {
        // An impulse followed by zeros lets the stored state ring out, so any difference left by
        // the pause shows in the output.
        float a = i == 0 ? 1.0f : 0.0f, b = a, c = a, d = a;
        eq->process (&a, &b, 1, on);
        twin->process (&c, &d, 1, on);
        ASSERT_EQ (a, c) << i;
    }
}

struct EnableCase
{
    float from, to;
    float restMix; // the mix once the ramp has ended
};

class CircuitEqEnable : public ::testing::TestWithParam<EnableCase> {};

// While the switch ramps the output cross-fades dry and wet by its value, held to [0, 1];
// a value left at rest between 0 and 1 keeps that mix instead of jumping.
TEST_P (CircuitEqEnable, CrossFadesByTheRampedValue)
{
    const auto c = GetParam();
    auto eq = settledEq (treble (12), 44100.0);
    auto wetEq = settledEq (treble (12), 44100.0);

    // The mirror is set up like the ramp under test and advanced by the test itself, so it
    // predicts the mix for each sample.
    RampedValue enable, mirror;
    for (auto* v : { &enable, &mirror })
    {
        v->reset (44100.0, 0.01);
        v->setCurrentAndTargetValue (c.from);
        v->setTarget (c.to);
    }

    juce::Random random (9);
    for (int block = 0; block < 8; ++block)
    {
        std::vector<float> l (128), r (128);
        for (auto& x : l)
            x = random.nextFloat() - 0.5f;
        r = l;
        const auto dry = l;
        auto wetL = l, wetR = l;
        // The second equaliser runs fully wet on every block and supplies the filtered half of the
        // expected mix. Once a ramp rests at 0, its share is zero, so it does not matter that the
        // filters of the tested one then stand still.
        wetEq->processBlock (wetL.data(), wetR.data(), 128);
        eq->process (l.data(), r.data(), 128, enable);

        for (int i = 0; i < 128; ++i)
        {
            // Taken once per sample and used for both channels. The clamp comes after the step, so
            // a ramp to 1.7 stays fully wet from the moment it passes 1.
            const auto e = std::clamp (mirror.getNextValue(), 0.0f, 1.0f);
            const auto expected = dry[(size_t) i] * (1.0f - e) + e * wetL[(size_t) i];
            ASSERT_FLOAT_EQ (l[(size_t) i], expected) << block << ":" << i;
            ASSERT_FLOAT_EQ (r[(size_t) i], expected) << block << ":" << i;
            // The ramp takes 0.01 s, or 441 samples, so it ends in the fourth block of 128; the
            // last block is well past it.
            if (block == 7)
            {
                ASSERT_FLOAT_EQ (e, c.restMix);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, CircuitEqEnable, ::testing::Values (
    EnableCase { 0.0f, 1.0f, 1.0f }, EnableCase { 1.0f, 0.0f, 0.0f },
    EnableCase { 0.0f, 1.7f, 1.0f }, EnableCase { 1.0f, 0.3f, 0.3f }));

struct SoftClipCase
{
    float from, to, input, expectedAtRest;
};

class CircuitEqSoftClip : public ::testing::TestWithParam<SoftClipCase> {};

TEST_P (CircuitEqSoftClip, BlendsTanhByTheRampedValue)
{
    const auto c = GetParam();
    RampedValue amount, mirror;
    for (auto* v : { &amount, &mirror })
    {
        v->reset (44100.0, 0.01);
        v->setCurrentAndTargetValue (c.from);
        v->setTarget (c.to);
    }

    for (int block = 0; block < 5; ++block)
    {
        // tanh is odd, so the negated right channel must come out as the exact mirror of the left.
        std::vector<float> l (100, c.input), r (100, -c.input);
        CircuitEq::softClip (l.data(), r.data(), 100, amount);
        for (size_t i = 0; i < 100; ++i)
        {
            const auto e = std::clamp (mirror.getNextValue(), 0.0f, 1.0f);
            ASSERT_FLOAT_EQ (l[i], c.input * (1.0f - e) + e * std::tanh (c.input));
            ASSERT_FLOAT_EQ (r[i], -l[i]);
        }
    }

    // The 500 samples above outlast the 441-sample ramp, so this block sees the amount at rest.
    std::vector<float> l (4, c.input), r (4, c.input);
    CircuitEq::softClip (l.data(), r.data(), 4, amount);
    EXPECT_NEAR (l[3], c.expectedAtRest, 1.0e-6);
}

// The last case rests at 0.4: 2 × 0.6 + 0.4 × tanh (2) = 1.2 + 0.385611 = 1.585611.
INSTANTIATE_TEST_SUITE_P (Table, CircuitEqSoftClip, ::testing::Values (
    SoftClipCase { 0.0f, 1.0f, 3.0f, 0.995055f }, SoftClipCase { 1.0f, 0.0f, 3.0f, 3.0f },
    SoftClipCase { 0.0f, 1.0f, -0.5f, -0.462117f }, SoftClipCase { 0.0f, 0.4f, 2.0f, 1.585611f }));

//==============================================================================
TEST (CircuitEq, HasChangedOncePerNewCoefficientSet)
{
    CircuitEq eq;
    eq.setResponseCoefficients (1, 0, 0, 0, 0, 1, 0, 0, 0, 0);
    EXPECT_TRUE (eq.hasChanged()); // the stored set starts at 1.001 / 0.001
    // Asking clears the flag, so a second question without a new set in between answers false.
    EXPECT_FALSE (eq.hasChanged());

    const auto first = displayCurve (eq, mixed());
    EXPECT_TRUE (eq.hasChanged());
    const auto second = displayCurve (eq, mixed());
    // The same settings lead to the same coefficients, and recomputing them does not count as a
    // change.
    EXPECT_FALSE (eq.hasChanged());
    EXPECT_EQ (first, second);

    auto s = mixed();
    s.midQ = 1.9f;
    displayCurve (eq, s);
    EXPECT_TRUE (eq.hasChanged());
}

TEST (CircuitEq, CurveHas270PointsFrom20HzTo20kHz)
{
    CircuitEq eq;
    EXPECT_EQ (eq.getResponseDb().size(), 270u);
    EXPECT_EQ (displayCurve (eq, bass (20)).size(), 270u);
    const auto& f = eq.getResponseFrequencies();
    ASSERT_EQ (f.size(), 270u);
    EXPECT_FLOAT_EQ (f.front(), 20.0f);
    EXPECT_FLOAT_EQ (f.back(), 20000.0f);
    // Logarithmic spacing: 269 equal steps span a factor of 1000, so each point is about 1.026
    // times the one before.
    for (size_t i = 1; i < f.size(); ++i)
        EXPECT_NEAR (f[i] / f[i - 1], std::pow (1000.0, 1.0 / 269.0), 1.0e-5);
}

TEST (CircuitEq, DisplayAndAudioNeverShareState)
{
    CircuitEq eq;
    eq.setSampleRate (44100.0);
    applyAudio (eq, Setting {});
    displayCurve (eq, bass (20));
    // Also clears the flag, so the check after the audio glide can tell whether the audio side
    // raised it again.
    EXPECT_TRUE (eq.hasChanged());

    auto enable = atRest (1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        eq.process (&l, &r, 1, enable);
        // The audio side is flat while the display shows +20 dB of bass; any leak would change the
        // impulse or leave a tail after it.
        ASSERT_EQ (l, i == 0 ? 1.0f : 0.0f);
    }

    applyAudio (eq, treble (20));
    std::vector<float> l (3000, 0.0f), r (3000, 0.0f);
    eq.processBlock (l.data(), r.data(), 3000);
    EXPECT_FALSE (eq.hasChanged());
    // The curve still shows the bass boost at 20 Hz, although the audio controls have since moved
    // to a treble boost.
    EXPECT_NEAR (eq.getResponseDb().front(), 19.27, 0.01);
}

TEST (CircuitEq, AudioCallsDoNotAllocate)
{
    CircuitEq eq;
    eq.setSampleRate (48000.0);
    std::vector<float> l (512, 0.25f), r (512, -0.25f);
    // The ramp lasts 480 samples at 48 kHz, so the 512-sample block covers both the cross-fade and
    // the settled state.
    auto enable = atRest (0.0f);
    enable.reset (48000.0, 0.01);
    enable.setTarget (1.0f);
    auto clip = atRest (1.0f);

    // Created after the buffers, the equaliser and the ramps, so their own allocations stay out of
    // the count. It sees only this thread, which makes all the calls below.
    velmora::test::AllocationCounter allocations;
    applyAudio (eq, mixed());
    eq.process (l.data(), r.data(), 512, enable);
    eq.processBlock (l.data(), r.data(), 512);
    CircuitEq::softClip (l.data(), r.data(), 512, clip);
    EXPECT_EQ (allocations.count(), 0);
}
