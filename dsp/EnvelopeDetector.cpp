/*
 * Turns a time constant in milliseconds and a sample rate into a one-pole coefficient, recomputed
 * whenever either is set.
 */
#include "dsp/EnvelopeDetector.h"

#include <cmath>

namespace chunkware_simple
{
EnvelopeDetector::EnvelopeDetector (double ms, double rate) noexcept
    : sampleRate (rate), timeConstantMs (ms)
{
    EnvelopeDetector::updateCoefficient();
}

void EnvelopeDetector::setTimeConstant (double ms) noexcept
{
    timeConstantMs = ms;
    updateCoefficient();
}

void EnvelopeDetector::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    updateCoefficient();
}

void EnvelopeDetector::updateCoefficient() noexcept
{
    const auto samples = timeConstantMs * sampleRate;
    // 1 ms at 44100 Hz gives exp (-1000 / 44100), about 0.978; an infinite product also gives 0.
    coefficient = samples > 0.0 && std::isfinite (samples) ? std::exp (-1000.0 / samples) : 0.0;
}
} // namespace chunkware_simple
