#pragma once

#include <qova/system/Time.hpp>

#include <cstdint>

namespace qv
{
namespace priv
{
class ClockImpl
{
public:
    // Reads the performance counter, pinned to the first processor for the read.
    static Time getCurrentTime();

    // counter x 1000000 / frequency, truncated, without overflowing for large counters.
    static std::int64_t ticksToMicroseconds(std::int64_t counter, std::int64_t frequency);
};
} // namespace priv
} // namespace qv
