#pragma once

#include <qova/Config.hpp>

#include <cstdint>

namespace qv
{
/// A video mode: size in pixels and colour depth.
struct QOVA_WINDOW_API DisplayMode
{
    /// All zero.
    constexpr DisplayMode() = default;
    /// The mode of the given size and depth.
    constexpr DisplayMode(std::uint32_t modeWidth, std::uint32_t modeHeight, std::uint32_t modeBitsPerPixel)
        : width(modeWidth), height(modeHeight), bitsPerPixel(modeBitsPerPixel)
    {
    }

    /// The current mode of the primary display.
    static DisplayMode getDesktopMode();

    std::uint32_t width = 0;        ///< Width in pixels.
    std::uint32_t height = 0;       ///< Height in pixels.
    std::uint32_t bitsPerPixel = 0; ///< Colour depth.
};
} // namespace qv
