#pragma once

#include "dsp/AttRelEnvelope.h"
#include "dsp/RampedValue.h"

namespace chunkware_simple
{
/** Feed-forward, stereo-linked peak compressor with a soft knee and a ramped make-up gain.
    The knee maps every over of 0 … 10 dB onto 2.5 … 10 dB, so silence still settles at a
    2.5 dB envelope (gain 0.8645 at ratio 0.4942). The fields are the chain's interface. */
class SimpleComp : public AttRelEnvelope
{
public:
    SimpleComp() noexcept;

    /** Also stops a running make-up ramp at its target (10 ms ramps at the new rate); the
        envelope is kept. */
    void setSampleRate (double rate) noexcept override;

    virtual void setThreshold (double dB) noexcept { thresholdDb = dB; }
    /** Slope: the gain falls by over × (1 - ratio) dB. */
    virtual void setRatio (double value) noexcept { ratio = value; }
    virtual double getThreshold() const noexcept { return thresholdDb; }
    virtual double getRatio() const noexcept { return ratio; }
    virtual void resetEnvelope() noexcept { envelopeDb = dcOffset; }

    /** One stereo sample in place; the louder channel drives both. */
    void processStereoSample (float* left, float* right) noexcept KESTREL_REALTIME;

    static constexpr double dcOffset = 1.0e-25;

    double thresholdDb = 0.0;
    double ratio = 1.0;
    kestrel::RampedValue makeupGain;
    float kneeWidthDb = 20.0f;
    float kneeDb = 10.0f;
    double envelopeDb = dcOffset;
};
} // namespace chunkware_simple
