/*
 * Draws a rectangle of a texture as a strip of four vertices. setTextureRect derives positions and
 * texture coordinates from the rectangle, so draw only has to add the sprite's transform and
 * texture to its own copy of the states. Colours sit in the same vertices but are written
 * separately, so a new rectangle keeps them. Only the texture's address is stored, so the texture
 * must outlive its use here.
 */
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qv
{
namespace
{
// |n| as a float; in 64 bits, since -INT32_MIN has no 32-bit value.
float magnitude(std::int32_t n)
{
    return static_cast<float>(std::abs(static_cast<std::int64_t>(n)));
}
} // namespace

Sprite::Sprite(const Texture& texture)
{
    setTexture(texture, false);
}

void Sprite::setTexture(const Texture& texture, bool resetRect)
{
    // A first texture also sets the rectangle if none was set: a 64x32 texture gives (0, 0, 64,
    // 32). Later textures keep the old rectangle unless resetRect is true.
    if (resetRect || (!m_texture && m_textureRect == IntRect()))
    {
        const Vector2u size = texture.getSize();
        setTextureRect(IntRect(0, 0, static_cast<std::int32_t>(size.x), static_cast<std::int32_t>(size.y)));
    }
    m_texture = &texture;
}

void Sprite::setTextureRect(const IntRect& rectangle)
{
    if (rectangle == m_textureRect)
        return;

    m_textureRect = rectangle;
    updatePositions();
    updateTexCoords();
}

void Sprite::setColor(const Color& color)
{
    for (Vertex& vertex : m_vertices)
        vertex.color = color;
}

FloatRect Sprite::getLocalBounds() const
{
    // Starts at the origin whatever the rectangle's left and top are, to match updatePositions.
    return FloatRect(0.f, 0.f, magnitude(m_textureRect.width), magnitude(m_textureRect.height));
}

FloatRect Sprite::getGlobalBounds() const
{
    return getTransform().transformRect(getLocalBounds());
}

// The sprite's transform applies first, then the caller's.
void Sprite::draw(RenderTarget& target, RenderStates states) const
{
    if (!m_texture)
        return;

    states.transform *= getTransform();
    states.texture = m_texture;
    target.draw(m_vertices, 4, TriangleStrip, states);
}

void Sprite::updatePositions()
{
    const float width = magnitude(m_textureRect.width);
    const float height = magnitude(m_textureRect.height);

    // The strip forms triangles 0-1-2 and 1-2-3; updateTexCoords must keep the same corner order.
    m_vertices[0].position = Vector2f(0.f, 0.f);
    m_vertices[1].position = Vector2f(0.f, height);
    m_vertices[2].position = Vector2f(width, 0.f);
    m_vertices[3].position = Vector2f(width, height);
}

// A negative width or height runs the coordinates backwards: the area is mirrored.
void Sprite::updateTexCoords()
{
    // With left 32 and width -32, right is 0: the sprite's left edge samples coordinate 32 and its
    // right edge samples 0.
    const float left = static_cast<float>(m_textureRect.left);
    const float right = left + static_cast<float>(m_textureRect.width);
    const float top = static_cast<float>(m_textureRect.top);
    const float bottom = top + static_cast<float>(m_textureRect.height);

    m_vertices[0].texCoords = Vector2f(left, top);
    m_vertices[1].texCoords = Vector2f(left, bottom);
    m_vertices[2].texCoords = Vector2f(right, top);
    m_vertices[3].texCoords = Vector2f(right, bottom);
}
} // namespace qv
