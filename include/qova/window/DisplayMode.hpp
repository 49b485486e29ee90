#pragma once

#include <cstdint>

namespace qv
{
// A video mode: size in pixels and colour depth.
struct DisplayMode
{
    constexpr DisplayMode() = default;
    constexpr DisplayMode(std::uint32_t modeWidth, std::uint32_t modeHeight, std::uint32_t modeBitsPerPixel)
        : width(modeWidth), height(modeHeight), bitsPerPixel(modeBitsPerPixel)
    {
    }

    // The current mode of the primary display.
    static DisplayMode getDesktopMode();

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
};
} // namespace qv
