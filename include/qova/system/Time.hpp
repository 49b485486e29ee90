#pragma once

#include <qova/Config.hpp>

#include <cstdint>

namespace qv
{
/// A duration or an instant, as a signed count of microseconds. Make one
/// with microseconds() or milliseconds().
class QOVA_SYSTEM_API Time
{
public:
    /// Zero.
    constexpr Time() = default;

    /// Seconds, as a float.
    float asSeconds() const;
    /// Whole milliseconds, rounded towards zero.
    std::int32_t asMilliseconds() const;
    /// Microseconds, exactly.
    constexpr std::int64_t asMicroseconds() const { return m_microseconds; }

    /// The zero duration.
    static const Time Zero;

private:
    friend constexpr Time microseconds(std::int64_t amount);

    constexpr explicit Time(std::int64_t microseconds) : m_microseconds(microseconds) {}

    std::int64_t m_microseconds = 0;
};

/// A time of amount microseconds.
constexpr Time microseconds(std::int64_t amount)
{
    return Time(amount);
}

/// A time of amount milliseconds.
constexpr Time milliseconds(std::int32_t amount)
{
    return microseconds(static_cast<std::int64_t>(amount) * 1000);
}

/// @{
/// Times compare, add and subtract as their counts of microseconds.
// clang-format off
constexpr bool operator==(Time left, Time right) { return left.asMicroseconds() == right.asMicroseconds(); }
constexpr bool operator!=(Time left, Time right) { return left.asMicroseconds() != right.asMicroseconds(); }
constexpr bool operator<(Time left, Time right) { return left.asMicroseconds() < right.asMicroseconds(); }
constexpr bool operator>(Time left, Time right) { return left.asMicroseconds() > right.asMicroseconds(); }
constexpr bool operator<=(Time left, Time right) { return left.asMicroseconds() <= right.asMicroseconds(); }
constexpr bool operator>=(Time left, Time right) { return left.asMicroseconds() >= right.asMicroseconds(); }
constexpr Time operator-(Time left, Time right) { return microseconds(left.asMicroseconds() - right.asMicroseconds()); }
constexpr Time operator+(Time left, Time right) { return microseconds(left.asMicroseconds() + right.asMicroseconds()); }
// clang-format on
/// @}
} // namespace qv
