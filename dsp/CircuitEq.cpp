#include "dsp/CircuitEq.h"

#include <algorithm>
#include <cmath>

namespace kestrel
{
namespace
{
// Rational approximations used by the response curve (kept as they are, also far past 4 rad).
double approxCos (double x) noexcept
{
    const auto x2 = x * x, x4 = x2 * x2, x6 = x4 * x2;
    return (39251520.0 - 1.84716e7 * x2 + 1075032.0 * x4 - 14615.0 * x6)
           / (39251520.0 + 1154160.0 * x2 + 16632.0 * x4 + 127.0 * x6);
}

double approxSin (double x) noexcept
{
    const auto x2 = x * x, x4 = x2 * x2, x6 = x4 * x2;
    return x * (11511339840.0 - 1640635920.0 * x2 + 52785432.0 * x4 - 479249.0 * x6)
           / (11511339840.0 + 277920720.0 * x2 + 3177720.0 * x4 + 18361.0 * x6);
}

float mixAmount (float e) noexcept { return std::clamp (e, 0.0f, 1.0f); }
} // namespace

CircuitEq::CircuitEq()
{
    responseDb.reserve ((size_t) numResponsePoints);
    frequencies.reserve ((size_t) numResponsePoints);
    for (int i = 0; i < numResponsePoints; ++i)
        frequencies.push_back (20.0f * std::pow (20000.0f / 20.0f, (float) i / (float) (numResponsePoints - 1)));

    // The gain smoothers start settled at 0 dB and may never move, so the networks must
    // already hold the 0 dB pot positions (a new network's treble pot is 250k + 250k, not
    // the 50k + 50k that 0 dB maps to, which would bend the other bands).
    for (auto* f : { &left, &right, &display })
    {
        f->setTrebleGain (0.0, false);
        f->setBassGain (0.0, false);
        f->setMidGain (0.0, true);
    }

    // Dead bands: 0.01 dB for gains and Q, 1 Hz for frequencies.
    smoothers[trebleFrequency].threshold = 1.0f;
    smoothers[bassFrequency].threshold = 1.0f;
    smoothers[midFrequency].threshold = 1.0f;
}

void CircuitEq::setSampleRate (double rate) noexcept
{
    left.setSampleRate (rate);
    right.setSampleRate (rate);
    preparedRate.store (rate, std::memory_order_release);
}

void CircuitEq::setControl (Control c, float value) noexcept
{
    controlValues[(size_t) c] = value;
    smoothers[(size_t) c].setTarget (value);
    controlsMoving = true;
}

void CircuitEq::setBassGain (float db) noexcept { setControl (bassGain, db); }
void CircuitEq::setBassFrequency (float hz) noexcept { setControl (bassFrequency, hz); }
void CircuitEq::setMidGain (float db) noexcept { setControl (midGain, db); }
void CircuitEq::setMidFrequency (float hz) noexcept { setControl (midFrequency, hz); }
void CircuitEq::setMidQ (float q) noexcept { setControl (midQ, q); }
void CircuitEq::setTrebleGain (float db) noexcept { setControl (trebleGain, db); }
void CircuitEq::setTrebleFrequency (float hz) noexcept { setControl (trebleFrequency, hz); }

void CircuitEq::processSample (float* l, float* r) noexcept
{
    // Both networks always hold the same components and the coefficients depend on nothing
    // else, so one compute after all updates gives what a compute per update would.
    bool moved = false;
    for (size_t i = 0; controlsMoving && i < (size_t) numControls; ++i)
    {
        auto& s = smoothers[i];
        if (s.isSettled())
            continue;

        const double x = s.update();
        moved = true;
        switch ((Control) i)
        {
            case trebleGain:      left.setTrebleGain (x, false); break;
            case trebleFrequency: left.setTrebleFrequency (x, false); break;
            case bassGain:        left.setBassGain (x, false); break;
            case bassFrequency:   left.setBassFrequency (x, false); break;
            case midGain:         left.setMidGain (x, false); break;
            case midFrequency:    left.setMidFrequency (x, false); break;
            case midQ:            left.setMidQ (x, false); break;
            case numControls:     break;
        }
    }

    if (moved)
    {
        left.compute();
        right.copyNetworkFrom (left);
    }
    else
    {
        controlsMoving = false; // all settled: no checks until a target changes
    }

    *l = (float) (outputGain * left.processSample (*l));
    *r = (float) (outputGain * right.processSample (*r));
}

void CircuitEq::processBlock (float* l, float* r, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        processSample (l + i, r + i);
}

void CircuitEq::process (float* l, float* r, int numSamples, RampedValue& enable) noexcept
{
    // The mix is held to [0, 1]: a switch value is stored unclamped, and at rest between 0
    // and 1 it keeps the mix where its ramp ended instead of jumping to fully wet.
    if (! enable.isSmoothing())
    {
        const auto e = mixAmount (enable.getNextValue());
        if (e >= 1.0f)
        {
            processBlock (l, r, numSamples);
            return;
        }
        if (e <= 0.0f)
            return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto e = mixAmount (enable.getNextValue());
        const auto dryL = l[i], dryR = r[i];
        processSample (l + i, r + i);
        l[i] = dryL * (1.0f - e) + e * l[i];
        r[i] = dryR * (1.0f - e) + e * r[i];
    }
}

void CircuitEq::softClip (float* l, float* r, int numSamples, RampedValue& amount) noexcept
{
    if (! amount.isSmoothing())
    {
        const auto e = mixAmount (amount.getNextValue());
        if (e <= 0.0f)
            return;
        if (e >= 1.0f)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                l[i] = std::tanh (l[i]);
                r[i] = std::tanh (r[i]);
            }
            return;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto e = mixAmount (amount.getNextValue());
        l[i] = l[i] * (1.0f - e) + e * std::tanh (l[i]);
        r[i] = r[i] * (1.0f - e) + e * std::tanh (r[i]);
    }
}

