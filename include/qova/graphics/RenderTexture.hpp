#pragma once

#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/Texture.hpp>

#include <cstdint>
#include <memory>

namespace qv
{
namespace priv
{
class GlContext;
}

/// A render target whose surface is a texture: clear it, draw into it, then
/// display() and draw getTexture() wherever it is needed. It draws through a
/// framebuffer object in an offscreen context of its own that shares textures
/// with every other context.
class RenderTexture : public RenderTarget
{
public:
    /// A render texture of no size; call create() before drawing.
    RenderTexture();
    /// Deletes the framebuffer, its context and the texture.
    ~RenderTexture() override;

    /// Sizes the texture (a new create starts over with undefined contents).
    /// False, with a line on the error stream, when framebuffer objects are
    /// not available or the texture cannot be made.
    bool create(std::uint32_t width, std::uint32_t height);

    /// Makes what was drawn so far the texture's contents.
    void display();

    /// The texture's size in pixels.
    Vector2u getSize() const override;
    /// The texture drawn into, to draw it elsewhere; rows top to bottom as
    /// for a loaded texture.
    const Texture& getTexture() const { return m_texture; }

    /// Linear rather than nearest filtering of the texture (Texture::setSmooth).
    void setSmooth(bool smooth) { m_texture.setSmooth(smooth); }
    /// Whether the texture's filtering is linear.
    bool isSmooth() const { return m_texture.isSmooth(); }

protected:
    /// Makes the render texture's own context current on this thread, or
    /// releases it; false before the first create.
    bool activate(bool active) override;

private:
    Texture m_texture;
    std::unique_ptr<priv::GlContext> m_context; // goes before the texture
    std::uint32_t m_frameBuffer = 0;
};
} // namespace qv
