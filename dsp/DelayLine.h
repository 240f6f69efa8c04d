#pragma once

#include "dsp/Realtime.h"

#include <array>
#include <cstddef>

namespace kestrel
{
/** A 400-sample ring whose first three entries are mirrored past its end, so four
    consecutive reads from any position never wrap. */
struct DelayLine
{
    static constexpr int length = 400;

    void push (float x) noexcept KESTREL_REALTIME
    {
        entries[(std::size_t) writePosition] = x;
        if (writePosition < 3)
            entries[(std::size_t) (writePosition + length)] = x;
        if (++writePosition >= length)
            writePosition = 0;
    }

    std::array<float, length + 3> entries {};
    int writePosition = 0;
};
} // namespace kestrel
