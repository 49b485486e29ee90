#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/system/Vector2.hpp>
#include <qova/window/GlResource.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv
{
class Image;
class RenderTarget;

namespace priv
{
class StateAccess;
}

/// An RGBA image held by OpenGL as a 2D texture. Every OpenGL call runs under
/// a transient context lock, so textures work with or without a window.
class QOVA_GRAPHICS_API Texture : GlResource
{
public:
    /// The units of texture coordinates after bind().
    enum CoordinateUnits
    {
        Normalized, ///< 0 to 1 over the OpenGL storage
        Pixels      ///< texels of the texture
    };

    /// An empty texture: size (0, 0), no OpenGL texture yet.
    Texture();
    /// Deletes the OpenGL texture.
    ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Takes other's OpenGL texture and settings; other is left as a new,
    /// empty texture, safe to use or destroy.
    Texture(Texture&& other) noexcept;
    /// Takes other's OpenGL texture and settings, releasing the texture held
    /// before; other is left as a new, empty texture, safe to use or destroy.
    Texture& operator=(Texture&& other) noexcept;

    /// Makes the texture width x height texels of undefined content; false
    /// (with a line on err()) for a zero size or one beyond getMaximumSize().
    bool create(std::uint32_t width, std::uint32_t height);
    /// Loads an image file (the path as Image::loadFromFile takes it), or the
    /// area of it given in pixels; an area of zero width or height means the
    /// whole image.
    bool loadFromFile(const std::string& path, const IntRect& area = IntRect());
    /// Loads an image file's bytes in memory (as Image::loadFromMemory takes
    /// them), or the area of it given in pixels, as loadFromFile does.
    bool loadFromMemory(const void* data, std::size_t size, const IntRect& area = IntRect());
    /// Makes the texture from image, or from the area of it given in pixels
    /// (clipped to the image); an area of zero width or height means the
    /// whole image.
    bool loadFromImage(const Image& image, const IntRect& area = IntRect());

    /// Replaces width x height texels from (x, y) with RGBA pixels; does
    /// nothing for null pixels, and nothing but a line on err() (once per
    /// process) before the first create.
    void update(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t x,
                std::uint32_t y);
    /// Replaces the texels from (0, 0) with the image's pixels.
    void update(const Image& image);

    /// Width and height in texels.
    Vector2u getSize() const { return m_size; }

    /// Linear rather than nearest filtering; applied to an existing texture at once.
    void setSmooth(bool smooth);
    /// Whether filtering is linear.
    bool isSmooth() const { return m_smooth; }
    /// Repeating rather than clamped wrapping; applied to an existing texture
    /// at once. On a driver without non-power-of-two textures the storage is
    /// rounded up to powers of two and OpenGL repeats at the storage's size,
    /// padding included; a texture whose size is not a power of two says so
    /// once per process with a line on err().
    void setRepeated(bool repeated);
    /// Whether wrapping repeats.
    bool isRepeated() const { return m_repeated; }
    /// Builds the texture's mipmap levels from its pixels, so that drawn at
    /// half its size or less it is filtered over them (no shimmering when a
    /// large picture is shown small): between the two nearest levels, and
    /// linearly within each when smooth. The levels are dropped by the next
    /// create, load or update (call it again after updating). False, with a
    /// line on err(), before the first create or on a driver without
    /// GL_EXT_framebuffer_object. On a driver without non-power-of-two
    /// textures the levels are built from the padded storage, so the right
    /// and bottom edges blend with the padding when drawn small.
    bool generateMipmap();

    /// sRGB storage; takes effect at the next create, which clears it when the
    /// implementation has none.
    void setSrgb(bool sRgb);
    /// Whether the storage is sRGB.
    bool isSrgb() const { return m_sRgb; }

    /// The texture's pixels read back from OpenGL; empty before the first create.
    Image copyToImage() const;

    /// The OpenGL texture name; 0 before the first create.
    std::uint32_t getNativeHandle() const { return m_textureName; }

    /// The largest width and height the driver accepts, queried once.
    static std::uint32_t getMaximumSize();
    /// Binds texture to GL_TEXTURE_2D with a texture matrix for the given
    /// units, or unbinds for null; for OpenGL code of your own.
    static void bind(const Texture* texture, CoordinateUnits units = Normalized);

private:
    friend class RenderTarget;
    friend class RenderTexture; // its drawing renews the content id and fills the padding
    friend class priv::StateAccess; // the content id has no public effect of its own

    static std::uint64_t nextCacheId();

    void swap(Texture& other) noexcept;

    // Advanced by every bind made outside a render target, so that a target
    // can tell that a texture was bound behind its back since it bound its
    // own. Targets bind through applyBinding, which leaves it alone: each
    // target binds in its own context and keeps its own record of that.
    static std::atomic<std::uint64_t> s_bindGeneration;
    static void applyBinding(const Texture* texture, CoordinateUnits units);

    Vector2u m_size;
    Vector2u m_actualSize;
    std::uint32_t m_textureName = 0;
    bool m_smooth = false;
    bool m_sRgb = false;
    bool m_repeated = false;
    bool m_pixelsFlipped = false;
    bool m_unbindAfterDraw = false;
    bool m_hasMipmap = false; // levels built from the present pixels, and used by the filter
    std::uint64_t m_cacheId = 0;
};
} // namespace qv
