#pragma once

#include <cstdint>

namespace qv
{
// A duration or an instant, as a signed count of microseconds.
class Time
{
public:
    constexpr Time() = default;

    float asSeconds() const;
    std::int32_t asMilliseconds() const;
    constexpr std::int64_t asMicroseconds() const { return m_microseconds; }

    static const Time Zero;

private:
    friend constexpr Time microseconds(std::int64_t amount);

    constexpr explicit Time(std::int64_t microseconds) : m_microseconds(microseconds) {}

    std::int64_t m_microseconds = 0;
};

constexpr Time microseconds(std::int64_t amount)
{
    return Time(amount);
}

constexpr Time milliseconds(std::int32_t amount)
{
    return microseconds(static_cast<std::int64_t>(amount) * 1000);
}

constexpr bool operator==(Time left, Time right) { return left.asMicroseconds() == right.asMicroseconds(); }
constexpr bool operator!=(Time left, Time right) { return left.asMicroseconds() != right.asMicroseconds(); }
constexpr bool operator<(Time left, Time right) { return left.asMicroseconds() < right.asMicroseconds(); }
constexpr bool operator>(Time left, Time right) { return left.asMicroseconds() > right.asMicroseconds(); }
constexpr bool operator<=(Time left, Time right) { return left.asMicroseconds() <= right.asMicroseconds(); }
constexpr bool operator>=(Time left, Time right) { return left.asMicroseconds() >= right.asMicroseconds(); }
constexpr Time operator-(Time left, Time right) { return microseconds(left.asMicroseconds() - right.asMicroseconds()); }
constexpr Time operator+(Time left, Time right) { return microseconds(left.asMicroseconds() + right.asMicroseconds()); }
} // namespace qv
