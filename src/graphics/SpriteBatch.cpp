#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>

#include <algorithm>

namespace qv
{
void SpriteBatch::startRun(const Texture* texture)
{
    m_runs.push_back(Run{texture, m_used});
    m_runTexture = texture;
    m_texelScale = RenderTarget::texelScale(*texture);
}

void SpriteBatch::grow()
{
    m_vertices.resize(std::max<std::size_t>(m_vertices.size() * 2, 4 * 256));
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