//==============================================================================
void CircuitEq::takeSampleRate()
{
    // prepareToPlay may run on any thread: the display network only takes the rate here,
    // on the thread that draws the graph.
    const auto rate = preparedRate.load (std::memory_order_acquire);
    if (rate > 0.0 && rate != displayRate)
    {
        displayRate = rate;
        display.setSampleRate (rate);
        displaySampleRate = (float) rate;
    }
}

void CircuitEq::copyDisplayCoefficients() noexcept { responseCoefficients = display.getCoefficients(); }

void CircuitEq::setDisplayBassFrequency (float hz, bool recompute)
{
    takeSampleRate();
    display.setBassFrequency (hz, recompute);
    copyDisplayCoefficients();
}

void CircuitEq::setDisplayBassGain (float db, bool recompute)
{
    takeSampleRate();
    display.setBassGain (db, recompute);
    copyDisplayCoefficients();
}

void CircuitEq::setDisplayMidQ (float q, bool recompute)
{
    takeSampleRate();
    display.setMidQ (q, recompute);
    copyDisplayCoefficients();
}

void CircuitEq::setDisplayMidFrequency (float hz, bool recompute)
{
    takeSampleRate();
    display.setMidFrequency (hz, recompute);
    copyDisplayCoefficients();
}

void CircuitEq::setDisplayMidGain (float db, bool recompute)
{
    takeSampleRate();
    display.setMidGain (db, recompute);
    copyDisplayCoefficients();
}

void CircuitEq::setDisplayTrebleFrequency (float hz, bool recompute)
{
    takeSampleRate();
    display.setTrebleFrequency (hz, recompute);
    copyDisplayCoefficients();
}

void CircuitEq::setDisplayTrebleGain (float db)
{
    takeSampleRate();
    display.setTrebleGain (db, true);
    copyDisplayCoefficients();
}

void CircuitEq::setResponseCoefficients (double b0, double b1, double b2, double b3, double b4,
                                         double a0, double a1, double a2, double a3, double a4) noexcept
{
    responseCoefficients = { b0, b1, b2, b3, b4, a0, a1, a2, a3, a4 };
}

bool CircuitEq::hasChanged() noexcept
{
    if (responseCoefficients == lastCoefficients)
        return false;

    lastCoefficients = responseCoefficients;
    return true;
}

std::vector<float> CircuitEq::getResponseDb()
{
    const auto& c = responseCoefficients;
    responseDb.clear();
    for (const auto f : frequencies)
    {
        const double w = (double) f * 2.0 * (double) pi / (double) displaySampleRate;
        double cosK[5] = { 1.0 }, sinK[5] = { 0.0 };
        for (int k = 1; k <= 4; ++k)
        {
            cosK[k] = approxCos (k * w);
            sinK[k] = approxSin (k * w);
        }

        double numRe = c[0], numIm = 0.0, denRe = c[5], denIm = 0.0;
        for (int k = 1; k <= 4; ++k)
        {
            numRe += c[(size_t) k] * cosK[k];
            numIm += c[(size_t) k] * sinK[k];
            denRe += c[(size_t) (5 + k)] * cosK[k];
            denIm += c[(size_t) (5 + k)] * sinK[k];
        }

        const double power = (numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm);
        responseDb.push_back ((float) (20.0 * std::log10 ((double) std::sqrt ((float) power))));
    }
    return responseDb;
}
} // namespace kestrel
