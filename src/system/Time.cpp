/*
 * Converts a time kept in microseconds to seconds and milliseconds.
 */
#include <qova/system/Time.hpp>

namespace qv
{
const Time Time::Zero;

float Time::asSeconds() const
{
    return static_cast<float>(m_microseconds) / 1000000.f;
}

std::int32_t Time::asMilliseconds() const
{
    // The remainder is dropped: 1999 microseconds give 1 millisecond.
    return static_cast<std::int32_t>(m_microseconds / 1000);
}
} // namespace qv
