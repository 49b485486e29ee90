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

// A render target whose surface is a texture: clear it, draw into it, then
// display() and draw getTexture() wherever it is needed. It draws through a
// framebuffer object in an offscreen context of its own that shares textures
// with every other context.
class RenderTexture : public RenderTarget
{
public:
    RenderTexture();
    ~RenderTexture() override;

    // Sizes the texture (a new create starts over with undefined contents).
    // False, with a line on the error stream, when framebuffer objects are
    // not available or the texture cannot be made.
    bool create(std::uint32_t width, std::uint32_t height);

    // Makes what was drawn so far the texture's contents.
    void display();

    Vector2u getSize() const override;
    const Texture& getTexture() const { return m_texture; }

    void setSmooth(bool smooth) { m_texture.setSmooth(smooth); }
    bool isSmooth() const { return m_texture.isSmooth(); }

protected:
    bool activate(bool active) override;

private:
    Texture m_texture;
    std::unique_ptr<priv::GlContext> m_context; // goes before the texture
    std::uint32_t m_frameBuffer = 0;
};
} // namespace qv
