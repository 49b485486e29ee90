#pragma once

#include <cstdint>

namespace qv
{
// An axis-aligned rectangle: left, top, width, height.
template <typename T>
struct Rect
{
    constexpr Rect() = default;
    constexpr Rect(T rectLeft, T rectTop, T rectWidth, T rectHeight)
        : left(rectLeft), top(rectTop), width(rectWidth), height(rectHeight)
    {
    }

    T left{};
    T top{};
    T width{};
    T height{};
};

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

using IntRect = Rect<std::int32_t>;
using FloatRect = Rect<float>;
} // namespace qv
