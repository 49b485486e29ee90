#pragma once

#include <cstdint>

namespace qv
{
// The attributes requested for an OpenGL context, or obtained by it.
struct ContextSettings
{
    enum Attribute : std::uint32_t
    {
        Default = 0, // compatibility profile, no debug
        Core = 1 << 0,
        Debug = 1 << 2
    };

    std::uint32_t depthBits = 0;
    std::uint32_t stencilBits = 0;
    std::uint32_t antialiasingLevel = 0;
    std::uint32_t majorVersion = 1;
    std::uint32_t minorVersion = 1;
    std::uint32_t attributeFlags = Default;
    bool sRgbCapable = false;
};
} // namespace qv
