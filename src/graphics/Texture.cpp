#include <qova/graphics/Texture.hpp>

#include "graphics/GlExtensionLoader.hpp"
#include "window/GlHeaders.hpp"

#include <qova/graphics/Image.hpp>
#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>
#include <qova/window/TransientContextLock.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace qv
{
namespace
{
Mutex idMutex;
std::uint64_t idCounter = 1; // 0 never names a texture's contents

// The value is written once, and the flag after it.
Mutex maximumSizeMutex;
std::atomic<bool> maximumSizeQueried(false);
GLint maximumSize = 0;

std::atomic<bool> edgeClampWarned(false);
std::atomic<bool> sRgbWarned(false);
std::atomic<bool> paddedRepeatWarned(false);
std::atomic<bool> updateBeforeCreateWarned(false);

// Binds what was bound to GL_TEXTURE_2D before, when it goes out of scope.
class TextureBindingSaver
{
public:
    TextureBindingSaver() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_saved); }
    ~TextureBindingSaver() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_saved)); }

    TextureBindingSaver(const TextureBindingSaver&) = delete;
    TextureBindingSaver& operator=(const TextureBindingSaver&) = delete;

private:
    GLint m_saved = 0;
};

// The storage size OpenGL accepts for a dimension: n itself with
// non-power-of-two support, else the next power of two. A dimension above
// 2^31 rounds to 2^32, which the caller rejects as too high.
std::uint64_t roundUpToValidSize(std::uint32_t n)
{
    TransientContextLock lock;
    priv::GlExtensionLoader::ensureLoaded();
    if (priv::GlExtensions::ARB_texture_non_power_of_two)
        return n;

    std::uint64_t powerOfTwo = 1;
    while (powerOfTwo < n)
        powerOfTwo *= 2;
    return powerOfTwo;
}

// Decided once per process, by the first thread to ask, after the extension
// table is loaded; others wait for that answer (the initialisation takes no
// lock of the library's).
bool edgeClampAvailable()
{
    static const bool available =
        priv::GlExtensions::SGIS_texture_edge_clamp || priv::GlExtensions::EXT_texture_edge_clamp;
    return available;
}

bool sRgbAvailable()
{
    static const bool available = priv::GlExtensions::EXT_texture_sRGB != 0;
    return available;
}

// Whether the edge-clamp wrap mode exists; a texture that needs it warns
// once per process when it does not.
bool checkEdgeClamp(bool repeated)
{
    const bool available = edgeClampAvailable();
    if (!repeated && !available && !edgeClampWarned.exchange(true))
    {
        err() << "OpenGL extension SGIS_texture_edge_clamp unavailable" << std::endl;
        err() << "Artifacts may occur along texture edges" << std::endl;
        err() << "Ensure that hardware acceleration is enabled if available" << std::endl;
    }
    return available;
}

// Whether sRGB storage can be had for a texture that asks for it.
bool checkSrgb(bool sRgb)
{
    if (!sRgb || sRgbAvailable())
        return sRgb;
    if (!sRgbWarned.exchange(true))
    {
        err() << "OpenGL extension EXT_texture_sRGB unavailable" << std::endl;
        err() << "Automatic sRGB to linear conversion disabled" << std::endl;
    }
    return false;
}

// OpenGL wraps at the storage's edges, so a repeated texture whose storage
// was rounded up to powers of two repeats with its padding: said once per
// process, for the first such texture.
void checkPaddedRepeat(bool repeated, const Vector2u& size, const Vector2u& actualSize)
{
    if (repeated && size != actualSize && !paddedRepeatWarned.exchange(true))
        err() << "Repeated texture of " << size.x << "x" << size.y << " repeats at its storage size " << actualSize.x
              << "x" << actualSize.y << ": the driver has no non-power-of-two textures" << std::endl;
}

