/*
 * Hands durations of zero or more to the platform's sleep and returns at once for negative ones.
 */
#include <qova/system/Sleep.hpp>

#include "system/win32/SleepImpl.hpp"

namespace qv
{
void sleep(Time duration)
{
    if (duration >= Time::Zero)
        priv::sleepImpl(duration);
}
} // namespace qv
