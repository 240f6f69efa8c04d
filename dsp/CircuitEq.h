#pragma once

#include "dsp/CircuitFilter.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/RampedValue.h"
#include "dsp/Realtime.h"

#include <array>
#include <atomic>
#include <vector>

namespace kestrel
{
/** The output stage's three-band equaliser: two circuit networks (left, right) follow seven
    smoothed controls, and a third network, the display copy, gives the editor its response
    curve. The audio side belongs to the audio thread; the display side to the message thread. */
class CircuitEq
{
public:
    static constexpr int numResponsePoints = 270; // 20 Hz … 20 kHz, logarithmic

    CircuitEq();

    /** From prepareToPlay; the display copy takes the rate on its next update. */
    void setSampleRate (double rate) noexcept;

    // Audio controls: gains in dB, frequencies in Hz, mid Q as a plain factor.
    void setBassGain (float db) noexcept KESTREL_REALTIME;
    void setBassFrequency (float hz) noexcept KESTREL_REALTIME;
    void setMidGain (float db) noexcept KESTREL_REALTIME;
    void setMidFrequency (float hz) noexcept KESTREL_REALTIME;
    void setMidQ (float q) noexcept KESTREL_REALTIME;
    void setTrebleGain (float db) noexcept KESTREL_REALTIME;
    void setTrebleFrequency (float hz) noexcept KESTREL_REALTIME;

    void processSample (float* left, float* right) noexcept KESTREL_REALTIME;
    void processBlock (float* left, float* right, int numSamples) noexcept KESTREL_REALTIME;

    /** Cross-fades dry and equalised by the smoothed "EQ Enable" value; at rest at 0 the
        block passes unchanged and the filters do not advance. */
    void process (float* left, float* right, int numSamples, RampedValue& enable) noexcept KESTREL_REALTIME;

    /** tanh soft clip, cross-faded by the smoothed "Soft Clip" value. */
    static void softClip (float* left, float* right, int numSamples, RampedValue& amount) noexcept KESTREL_REALTIME;

    // Display copy (message thread). With `recompute` false only the components change;
    // setDisplayTrebleGain always recomputes, so the editor sets it last.
    void setDisplayBassFrequency (float hz, bool recompute);
    void setDisplayBassGain (float db, bool recompute);
    void setDisplayMidQ (float q, bool recompute);
    void setDisplayMidFrequency (float hz, bool recompute);
    void setDisplayMidGain (float db, bool recompute);
    void setDisplayTrebleFrequency (float hz, bool recompute);
    void setDisplayTrebleGain (float db);
    void setDisplaySampleRate (float rate) noexcept { displaySampleRate = rate; }
    void setResponseCoefficients (double b0, double b1, double b2, double b3, double b4,
                                  double a0, double a1, double a2, double a3, double a4) noexcept;

    /** True once for each new coefficient set (compared exactly). */
    bool hasChanged() noexcept;

    /** The display copy's magnitude in dB at each of getResponseFrequencies(). */
    std::vector<float> getResponseDb();
    const std::vector<float>& getResponseFrequencies() const noexcept { return frequencies; }

private:
    enum Control { trebleGain, trebleFrequency, bassGain, bassFrequency, midGain, midFrequency, midQ, numControls };

    void setControl (Control c, float value) noexcept;
    void copyDisplayCoefficients() noexcept;
    void takeSampleRate();

    // Display side
    std::vector<float> responseDb;
    std::vector<float> frequencies;
    float pi = 3.14159265358979323846f;
    float displaySampleRate = 44100.0f;
    std::array<double, 10> responseCoefficients { 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    std::array<double, 10> lastCoefficients { 1.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001 };
    CircuitFilter display;
    std::atomic<double> preparedRate { 0.0 }; // set by the audio side, taken by the display side
    double displayRate = 0.0;

    // Audio side
    float outputGain = 1.0f;
    CircuitFilter left, right;
    std::array<float, numControls> controlValues {};
    std::array<OnePoleSmoother, numControls> smoothers;
    bool controlsMoving = false;
};
} // namespace kestrel
