#include "GlyphAtlas.hpp"

#include <qova/window/TransientContextLock.hpp>

#include "window/GlHeaders.hpp"

#include <algorithm>
#include <vector>

namespace qv::priv
{
namespace
{
// Clear texels on each side of a picture, which keep linear sampling from reaching its neighbours.
constexpr std::uint32_t Border = 1;

// White texels whose alpha is the coverage, as Texture::update takes them;
// the page's storage keeps the white as luminance beside the alpha.
std::vector<std::uint8_t> toRgba(const std::uint8_t* coverage, std::uint32_t width, std::uint32_t height, int pitch)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 255);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::uint8_t* row = coverage + std::ptrdiff_t(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x)
            pixels[(std::size_t(y) * width + x) * 4 + 3] = row[x];
    }
    return pixels;
}

std::uint32_t powerOfTwoAtLeast(std::uint32_t size)
{
    std::uint32_t power = 1;
    while (power < size)
        power *= 2;
    return power;
}

// Replaces the texture's RGBA storage with luminance-alpha storage of the
// same size, clear white: transparent, so that linear sampling at a
// picture's border fades its alpha without darkening its colour. The
// binding is put back as it was, so a render target's record of it holds.
void makeCoverageStorage(const Texture& texture)
{
    const Vector2u size = texture.getSize();
    std::vector<std::uint8_t> clear(std::size_t(size.x) * size.y * 2, 0);
    for (std::size_t i = 0; i < clear.size(); i += 2)
        clear[i] = 255;
    TransientContextLock lock;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture.getNativeHandle());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8_ALPHA8, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y),
                 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, clear.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}
} // namespace

GlyphAtlas::GlyphAtlas(std::uint32_t firstPageSize)
    : m_firstPageSize(std::min(powerOfTwoAtLeast(std::max(firstPageSize, 2u)), PageSize))
{
}

GlyphAtlas::Place GlyphAtlas::add(const std::uint8_t* coverage, std::uint32_t width, std::uint32_t height, int pitch)
{
    Place place;
    if (width == 0 || height == 0 || width + 2 * Border > PageSize || height + 2 * Border > PageSize)
        return place;
    const std::uint32_t w = width + 2 * Border, h = height + 2 * Border;
    std::uint32_t x = 0, y = 0;
    std::size_t page = 0;
    while (page < m_pages.size() && !(m_pages[page].texture && m_pages[page].skyline.place(w, h, x, y)))
        ++page;
    if (page == m_pages.size() && (!openPage(w, h, page) || !m_pages[page].skyline.place(w, h, x, y)))
        return place;
    place.page = static_cast<std::uint32_t>(page);
    place.rect = IntRect(static_cast<int>(x + Border), static_cast<int>(y + Border), static_cast<int>(width),
                         static_cast<int>(height));
    const std::vector<std::uint8_t> pixels = toRgba(coverage, width, height, pitch);
    m_pages[page].texture->update(pixels.data(), width, height, x + Border, y + Border);
    return place;
}

void GlyphAtlas::dropPage(std::uint32_t page)
{
    if (page >= m_pages.size() || !m_pages[page].texture)
        return;
    const std::size_t size = m_pages[page].texture->getSize().x;
    m_bytes -= size * size * BytesPerTexel;
    m_pages[page] = Page{nullptr, Skyline(0, 0)};
    --m_openPages;
}

// A page twice the size of the last one opened, or larger when the picture
// needs it, in the first place free.
bool GlyphAtlas::openPage(std::uint32_t width, std::uint32_t height, std::size_t& index)
{
    std::uint32_t size = m_firstPageSize;
    for (std::size_t i = 0; i < m_openPages && size < PageSize; ++i)
        size *= 2;
    size = std::max(size, powerOfTwoAtLeast(std::max(width, height)));
    auto texture = std::make_shared<Texture>();
    if (!texture->create(size, size))
        return false;
    makeCoverageStorage(*texture);
    texture->setSmooth(true);
    index = 0;
    while (index < m_pages.size() && m_pages[index].texture)
        ++index;
    if (index == m_pages.size())
        m_pages.push_back(Page{nullptr, Skyline(0, 0)});
    m_pages[index] = Page{std::move(texture), Skyline(size, size)};
    m_bytes += std::size_t(size) * size * BytesPerTexel;
    ++m_openPages;
    return true;
}
} // namespace qv::priv
