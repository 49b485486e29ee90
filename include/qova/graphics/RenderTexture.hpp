#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/system/Mutex.hpp>

#include <cstdint>
#include <vector>

namespace qv
{
namespace priv
{
class GlContext;
}

/// A render target whose surface is a texture: clear it, draw into it, then
/// display() and draw getTexture() wherever it is needed.
///
/// It has no OpenGL context of its own: it draws in the context that is
/// current on the calling thread (a render window's, after that window drew),
/// or, on a thread without one, borrows the shared context for each call.
/// Each context it draws in gets a framebuffer object of its own for it, so
/// any thread may use it, one thread at a time, with nothing to release in
/// between.
class QOVA_GRAPHICS_API RenderTexture : public RenderTarget
{
public:
    /// A render texture of no size; call create() before drawing. Using it
    /// before create() draws nothing and writes one line, once.
    RenderTexture();
    /// Deletes its framebuffers (those of contexts current on other threads
    /// when those contexts are next activated) and the texture.
    ~RenderTexture() override;

    /// Sizes the texture (a new create starts over with undefined contents).
    /// False, with a line on the error stream, when framebuffer objects are
    /// not available or the texture cannot be made.
    bool create(std::uint32_t width, std::uint32_t height);

    /// Makes what was drawn so far the texture's contents, for every context
    /// (and its mipmap levels, after generateMipmap()).
    void display();

    /// Builds the texture's mipmap levels now (see Texture::generateMipmap)
    /// and again at every display() from then on, so that the texture drawn
    /// at half its size or less stays calm and shows what was drawn last.
    /// The next create() stops it. False, with a line on err(), before a
    /// successful create() or on a driver without GL_EXT_framebuffer_object.
    bool generateMipmap();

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
    /// Makes a context current on this thread (the thread's own, or the
    /// shared one borrowed) with the texture's framebuffer bound; false before
    /// the first create. Releasing gives back what was borrowed.
    bool activate(bool active) override;

private:
    // A framebuffer object of the texture, and the id of the context it lives in.
    struct Framebuffer
    {
        std::uint64_t context;
        std::uint32_t name;
    };

    // The texture's framebuffer in context, made on first use; 0 when it cannot be made.
    std::uint32_t framebufferIn(priv::GlContext& context);
    void releaseFramebuffers();
    // Without non-power-of-two textures, the storage beyond the texture's
    // right and bottom edges gets the edge's pixels, as uploads leave it.
    void fillPadding();

    Texture m_texture;
    Mutex m_framebuffersMutex; // guards m_framebuffers alone
    std::vector<Framebuffer> m_framebuffers;
    bool m_createCalled = false;
    bool m_created = false;
    bool m_unusableReported = false;
    bool m_mipmapped = false; // display() builds the mipmap levels again
};
} // namespace qv
