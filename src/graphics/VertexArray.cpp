/*
 * Stores vertices under one primitive type, measures their extent and passes them to a render
 * target in a single draw call.
 */
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/VertexArray.hpp>

#include <algorithm>

namespace qv
{
// The vertices exist at once, default-constructed, and count in getBounds() before being set.
VertexArray::VertexArray(PrimitiveType type, std::size_t vertexCount) : m_vertices(vertexCount), m_primitiveType(type)
{
}

FloatRect VertexArray::getBounds() const
{
    if (m_vertices.empty())
        return FloatRect();

    // Starting from a real vertex keeps 0 out of the result: x values 10 and 30 give left 10,
    // width 20.
    float left = m_vertices[0].position.x, top = m_vertices[0].position.y;
    float right = left, bottom = top;
    for (const Vertex& vertex : m_vertices)
    {
        left = std::min(left, vertex.position.x);
        top = std::min(top, vertex.position.y);
        right = std::max(right, vertex.position.x);
        bottom = std::max(bottom, vertex.position.y);
    }
    return FloatRect(left, top, right - left, bottom - top);
}

void VertexArray::draw(RenderTarget& target, RenderStates states) const
{
    if (!m_vertices.empty())
        target.draw(m_vertices.data(), m_vertices.size(), m_primitiveType, states);
}
} // namespace qv
