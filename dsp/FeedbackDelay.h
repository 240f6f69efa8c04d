#pragma once

#include "dsp/RampedValue.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrel
{
/** Two-channel ring delay of up to 131071 samples with a ramped, fractional delay time
    (linear interpolation) and optional feedback. The 1 MB ring is allocated at construction;
    processing never allocates. Delays beyond the ring wrap around it. */
class FeedbackDelay
{
public:
    FeedbackDelay();

    /** Takes effect at the next prepare(). */
    void setDelayRampSeconds (float s) noexcept { delayRampSeconds = s; }
    /** Resets the ramps to the rate; the ring itself is kept. */
    void prepare (double newSampleRate) noexcept;

    void setDelaySamples (float d) noexcept KESTREL_REALTIME { delayTime.setTarget (d); }
    void setFeedback (float g) noexcept KESTREL_REALTIME { feedback.setTarget (g); }

    void processStereoSample (float* left, float* right) noexcept KESTREL_REALTIME;
    void processStereo (float* left, float* right, int numSamples) noexcept KESTREL_REALTIME;
    /** Channel 0 only. */
    void processMono (float* samples, int numSamples) noexcept KESTREL_REALTIME;

    static constexpr int ringSize = 131072;

    juce::AudioBuffer<float> buffer;
    int mask = ringSize - 1;
    int writePosition = ringSize - 1; // steps backwards, always inside the ring
    double sampleRate = 44100.0;
    float delayRampSeconds = 0.1f;
    RampedValue feedback;
    float lastOutput[2] {};
    RampedValue delayTime; // in samples
    bool clip = false;     // clamp written samples to [-1, 1]

private:
    struct Tap
    {
        int index; // the older of the two samples read is at index + 1
        float fraction;
    };

    Tap nextTap() noexcept;
};
} // namespace kestrel
