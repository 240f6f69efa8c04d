#pragma once

namespace chunkware_simple
{
/** A one-pole time constant: coefficient = exp (-1000 / (ms × rate)). */
class EnvelopeDetector
{
public:
    EnvelopeDetector (double ms = 1.0, double rate = 44100.0) noexcept;
    virtual ~EnvelopeDetector() = default;

    virtual void setTimeConstant (double ms) noexcept;
    virtual double getTimeConstant() const noexcept { return timeConstantMs; }
    virtual void setSampleRate (double rate) noexcept;
    virtual double getSampleRate() const noexcept { return sampleRate; }

    double getCoefficient() const noexcept { return coefficient; }

protected:
    /** A time or rate of zero, below zero or not a number gives 0: the detector follows at
        once instead of diverging. */
    virtual void updateCoefficient() noexcept;

    double sampleRate;
    double timeConstantMs;
    double coefficient = 0.0;
};
} // namespace chunkware_simple
