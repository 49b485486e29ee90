/*
 * Raises the timer resolution only around the sleep, since each timeBeginPeriod needs a
 * timeEndPeriod with the same value.
 */
#include "system/win32/SleepImpl.hpp"

#include <windows.h>
#include <mmsystem.h>

namespace qv
{
namespace priv
{
void sleepImpl(Time duration)
{
    TIMECAPS caps;
    timeGetDevCaps(&caps, sizeof(TIMECAPS));

    timeBeginPeriod(caps.wPeriodMin);
    ::Sleep(static_cast<DWORD>(duration.asMilliseconds()));
    timeEndPeriod(caps.wPeriodMin);
}
} // namespace priv
} // namespace qv
