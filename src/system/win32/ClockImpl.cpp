#include "system/win32/ClockImpl.hpp"

#include <windows.h>

namespace qv
{
namespace priv
{
namespace
{
// Read once per process. A function-local static is built exactly once: a
// thread that comes while another one reads it waits for the value instead of
// dividing by a frequency not yet stored.
std::int64_t getFrequency()
{
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return static_cast<std::int64_t>(value.QuadPart);
    }();
    return frequency;
}
} // namespace

Time ClockImpl::getCurrentTime()
{
    // NOTE: on some multi-core systems the counter differs between cores, so
    // every read is made from the first one.
    const HANDLE thread = GetCurrentThread();
    const DWORD_PTR previousMask = SetThreadAffinityMask(thread, 1);

    const std::int64_t frequency = getFrequency();

    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);

    SetThreadAffinityMask(thread, previousMask);

    return microseconds(ticksToMicroseconds(counter.QuadPart, frequency));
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
