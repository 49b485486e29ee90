/*
 * Measures the time since construction or the last restart() by subtracting a stored reading from
 * the current one.
 */
#include <qova/system/Clock.hpp>

#include "system/win32/ClockImpl.hpp"

namespace qv
{
Clock::Clock() : m_startTime(priv::ClockImpl::getCurrentTime())
{
}

Time Clock::getElapsedTime() const
{
    return priv::ClockImpl::getCurrentTime() - m_startTime;
}

Time Clock::restart()
{
    // A single reading ends one span and starts the next, so no time falls between them.
    const Time now = priv::ClockImpl::getCurrentTime();
    const Time elapsed = now - m_startTime;
    m_startTime = now;
    return elapsed;
}
} // namespace qv
