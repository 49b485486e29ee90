#pragma once

#include "Skyline.hpp"

#include <qova/graphics/Rect.hpp>
#include <qova/graphics/Texture.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::priv
{
/// Glyph pictures packed into pages of one texture each. Every open page is
/// searched for room (a skyline each, so pictures of any height share rows
/// of the page), and a page opens only when none has any: the first of the
/// size given, each further one twice as large up to PageSize, so that a
/// font with few glyphs takes little memory. A place, once given, keeps its
/// pixels: nothing is moved, but a page may be dropped whole, and its slot
/// is then taken by the next page opened.
///
/// Pages hold one byte of coverage per texel beside a constant white
/// (luminance-alpha storage): under the default texture environment, as
/// under a shader, a picture is its vertex colour with the coverage as
/// alpha. They sample linearly, so that rotated and scaled texts stay
/// smooth, and each picture has a clear border of one texel. Textures are
/// shared: whoever still draws from a dropped page (a sprite batch filled
/// before) keeps it alive.
class GlyphAtlas
{
public:
    /// Width and height of the largest page, in texels.
    static constexpr std::uint32_t PageSize = 1024;
    /// Bytes a page's texel takes.
    static constexpr std::size_t BytesPerTexel = 2;

    /// A picture's place: page index and texels. An empty rectangle for
    /// pictures of no pixels, or larger than a page.
    struct Place
    {
        std::uint32_t page = 0;
        IntRect rect;
    };

    /// An atlas whose first page is firstPageSize texels wide and high (a
    /// power of two up to PageSize).
    explicit GlyphAtlas(std::uint32_t firstPageSize = 256);

    /// Copies a width x height picture of coverage values (one byte per
    /// texel, rows of pitch bytes, top row first) into a free place.
    Place add(const std::uint8_t* coverage, std::uint32_t width, std::uint32_t height, int pitch);

    /// Drops the page: its texture goes once nobody holds it, and its place
    /// is open to the next page.
    void dropPage(std::uint32_t page);

    /// The page's texture (null for a dropped page); it lives while the
    /// atlas holds the page, and as long as the shared pointer is held.
    const std::shared_ptr<Texture>& getPage(std::uint32_t page) const { return m_pages[page].texture; }
    /// How many page indices there are, dropped ones included.
    std::size_t getPageCount() const { return m_pages.size(); }
    /// The texture memory of the pages held, in bytes.
    std::size_t getByteSize() const { return m_bytes; }

private:
    struct Page
    {
        std::shared_ptr<Texture> texture; // null once dropped
        Skyline skyline;
    };

    bool openPage(std::uint32_t width, std::uint32_t height, std::size_t& index);

    std::uint32_t m_firstPageSize;
    std::vector<Page> m_pages;
    std::size_t m_openPages = 0;
    std::size_t m_bytes = 0;
};
} // namespace qv::priv
