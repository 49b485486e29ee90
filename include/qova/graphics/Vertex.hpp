#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Color.hpp>
#include <qova/system/Vector2.hpp>

namespace qv
{
/// A point with a colour and texture coordinates in texels. OpenGL reads arrays
/// of vertices directly, so the layout is fixed: 20 bytes, packed.
struct QOVA_GRAPHICS_API Vertex
{
    /// At (0, 0), opaque white, texture coordinates (0, 0).
    constexpr Vertex() = default;
    /// The three fields in order.
    constexpr Vertex(const Vector2f& vertexPosition, const Color& vertexColor, const Vector2f& vertexTexCoords)
        : position(vertexPosition), color(vertexColor), texCoords(vertexTexCoords)
    {
    }

    Vector2f position;                       ///< The position.
    Color color = Color(255, 255, 255, 255); ///< The colour, multiplied with the texel.
    Vector2f texCoords;                      ///< Texture coordinates, in texels.
};

static_assert(sizeof(Vertex) == 20, "OpenGL reads vertices as packed 20-byte records");
} // namespace qv
