#pragma once

#include <qova/graphics/Color.hpp>
#include <qova/system/Vector2.hpp>

namespace qv
{
// A point with a colour and texture coordinates in texels. OpenGL reads arrays
// of vertices directly, so the layout is fixed: 20 bytes, packed.
struct Vertex
{
    constexpr Vertex() = default;
    constexpr Vertex(const Vector2f& vertexPosition, const Color& vertexColor, const Vector2f& vertexTexCoords)
        : position(vertexPosition), color(vertexColor), texCoords(vertexTexCoords)
    {
    }

    Vector2f position;
    Color color = Color(255, 255, 255, 255);
    Vector2f texCoords;
};

static_assert(sizeof(Vertex) == 20, "OpenGL reads vertices as packed 20-byte records");
} // namespace qv
