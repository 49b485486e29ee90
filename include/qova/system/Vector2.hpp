#pragma once

#include <cstdint>

namespace qv
{
/// A two-component vector: x, then y.
template <typename T>
struct Vector2
{
    /// (0, 0).
    constexpr Vector2() = default;
    /// (xValue, yValue).
    constexpr Vector2(T xValue, T yValue) : x(xValue), y(yValue) {}

    /// Each component of other converted with static_cast.
    template <typename U>
    constexpr explicit Vector2(const Vector2<U>& other) : x(static_cast<T>(other.x)), y(static_cast<T>(other.y))
    {
    }

    T x{}; ///< The first component.
    T y{}; ///< The second component.
};

/// @{
/// Comparison, sum and difference component by component, and the product with a scalar.
template <typename T>
constexpr bool operator==(const Vector2<T>& left, const Vector2<T>& right)
{
    return left.x == right.x && left.y == right.y;
}

template <typename T>
constexpr bool operator!=(const Vector2<T>& left, const Vector2<T>& right)
{
    return !(left == right);
}

template <typename T>
constexpr Vector2<T> operator+(const Vector2<T>& left, const Vector2<T>& right)
{
    return Vector2<T>(left.x + right.x, left.y + right.y);
}

template <typename T>
constexpr Vector2<T> operator-(const Vector2<T>& left, const Vector2<T>& right)
{
    return Vector2<T>(left.x - right.x, left.y - right.y);
}

template <typename T>
constexpr Vector2<T> operator*(const Vector2<T>& left, T right)
{
    return Vector2<T>(left.x * right, left.y * right);
}
/// @}

using Vector2f = Vector2<float>;         ///< A vector of floats.
using Vector2u = Vector2<std::uint32_t>; ///< A vector of unsigned 32-bit integers.
using Vector2i = Vector2<std::int32_t>;  ///< A vector of signed 32-bit integers.
} // namespace qv