// Without non-power-of-two support the storage is larger than the texture,
// and linear filtering along its right and bottom edges reads the first
// column and row beyond it. An upload that reaches an edge repeats its last
// column or row there, so those edges look as with storage of the exact size.
// pixels is the uploaded block of width x height texels at (x, y) of the
// texture, its rows stride texels apart. The texture is bound.
void fillPadding(const std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
                 std::uint32_t x, std::uint32_t y, const Vector2u& size, const Vector2u& actualSize)
{
    if (width == 0 || height == 0)
        return;
    const bool right = std::uint64_t(x) + width == size.x && actualSize.x > size.x;
    const bool bottom = std::uint64_t(y) + height == size.y && actualSize.y > size.y;
    const std::uint8_t* lastRow = pixels + 4 * stride * (height - 1);

    if (right)
    {
        std::vector<std::uint8_t> column(4 * static_cast<std::size_t>(height));
        for (std::uint32_t row = 0; row < height; ++row)
            std::copy_n(pixels + 4 * (stride * row + width - 1), 4, &column[4 * static_cast<std::size_t>(row)]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(size.x), static_cast<GLint>(y), 1,
                        static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, column.data());
    }
    if (bottom)
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(size.y),
                        static_cast<GLsizei>(width), 1, GL_RGBA, GL_UNSIGNED_BYTE, lastRow);
    if (right && bottom)
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(size.x), static_cast<GLint>(size.y), 1, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, lastRow + 4 * (width - 1));
}

GLint filterMode(bool smooth)
{
    return smooth ? GL_LINEAR : GL_NEAREST;
}

// With mipmaps, a texture drawn small is filtered between its two nearest
// levels, linearly within them when smooth.
GLint minifyingMode(bool smooth, bool mipmap)
{
    if (!mipmap)
        return filterMode(smooth);
    return smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

GLint wrapMode(bool repeated, bool edgeClamp)
{
    if (repeated)
        return GL_REPEAT;
    return edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
}
} // namespace

Texture::Texture() : m_cacheId(nextCacheId())
{
}

Texture::Texture(Texture&& other) noexcept : Texture()
{
    swap(other);
}

// The old texture goes with the temporary, on this thread.
Texture& Texture::operator=(Texture&& other) noexcept
{
    if (this != &other)
    {
        Texture moved(std::move(other));
        swap(moved);
    }
    return *this;
}

void Texture::swap(Texture& other) noexcept
{
    std::swap(m_size, other.m_size);
    std::swap(m_actualSize, other.m_actualSize);
    std::swap(m_textureName, other.m_textureName);
    std::swap(m_smooth, other.m_smooth);
    std::swap(m_sRgb, other.m_sRgb);
    std::swap(m_repeated, other.m_repeated);
    std::swap(m_pixelsFlipped, other.m_pixelsFlipped);
    std::swap(m_unbindAfterDraw, other.m_unbindAfterDraw);
    std::swap(m_hasMipmap, other.m_hasMipmap);
    std::swap(m_cacheId, other.m_cacheId);
}

Texture::~Texture()
{
    if (m_textureName)
    {
        TransientContextLock lock;
        const GLuint name = m_textureName;
        glDeleteTextures(1, &name);
    }
}

bool Texture::create(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
    {
        err() << "Failed to create texture, invalid size (" << width << "x" << height << ")" << std::endl;
        return false;
    }

    const std::uint64_t actualWidth = roundUpToValidSize(width);
    const std::uint64_t actualHeight = roundUpToValidSize(height);
    const std::uint32_t maximum = getMaximumSize();
    if (actualWidth > maximum || actualHeight > maximum)
    {
        err() << "Failed to create texture, its internal size is too high "
              << "(" << actualWidth << "x" << actualHeight << ", "
              << "maximum is " << maximum << "x" << maximum << ")" << std::endl;
        return false;
    }

    // The new storage is made under a name of its own first (the one the
    // texture has, or a new one); the texture takes on the new state only
    // once the driver has accepted it.
    const Vector2u size(width, height);
    const Vector2u actualSize(static_cast<std::uint32_t>(actualWidth), static_cast<std::uint32_t>(actualHeight));

    TransientContextLock lock;
    GLuint name = m_textureName;
    if (!name)
        glGenTextures(1, &name);

    priv::GlExtensionLoader::ensureLoaded();
    TextureBindingSaver binding;

    const bool edgeClamp = checkEdgeClamp(m_repeated);
    const bool sRgb = checkSrgb(m_sRgb);

    glBindTexture(GL_TEXTURE_2D, name);
    priv::discardPendingErrors();
    glTexImage2D(GL_TEXTURE_2D, 0, sRgb ? GL_SRGB8_ALPHA8 : GL_RGBA, static_cast<GLsizei>(actualSize.x),
                 static_cast<GLsizei>(actualSize.y), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    // A size below the maximum can still be more memory than the driver has.
    if (glGetError() != GL_NO_ERROR)
    {
        err() << "Failed to create texture, the driver refused its storage "
              << "(" << actualSize.x << "x" << actualSize.y << ")" << std::endl;
        if (name != m_textureName)
            glDeleteTextures(1, &name);
        return false;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode(m_repeated, edgeClamp));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode(m_repeated, edgeClamp));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterMode(m_smooth));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterMode(m_smooth));
    checkPaddedRepeat(m_repeated, size, actualSize);

    m_textureName = name;
    m_size = size;
    m_actualSize = actualSize;
    m_sRgb = sRgb;
    m_pixelsFlipped = false;
    m_hasMipmap = false;
    m_unbindAfterDraw = false;
    m_cacheId = nextCacheId();
    return true;
}

