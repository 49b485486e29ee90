/*
 * Gathers textured quads into one growing vertex array, transforming them as they are added, and
 * draws them in runs that share a texture. Adding a quad also records its matrix and two opposite
 * local corners, so that drawing under a further transform can start again from local coordinates.
 * The count of used vertices ties these together: it places new quads, marks where a run begins
 * and closes the last run.
 */
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>

#include <algorithm>

namespace qv
{
void SpriteBatch::startRun(const Texture* texture)
{
    // A run stores only its first vertex, so it must be opened before m_used advances past the new
    // quads.
    m_runs.push_back(Run{texture, m_used});
    m_runTexture = texture;
    m_texelScale = RenderTarget::texelScale(*texture);
}

void SpriteBatch::grow()
{
    // Starts at 1024 vertices, room for 256 quads, and doubles from there; placements stay at one
    // per four vertices.
    m_vertices.resize(std::max<std::size_t>(m_vertices.size() * 2, 4 * 256));
    m_placements.resize(m_vertices.size() / 4);
}

// Of each quad's six vertices (top-left, bottom-left, top-right, then
// top-right, bottom-left, bottom-right) the batch keeps the strip's four.
void SpriteBatch::addQuads(const Texture& texture, const Vertex* triangles, std::size_t quadCount,
                           const Transform& transform)
{
    static constexpr int StripCorners[4] = {0, 1, 2, 5};
    if (&texture != m_runTexture)
        startRun(&texture);
    while (m_used + 4 * quadCount > m_vertices.size())
        grow();
    const float* m = transform.getMatrix();
    // Taken only after growing, since a resize can move the storage.
    Vertex* out = m_vertices.data() + m_used;
    for (std::size_t quad = 0; quad < quadCount; ++quad)
    {
        const Vertex* corners = triangles + 6 * quad;
        m_placements[m_used / 4 + quad] =
            Placement{m[0], m[1], m[4], m[5], m[12], m[13], corners[0].position, corners[5].position};
        for (int corner : StripCorners)
        {
            const Vertex& local = triangles[6 * quad + static_cast<std::size_t>(corner)];
            out->position.x = (m[0] * local.position.x + m[4] * local.position.y) + m[12];
            out->position.y = (m[1] * local.position.x + m[5] * local.position.y) + m[13];
            out->color = local.color;
            out->texCoords.x = local.texCoords.x * m_texelScale.x;
            out->texCoords.y = local.texCoords.y * m_texelScale.y;
            ++out;
        }
    }
    m_used += 4 * quadCount;
}

void SpriteBatch::clear()
{
    // The arrays keep their size for reuse; only the count returns to zero.
    m_used = 0;
    m_runs.clear();
    m_runTexture = nullptr;
    m_fontPages.clear();
}

// The same arithmetic as a sprite or text drawn alone under transform: the
// two transforms combined first, then the local corners through the product.
const Vertex* SpriteBatch::combinedVertices(const Transform& transform) const
{
    m_combined.resize(m_used);
    for (std::size_t sprite = 0; sprite < m_used / 4; ++sprite)
    {
        const Placement& p = m_placements[sprite];
        Transform combined = transform;
        combined *= Transform(p.m0, p.m4, p.m12, p.m1, p.m5, p.m13, 0.f, 0.f, 1.f);
        const float* m = combined.getMatrix();
        // Same order as StripCorners, so each position meets its own colour and texture
        // coordinates.
        const Vector2f local[4] = {p.low, Vector2f(p.low.x, p.high.y), Vector2f(p.high.x, p.low.y), p.high};
        for (std::size_t i = 0; i < 4; ++i)
        {
            Vertex& vertex = m_combined[4 * sprite + i];
            vertex = m_vertices[4 * sprite + i];
            vertex.position.x = (m[0] * local[i].x + m[4] * local[i].y) + m[12];
            vertex.position.y = (m[1] * local[i].x + m[5] * local[i].y) + m[13];
        }
    }
    return m_combined.data();
}

void SpriteBatch::draw(RenderTarget& target, RenderStates states) const
{
    const Vertex* vertices = m_vertices.data();
    if (states.transform != Transform::Identity)
    {
        vertices = combinedVertices(states.transform);
        // The vertices now include this transform; leaving it set would apply it twice.
        states.transform = Transform::Identity;
    }

    for (std::size_t i = 0; i < m_runs.size(); ++i)
    {
        // With runs starting at 0 and 8 and 12 vertices used, the draws take 8 and 4 vertices.
        const std::size_t end = i + 1 < m_runs.size() ? m_runs[i + 1].first : m_used;
        states.texture = m_runs[i].texture;
        target.drawBatch(vertices + m_runs[i].first, end - m_runs[i].first, states);
    }
}
} // namespace qv
