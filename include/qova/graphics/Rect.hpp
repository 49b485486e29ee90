#pragma once

#include <cstdint>

namespace qv
{
/// An axis-aligned rectangle: left, top, width, height.
template <typename T>
struct Rect
{
    /// All zero.
    constexpr Rect() = default;
    /// The rectangle of the given corner and size.
    constexpr Rect(T rectLeft, T rectTop, T rectWidth, T rectHeight)
        : left(rectLeft), top(rectTop), width(rectWidth), height(rectHeight)
    {
    }

    T left{};   ///< The left edge.
    T top{};    ///< The top edge.
    T width{};  ///< The width.
    T height{}; ///< The height.
};

/// @{
/// Rectangles are equal when all four fields are.
template <typename T>
constexpr bool operator==(const Rect<T>& a, const Rect<T>& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

template <typename T>
constexpr bool operator!=(const Rect<T>& a, const Rect<T>& b)
{
    return !(a == b);
}
/// @}

using IntRect = Rect<std::int32_t>; ///< A rectangle of signed 32-bit integers.
using FloatRect = Rect<float>;      ///< A rectangle of floats.
} // namespace qv
