#pragma once

#include <qova/Config.hpp>

#include <cstdint>

namespace qv
{
/// The attributes requested for an OpenGL context, or obtained by it. A
/// driver that cannot give what was asked gives the nearest it has, with a
/// warning on err().
struct QOVA_WINDOW_API ContextSettings
{
    /// Bits of attributeFlags.
    enum Attribute : std::uint32_t
    {
        Default = 0,   ///< compatibility profile, no debug
        Core = 1 << 0, ///< the core profile (OpenGL 3.2 and later)
        Debug = 1 << 2 ///< a debug context
    };

    std::uint32_t depthBits = 0;            ///< Bits of the depth buffer.
    std::uint32_t stencilBits = 0;          ///< Bits of the stencil buffer.
    std::uint32_t antialiasingLevel = 0;    ///< Samples per pixel of multisampling; 0 for none.
    std::uint32_t majorVersion = 1;         ///< OpenGL version, major part.
    std::uint32_t minorVersion = 1;         ///< OpenGL version, minor part.
    std::uint32_t attributeFlags = Default; ///< Attribute bits.
    bool sRgbCapable = false;               ///< An sRGB-capable default framebuffer.
};
} // namespace qv
