#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Color.hpp>
#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/Transformable.hpp>
#include <qova/graphics/Vertex.hpp>

namespace qv
{
class Texture;

/// A rectangular area of a texture drawn as a quad that can be moved, rotated
/// and scaled. The texture is not owned: it must outlive the sprite. Draw it
/// with target.draw(sprite), or target.draw(sprite, states), on a render
/// window or render texture.
class QOVA_GRAPHICS_API Sprite : public Drawable, public Transformable
{
public:
    /// A sprite with no texture draws nothing.
    Sprite() = default;

    /// Shows the whole texture.
    explicit Sprite(const Texture& texture);

    /// Shows texture. resetRect sizes the rectangle to the new texture; otherwise the sprite
    /// keeps showing the same area (a sprite that has none yet shows the whole texture).
    void setTexture(const Texture& texture, bool resetRect = false);

    /// The area shown, in texels; a negative width or height mirrors it.
    void setTextureRect(const IntRect& rectangle);

    /// Multiplies the texels; opaque white leaves them as they are.
    void setColor(const Color& color);

    /// The texture shown, or null.
    const Texture* getTexture() const { return m_texture; }
    /// The area shown, in texels.
    const IntRect& getTextureRect() const { return m_textureRect; }
    /// The colour the texels are multiplied by.
    const Color& getColor() const { return m_vertices[0].color; }

    /// (0, 0, |width|, |height|) of the rectangle, before the sprite's transform.
    FloatRect getLocalBounds() const;

    /// The smallest axis-aligned rectangle that holds the transformed sprite.
    FloatRect getGlobalBounds() const;

private:
    friend class RenderTarget; // draws sprites without the Drawable round trip
    friend class SpriteBatch;  // copies their vertices

    void draw(RenderTarget& target, RenderStates states) const override;

    void updatePositions();
    void updateTexCoords();

    // Triangle-strip order: top-left, bottom-left, top-right, bottom-right.
    Vertex m_vertices[4];
    const Texture* m_texture = nullptr;
    IntRect m_textureRect;
};
} // namespace qv
