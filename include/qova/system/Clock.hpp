#pragma once

#include <qova/Config.hpp>
#include <qova/system/Time.hpp>

namespace qv
{
/// A stopwatch over the high-resolution performance counter.
class QOVA_SYSTEM_API Clock
{
public:
    /// Starts the clock.
    Clock();

    /// The time since the clock was started or last restarted.
    Time getElapsedTime() const;

    /// Returns the elapsed time and starts again, both from one counter read.
    Time restart();

private:
    Time m_startTime;
};
} // namespace qv
