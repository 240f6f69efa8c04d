/*
 * Pairs two independent detectors, forwarding each time constant, in milliseconds, to its own
 * detector and the sample rate to both.
 */
#pragma once

#include "dsp/EnvelopeDetector.h"

namespace chunkware_simple
{
/** Attack and release detectors of one envelope. */
class AttRelEnvelope
{
public:
    AttRelEnvelope (double attackMs = 10.0, double releaseMs = 100.0, double rate = 44100.0) noexcept;
    virtual ~AttRelEnvelope() = default;

    virtual void setAttack (double ms) noexcept { attack.setTimeConstant (ms); }
    virtual double getAttack() const noexcept { return attack.getTimeConstant(); }
    virtual void setRelease (double ms) noexcept { release.setTimeConstant (ms); }
    virtual double getRelease() const noexcept { return release.getTimeConstant(); }
    virtual void setSampleRate (double rate) noexcept;
    // Asks the attack detector alone; this holds for both while the rate is changed only through
    // setSampleRate.
    virtual double getSampleRate() const noexcept { return attack.getSampleRate(); }

    EnvelopeDetector attack;
    EnvelopeDetector release;
};
} // namespace chunkware_simple
