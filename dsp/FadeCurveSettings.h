#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace kestrel
{

/** The impulse-response editor's fade values. Each field is its own atomic: the engine's
    rebuild thread and the message thread share one record, and a reader may see a mix of old
    and new values, which the next rebuild corrects. */
struct FadeCurveSettings
{
    std::atomic<float> fadeIn { 0.0f };       // fade-in length, fraction of the response (0: none)
    std::atomic<float> fadeInCurve { 0.5f };  // 0 … 1; 0.5 the middle shape
    std::atomic<float> fadeOut { 1.0f };      // where the fade-out starts, fraction (1: none)
    std::atomic<float> fadeOutCurve { 0.5f }; // 0 … 1
    std::atomic<float> rangeDb { 80.0f };     // depth of the curves

    void set (float in, float inCurve, float out, float outCurve, float range = 80.0f) noexcept;

    /** Gain at the middle of a fade of curve value c: 1e-4 at 0, about 0.501 at 0.5,
        0.9999 at 1 over an 80 dB range. */
    static double midpointGain (double curve, double rangeDb) noexcept;

    /** Shapes the first numSamples samples of every channel in place. Not for the audio thread. */
    void applyFadeCurves (juce::AudioBuffer<float>& buffer, int numSamples) const noexcept;
};

} // namespace kestrel
