#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>

namespace qv
{
// The sprite's strip (top-left, bottom-left, top-right, bottom-right) as the
// two triangles OpenGL makes of it, in the same vertex order.
void SpriteBatch::add(const Sprite& sprite)
{
    if (!sprite.m_texture)
        return;

    if (m_runs.empty() || m_runs.back().texture != sprite.m_texture)
        m_runs.push_back(Run{sprite.m_texture, m_vertices.size(), 0});
    m_runs.back().count += 6;
    ++m_spriteCount;

    const float* m = sprite.getTransform().getMatrix();
    Vertex corners[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vertex& local = sprite.m_vertices[i];
        corners[i].position.x = (m[0] * local.position.x + m[4] * local.position.y) + m[12];
        corners[i].position.y = (m[1] * local.position.x + m[5] * local.position.y) + m[13];
        corners[i].color = local.color;
        corners[i].texCoords = local.texCoords;
    }

    const std::size_t at = m_vertices.size();
    m_vertices.resize(at + 6);
    Vertex* out = &m_vertices[at];
    out[0] = corners[0];
    out[1] = corners[1];
    out[2] = corners[2];
    out[3] = corners[2];
    out[4] = corners[1];
    out[5] = corners[3];
}

void SpriteBatch::clear()
{
    m_vertices.clear();
    m_runs.clear();
    m_spriteCount = 0;
}

void SpriteBatch::draw(RenderTarget& target, RenderStates states) const
{
    for (const Run& run : m_runs)
    {
        states.texture = run.texture;
        target.drawBatch(&m_vertices[run.first], run.count, states);
    }
}
} // namespace qv
