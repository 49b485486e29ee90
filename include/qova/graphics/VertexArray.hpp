#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/PrimitiveType.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/Vertex.hpp>

#include <cstddef>
#include <vector>

namespace qv
{
/// A growable array of vertices drawn as one primitive type, in one draw. Draw
/// it with target.draw(array), or target.draw(array, states), on a render
/// window or render texture.
class QOVA_GRAPHICS_API VertexArray : public Drawable
{
public:
    /// vertexCount default vertices, drawn as type.
    explicit VertexArray(PrimitiveType type = Points, std::size_t vertexCount = 0);

    /// How many vertices the array holds.
    std::size_t getVertexCount() const { return m_vertices.size(); }

    /// @{
    /// The vertex at index, which must be below getVertexCount().
    Vertex& operator[](std::size_t index) { return m_vertices[index]; }
    const Vertex& operator[](std::size_t index) const { return m_vertices[index]; }
    /// @}

    /// Removes every vertex; the primitive type stays.
    void clear() { m_vertices.clear(); }
    /// Makes the array vertexCount vertices long; new ones are default vertices.
    void resize(std::size_t vertexCount) { m_vertices.resize(vertexCount); }
    /// Adds vertex at the end.
    void append(const Vertex& vertex) { m_vertices.push_back(vertex); }

    /// Sets how the vertices are assembled when drawn.
    void setPrimitiveType(PrimitiveType type) { m_primitiveType = type; }
    /// How the vertices are assembled when drawn.
    PrimitiveType getPrimitiveType() const { return m_primitiveType; }

    /// The smallest axis-aligned rectangle holding every vertex position;
    /// (0, 0, 0, 0) when there are none.
    FloatRect getBounds() const;

private:
    void draw(RenderTarget& target, RenderStates states) const override;

    std::vector<Vertex> m_vertices;
    PrimitiveType m_primitiveType;
};
} // namespace qv
