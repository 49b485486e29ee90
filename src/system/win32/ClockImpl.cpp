#include "system/win32/ClockImpl.hpp"

#include <windows.h>

namespace qv
{
namespace priv
{
namespace
{
// Read once; two threads racing for the first read store the same value.
LARGE_INTEGER frequency;
bool frequencyRead = false;
} // namespace

Time ClockImpl::getCurrentTime()
{
    // NOTE: on some multi-core systems the counter differs between cores, so
    // every read is made from the first one.
    const HANDLE thread = GetCurrentThread();
    const DWORD_PTR previousMask = SetThreadAffinityMask(thread, 1);

    if (!frequencyRead)
    {
        frequencyRead = true;
        QueryPerformanceFrequency(&frequency);
    }

    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);

    SetThreadAffinityMask(thread, previousMask);

    return microseconds(ticksToMicroseconds(counter.QuadPart, frequency.QuadPart));
}

std::int64_t ClockImpl::ticksToMicroseconds(std::int64_t counter, std::int64_t frequency)
{
    // Whole seconds and the remainder apart: counter x 1000000 alone would leave
    // the 64-bit range after about 9.2 x 10^12 ticks.
    const std::int64_t seconds = counter / frequency;
    const std::int64_t remainder = counter % frequency;
    return seconds * 1000000 + remainder * 1000000 / frequency;
}
} // namespace priv
} // namespace qv
