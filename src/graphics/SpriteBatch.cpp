#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>

#include <algorithm>

namespace qv
{
// The sprite's strip (top-left, bottom-left, top-right, bottom-right) as the
// two triangles OpenGL makes of it, in the same vertex order. Texture
// coordinates are divided here by the storage size, as the texture matrix
// does for a single sprite, so the batch needs no texture matrix.
void SpriteBatch::add(const Sprite& sprite)
{
    const Texture* texture = sprite.m_texture;
    if (!texture)
        return;
    if (texture != m_runTexture)
        startRun(texture);
    if (m_used + 6 > m_vertices.size())
        grow();

    const float* m = sprite.getTransform().getMatrix();
    const float scaleX = m_texelScale.x;
    const float scaleY = m_texelScale.y;
    Vertex corners[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vertex& local = sprite.m_vertices[i];
        corners[i].position.x = (m[0] * local.position.x + m[4] * local.position.y) + m[12];
        corners[i].position.y = (m[1] * local.position.x + m[5] * local.position.y) + m[13];
        corners[i].color = local.color;
        corners[i].texCoords.x = local.texCoords.x * scaleX;
        corners[i].texCoords.y = local.texCoords.y * scaleY;
    }

    Vertex* out = &m_vertices[m_used];
    out[0] = corners[0];
    out[1] = corners[1];
    out[2] = corners[2];
    out[3] = corners[2];
    out[4] = corners[1];
    out[5] = corners[3];
    m_used += 6;
}

void SpriteBatch::startRun(const Texture* texture)
{
    m_runs.push_back(Run{texture, m_used});
    m_runTexture = texture;
    m_texelScale = RenderTarget::texelScale(*texture);
}

void SpriteBatch::grow()
{
    m_vertices.resize(std::max<std::size_t>(m_vertices.size() * 2, 6 * 256));
}

void SpriteBatch::clear()
{
    m_used = 0;
    m_runs.clear();
    m_runTexture = nullptr;
}

void SpriteBatch::draw(RenderTarget& target, RenderStates states) const
{
    for (std::size_t i = 0; i < m_runs.size(); ++i)
    {
        const std::size_t end = i + 1 < m_runs.size() ? m_runs[i + 1].first : m_used;
        states.texture = m_runs[i].texture;
        target.drawBatch(&m_vertices[m_runs[i].first], end - m_runs[i].first, states);
    }
}
} // namespace qv