bool Texture::loadFromFile(const std::string& path, const IntRect& area)
{
    Image image;
    return image.loadFromFile(path) && loadFromImage(image, area);
}

bool Texture::loadFromMemory(const void* data, std::size_t size, const IntRect& area)
{
    Image image;
    return image.loadFromMemory(data, size) && loadFromImage(image, area);
}

bool Texture::loadFromImage(const Image& image, const IntRect& area)
{
    const std::int32_t imageWidth = static_cast<std::int32_t>(image.getSize().x);
    const std::int32_t imageHeight = static_cast<std::int32_t>(image.getSize().y);

    // An image may keep its size without pixels (after a failed load, or
    // moved from); getPixels() then writes its line. An image of size 0
    // fails in create below with the invalid size line.
    const std::uint8_t* pixels = nullptr;
    if (imageWidth != 0 && imageHeight != 0)
    {
        pixels = image.getPixels();
        if (!pixels)
            return false;
    }

    const bool wholeImage = area.width == 0 || area.height == 0 ||
                            (area.left <= 0 && area.top <= 0 && area.width >= imageWidth && area.height >= imageHeight);
    if (wholeImage)
    {
        if (!create(static_cast<std::uint32_t>(imageWidth), static_cast<std::uint32_t>(imageHeight)))
            return false;
        update(image);
        return true;
    }

    // Clipped to the image; sums in 64 bits so that a huge area cannot wrap.
    IntRect rectangle = area;
    rectangle.left = std::max(rectangle.left, 0);
    rectangle.top = std::max(rectangle.top, 0);
    if (std::int64_t(rectangle.left) + rectangle.width > imageWidth)
        rectangle.width = imageWidth - rectangle.left;
    if (std::int64_t(rectangle.top) + rectangle.height > imageHeight)
        rectangle.height = imageHeight - rectangle.top;

    // A rectangle left empty or negative by the clipping fails here.
    if (!create(static_cast<std::uint32_t>(rectangle.width), static_cast<std::uint32_t>(rectangle.height)))
        return false;

    TransientContextLock lock;
    TextureBindingSaver binding;

    // One upload per row, since the image's rows are longer than the area's.
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(imageWidth);
    const std::uint8_t* areaStart =
        pixels + rowBytes * static_cast<std::size_t>(rectangle.top) + 4 * static_cast<std::size_t>(rectangle.left);
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    const std::uint8_t* source = areaStart;
    for (std::int32_t row = 0; row < rectangle.height; ++row, source += rowBytes)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, rectangle.width, 1, GL_RGBA, GL_UNSIGNED_BYTE, source);
    fillPadding(areaStart, static_cast<std::size_t>(imageWidth), static_cast<std::uint32_t>(rectangle.width),
                static_cast<std::uint32_t>(rectangle.height), 0, 0, m_size, m_actualSize);

    m_hasMipmap = false;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterMode(m_smooth));
    glFlush();
    return true;
}

void Texture::update(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t x,
                     std::uint32_t y)
{
    if (!pixels)
        return;
    // Once per process: a program that forgot create() would repeat it every frame.
    if (!m_textureName)
    {
        if (!updateBeforeCreateWarned.exchange(true))
            err() << "Texture::update ignored: the texture has not been created" << std::endl;
        return;
    }

    TransientContextLock lock;
    TextureBindingSaver binding;
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    fillPadding(pixels, width, width, height, x, y, m_size, m_actualSize);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterMode(m_smooth));
    m_pixelsFlipped = false;
    m_hasMipmap = false;
    m_cacheId = nextCacheId();
    glFlush();
}

void Texture::update(const Image& image)
{
    update(image.getPixels(), image.getSize().x, image.getSize().y, 0, 0);
}

