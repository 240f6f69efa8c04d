/*
 * Maps equaliser controls onto the components of an analog tone network and turns its transfer
 * function into fourth-order digital coefficients. Gain setters split a pot in two, frequency and
 * Q setters scale capacitors, and compute() then rebuilds the coefficients from whatever
 * components are present. Several setters can run with recompute false before one compute(), since
 * the result depends on the components and k alone.
 */
#include "dsp/CircuitFilter.h"

#include <cmath>

namespace kestrel
{
namespace
{
constexpr double potentiometer = 100000.0;

// Share of a 100 kΩ pot above the wiper for a gain in dB (0 dB: centred).
double linearSplit (double db) noexcept { return db * 0.999 / 40.0 + 0.5; }
// Flattens towards the pot's ends: 0 dB gives 0.5, +10 dB about 0.88 and +20 dB about 0.98, where
// linearSplit gives 0.9995 for +20 dB.
double tanhSplit (double db) noexcept { return std::tanh (db * 3.996 / 40.0) * 0.5 + 0.5; }
} // namespace

// Without this the coefficients would stay at their pass-through defaults and not match the
// default components.
CircuitFilter::CircuitFilter() noexcept { compute(); }

void CircuitFilter::setSampleRate (double rate) noexcept
{
    k = 2.0 * rate;
    compute();
}

void CircuitFilter::setBassFrequency (double hz, bool recompute) noexcept
{
    // The capacitor is inversely proportional to the frequency (100 Hz gives 1e-8), so hz must not
    // be 0.
    c0 = 1.0 / (hz * 1.0e6);
    if (recompute)
        compute();
}

void CircuitFilter::setBassGain (double db, bool recompute) noexcept
{
    const auto p = linearSplit (db);
    c3 = p * potentiometer;
    c2 = (1.0 - p) * potentiometer;
    if (recompute)
        compute();
}

void CircuitFilter::setTrebleFrequency (double hz, bool recompute) noexcept
{
    c5 = 1.0 / (hz * 1.0e5);
    if (recompute)
        compute();
}

void CircuitFilter::setTrebleGain (double db, bool recompute) noexcept
{
    const auto p = tanhSplit (db);
    c8 = p * potentiometer;
    c7 = (1.0 - p) * potentiometer;
    if (recompute)
        compute();
}

void CircuitFilter::setMidFrequency (double hz, bool recompute) noexcept
{
    // 200 Hz gives a scale of 1 and 1000 Hz gives 0.2. The scale is kept because a later Q change
    // needs it again.
    midScale = (float) (1.0 / (hz * 0.005));
    updateMidCapacitors();
    if (recompute)
        compute();
}

void CircuitFilter::setMidQ (double q, bool recompute) noexcept
{
    midResistor = (float) (q * 0.3);
    updateMidCapacitors();
    if (recompute)
        compute();
}

void CircuitFilter::setMidGain (double db, bool recompute) noexcept
{
    const auto p = tanhSplit (db);
    c13 = p * potentiometer;
    c12 = (1.0 - p) * potentiometer;
    if (recompute)
        compute();
}

void CircuitFilter::updateMidCapacitors() noexcept
{
    // Q moves the two capacitors in opposite directions, so their product depends on midScale
    // alone and their ratio is midResistor squared. At 1000 Hz and Q 1 (0.2 and 0.3) they are
    // 2.82e-9 and about 3.13e-8. A Q of 0 would divide by zero.
    c9 = (double) midResistor * (double) midScale * 4.7e-8;
    c10 = (double) midScale * 4.7e-8 / (double) midResistor;
}

void CircuitFilter::copyNetworkFrom (const CircuitFilter& other) noexcept
{
    // The assignment copies the delay state too, so this channel's own is put back afterwards;
    // otherwise it would carry on with the other channel's signal.
    const auto t1 = s1, t2 = s2, t3 = s3, t4 = s4;
    *this = other;
    s1 = t1;
    s2 = t2;
    s3 = t3;
    s4 = t4;
}

void CircuitFilter::compute() noexcept
{
    // Transfer function of the network, H(s) = (n4 s⁴ + … + n0) / (d4 s⁴ + … + d0).
    const double v = c5 * c6;
    // Numerator and denominator differ just in which pot half they use: w, H, M and Lm against g,
    // G, Pm and Om. With the pots centred they are equal and the response is flat. At DC the gain
    // is H / G: bass at +20 dB gives 110950 / 11050, about 10.04 or 20 dB.
    const double w = c8 * c5 + v;
    const double g = c7 * c5 + v;
    const double A = 2.0 * c9;
    const double r1 = c10 * c9 * c11;
    const double B = A * c10 * c11 * c12 * c13 + r1 * c11 * c13 + r1 * c11 * c12;
    const double C = (2.0 * c0 * c1 * c3 + 2.0 * c0 * c1 * c2) * c4
                     + (2.0 * c0 * c1 * c2 + c0 * c1 * c1) * c3 + c0 * c1 * c1 * c2;
    const double V = g * c8 + v * c7 + v * c6;
    const double R = r1 * c13 + r1 * c12;
    const double P = (c3 * c0 + c0 * c2) * c1;
    const double X = V * (R * C) + B * P * V;
    const double H = c3 + c1;
    const double I = c10 * c11;
    const double G = c1 + c2;
    const double A1 = c10 * c12 * c13 + I * c13 + A * c11 * c13 + I * c12 + A * c11 * c12 + I * c11;
    const double J = A1 * P;
    const double E = (c3 + c2 + 2.0 * c1) * c4 + G * c3 + c1 * c2 + c1 * c1;
    const double L = R * E;
    const double M = (c13 * c10 + I) * C;
    const double D = c8 + c7 + 2.0 * c6;
    const double T = c13 + c12 + 2.0 * c11;
    const double O = T * P;
    const double Lm = (c13 * c10 + I) * E;
    const double Pm = (c10 * c12 + I) * C;
    const double Om = (c10 * c12 + I) * E;

    const double n4 = w * (B * C) + X;
    const double n3 = V * (B * H) + J * V + V * L + V * M + B * P * D + R * C * D + w * (B * E) + w * (A1 * C);
    const double n2 = V * (A1 * H) + O * V + V * Lm + B * H * D + J * D + D * L + D * M + w * (A1 * E) + w * (T * C);
    const double n1 = V * (T * H) + D * (A1 * H) + O * D + D * Lm + w * (T * E);
    const double n0 = D * (T * H);

    const double d4 = B * C * g + X;
    const double d3 = B * G * V + J * V + V * L + V * Pm + B * P * D + R * C * D + g * (B * E) + g * (A1 * C);
    const double d2 = V * (A1 * G) + O * V + V * Om + B * G * D + J * D + D * L + D * Pm + g * (A1 * E) + g * (T * C);
    const double d1 = V * (T * G) + D * (A1 * G) + O * D + D * Om + g * (T * E);
    const double d0 = D * (T * G);

    // Bilinear transform s = K (1 − z⁻¹) / (1 + z⁻¹), normalised so that a0 = 1.
    const double K = k, K2 = K * K, K3 = K2 * K, K4 = K3 * K;
    // The denominator's constant term after the transform; dividing by it makes a0 equal to 1,
    // which processSample() relies on by not using a0.
    const double Q = d4 * K4 + d3 * K3 + d2 * K2 + d1 * K + d0;

    // The factors come from expanding (1 − z⁻¹)ⁱ (1 + z⁻¹)⁴⁻ⁱ for the term in sⁱ: i = 4 gives 1,
    // −4, 6, −4, 1 and i = 3 gives 1, −2, 0, 2, −1 down the five coefficients.
    b0 = (n4 * K4 + n3 * K3 + n2 * K2 + n1 * K + n0) / Q;
    b1 = (-4.0 * n4 * K4 - 2.0 * n3 * K3 + 2.0 * n1 * K + 4.0 * n0) / Q;
    b2 = (6.0 * n4 * K4 - 2.0 * n2 * K2 + 6.0 * n0) / Q;
    b3 = (-4.0 * n4 * K4 + 2.0 * n3 * K3 - 2.0 * n1 * K + 4.0 * n0) / Q;
    b4 = (n4 * K4 - n3 * K3 + n2 * K2 - n1 * K + n0) / Q;

    a0 = Q / Q;
    a1 = (-4.0 * d4 * K4 - 2.0 * d3 * K3 + 2.0 * d1 * K + 4.0 * d0) / Q;
    a2 = (6.0 * d4 * K4 - 2.0 * d2 * K2 + 6.0 * d0) / Q;
    a3 = (-4.0 * d4 * K4 + 2.0 * d3 * K3 - 2.0 * d1 * K + 4.0 * d0) / Q;
    a4 = (d4 * K4 - d3 * K3 + d2 * K2 - d1 * K + d0) / Q;
}
} // namespace kestrel
