#pragma once

#include <qova/Config.hpp>

#include <cstdint>

namespace qv
{
/// An RGBA colour, 8 bits per channel.
struct QOVA_GRAPHICS_API Color
{
    /// Opaque black.
    constexpr Color() = default;
    /// The colour of the given channels; opaque unless alpha says otherwise.
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha)
    {
    }

    std::uint8_t r = 0;   ///< Red.
    std::uint8_t g = 0;   ///< Green.
    std::uint8_t b = 0;   ///< Blue.
    std::uint8_t a = 255; ///< Alpha: 255 is opaque, 0 transparent.
};

/// @{
/// Colours are equal when all four channels are.
constexpr bool operator==(const Color& left, const Color& right)
{
    return left.r == right.r && left.g == right.g && left.b == right.b && left.a == right.a;
}

constexpr bool operator!=(const Color& left, const Color& right)
{
    return !(left == right);
}
/// @}
} // namespace qv