void Texture::setSmooth(bool smooth)
{
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    if (!m_textureName)
        return;

    TransientContextLock lock;
    TextureBindingSaver binding;
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterMode(m_smooth));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minifyingMode(m_smooth, m_hasMipmap));
}

bool Texture::generateMipmap()
{
    if (!m_textureName)
    {
        err() << "Failed to generate mipmaps: the texture has not been created" << std::endl;
        return false;
    }

    TransientContextLock lock;
    priv::GlExtensionLoader::ensureLoaded();
    if (!priv::GlExtensions::EXT_framebuffer_object || !priv::GlExtensions::glGenerateMipmapEXT)
    {
        err() << "Failed to generate mipmaps: the driver has no GL_EXT_framebuffer_object" << std::endl;
        return false;
    }

    TextureBindingSaver binding;
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    priv::GlExtensions::glGenerateMipmapEXT(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minifyingMode(m_smooth, true));
    m_hasMipmap = true;
    return true;
}

void Texture::setRepeated(bool repeated)
{
    if (repeated == m_repeated)
        return;
    m_repeated = repeated;
    if (!m_textureName)
        return;

    TransientContextLock lock;
    priv::GlExtensionLoader::ensureLoaded();
    TextureBindingSaver binding;
    const bool edgeClamp = checkEdgeClamp(m_repeated);
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode(m_repeated, edgeClamp));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode(m_repeated, edgeClamp));
    checkPaddedRepeat(m_repeated, m_size, m_actualSize);
}

void Texture::setSrgb(bool sRgb)
{
    m_sRgb = sRgb;
}

Image Texture::copyToImage() const
{
    Image image;
    if (!m_textureName)
        return image;

    // The storage may be larger than the texture: read all of it, keep the
    // texture's part, bottom row first when the rows are stored flipped.
    const std::size_t storageRow = 4 * static_cast<std::size_t>(m_actualSize.x);
    std::vector<std::uint8_t> storage(storageRow * m_actualSize.y);
    {
        TransientContextLock lock;
        TextureBindingSaver binding;
        glBindTexture(GL_TEXTURE_2D, m_textureName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, storage.data());
    }

    const std::size_t row = 4 * static_cast<std::size_t>(m_size.x);
    std::vector<std::uint8_t> pixels(row * m_size.y);
    for (std::uint32_t y = 0; y < m_size.y; ++y)
    {
        const std::uint32_t sourceRow = m_pixelsFlipped ? m_size.y - 1 - y : y;
        std::copy_n(&storage[storageRow * sourceRow], row, &pixels[row * y]);
    }
    image.create(m_size.x, m_size.y, pixels.data());
    return image;
}

// NOTE: the context is had before the mutex is taken, never under it. A
// thread that borrows the shared context and asks would otherwise wait for
// the mutex while its holder waits for the shared context.
std::uint32_t Texture::getMaximumSize()
{
    if (!maximumSizeQueried.load(std::memory_order_acquire))
    {
        TransientContextLock contextLock;
        Lock lock(maximumSizeMutex);
        if (!maximumSizeQueried.load(std::memory_order_relaxed))
        {
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumSize);
            maximumSizeQueried.store(true, std::memory_order_release);
        }
    }
    return static_cast<std::uint32_t>(maximumSize);
}

std::atomic<std::uint64_t> Texture::s_bindGeneration(0);

void Texture::bind(const Texture* texture, CoordinateUnits units)
{
    s_bindGeneration.fetch_add(1, std::memory_order_relaxed);
    applyBinding(texture, units);
}

void Texture::applyBinding(const Texture* texture, CoordinateUnits units)
{
    TransientContextLock lock;

    if (!texture || !texture->m_textureName)
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        return;
    }

    glBindTexture(GL_TEXTURE_2D, texture->m_textureName);
    if (units == Pixels || texture->m_pixelsFlipped)
    {
        GLfloat matrix[16] = {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f};
        if (units == Pixels)
        {
            matrix[0] = 1.f / static_cast<float>(texture->m_actualSize.x);
            matrix[5] = 1.f / static_cast<float>(texture->m_actualSize.y);
        }
        if (texture->m_pixelsFlipped)
        {
            matrix[5] = -matrix[5];
            matrix[13] = static_cast<float>(texture->m_size.y) / static_cast<float>(texture->m_actualSize.y);
        }
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(matrix);
        glMatrixMode(GL_MODELVIEW);
    }
}

std::uint64_t Texture::nextCacheId()
{
    Lock lock(idMutex);
    return idCounter++;
}
} // namespace qv
