#pragma once

#include "dsp/Realtime.h"

#include <array>

namespace kestrel
{
/** The tone network of the output equaliser: fourteen resistor and capacitor values give a
    fourth-order analog transfer function, turned into a digital filter by the bilinear
    transform. The setters map control values onto components; the forms with `recompute`
    true also rebuild the coefficients (compute() is a pure function of the components and k). */
class CircuitFilter
{
public:
    CircuitFilter() noexcept;

    /** Rebuilds the coefficients from the components and k (about 150 multiply-adds). */
    void compute() noexcept KESTREL_REALTIME;

    void setSampleRate (double rate) noexcept;

    void setBassFrequency (double hz, bool recompute = true) noexcept KESTREL_REALTIME;
    void setBassGain (double db, bool recompute = true) noexcept KESTREL_REALTIME;
    void setTrebleFrequency (double hz, bool recompute = true) noexcept KESTREL_REALTIME;
    void setTrebleGain (double db, bool recompute = true) noexcept KESTREL_REALTIME;
    void setMidFrequency (double hz, bool recompute = true) noexcept KESTREL_REALTIME;
    void setMidQ (double q, bool recompute = true) noexcept KESTREL_REALTIME;
    void setMidGain (double db, bool recompute = true) noexcept KESTREL_REALTIME;

    /** Takes over another network's components and coefficients, keeping this filter's state. */
    void copyNetworkFrom (const CircuitFilter& other) noexcept KESTREL_REALTIME;

    double processSample (float x) noexcept KESTREL_REALTIME
    {
        const double in = x;
        const double y = b0 * in + s1;
        s1 = b1 * in - a1 * y + s2;
        s2 = b2 * in - a2 * y + s3;
        s3 = b3 * in - a3 * y + s4;
        s4 = b4 * in - a4 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = s3 = s4 = 0.0; }

    /** b0 … b4, then a0 … a4 (a0 = 1). */
    std::array<double, 10> getCoefficients() const noexcept
    {
        return { b0, b1, b2, b3, b4, a0, a1, a2, a3, a4 };
    }

private:
    void updateMidCapacitors() noexcept;

    double c0 = 4.7e-8;   // bass capacitor
    double c1 = 11000.0;  // fixed
    double c2 = 50000.0;  // bass pot, lower part
    double c3 = 50000.0;  // bass pot, upper part
    double c4 = 11000.0;  // fixed
    double c5 = 4.7e-9;   // treble capacitor
    double c6 = 1800.0;   // fixed
    double c7 = 250000.0; // treble pot, lower part
    double c8 = 250000.0; // treble pot, upper part
    double c9 = 4.7e-8;   // mid capacitor 1
    double c10 = 2.2e-8;  // mid capacitor 2
    double c11 = 3600.0;  // fixed
    double c12 = 50000.0; // mid pot, lower part
    double c13 = 50000.0; // mid pot, upper part
    double k = 88200.0;   // bilinear constant, 2 × sample rate
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0; // transposed direct form II
    float midResistor = 1.0f;
    float midScale = 1.0f;
};
} // namespace kestrel
