/*
 * Gives both detectors the same sample rate, at construction and again whenever the rate is
 * changed.
 */
#include "dsp/AttRelEnvelope.h"

namespace chunkware_simple
{
AttRelEnvelope::AttRelEnvelope (double attackMs, double releaseMs, double rate) noexcept
    : attack (attackMs, rate), release (releaseMs, rate)
{
}

void AttRelEnvelope::setSampleRate (double rate) noexcept
{
    attack.setSampleRate (rate);
    release.setSampleRate (rate);
}
} // namespace chunkware_simple
