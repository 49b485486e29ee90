#pragma once

#include <qova/graphics/Rect.hpp>
#include <qova/graphics/Texture.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qv::priv
{
/// Glyph pictures packed into pages of one texture each. Rows of fitting
/// height are filled left to right, a new row opens below the last, and a new
/// page opens when a page is full. A place, once given, keeps its pixels:
/// nothing is moved or evicted. Pages sample linearly, so that rotated and
/// scaled texts stay smooth; each picture has a clear border of one texel.
class GlyphAtlas
{
public:
    /// Width and height of every page, in texels.
    static constexpr std::uint32_t PageSize = 1024;

    /// A picture's place: page index and texels. An empty rectangle for
    /// pictures of no pixels, or larger than a page.
    struct Place
    {
        std::uint32_t page = 0;
        IntRect rect;
    };

    /// Copies a width x height picture of coverage values (one byte per
    /// texel, rows of pitch bytes, top row first) into a free place.
    Place add(const std::uint8_t* coverage, std::uint32_t width, std::uint32_t height, int pitch);

    /// The page's texture; valid while the atlas lives.
    const Texture& getPage(std::uint32_t page) const { return *m_pages[page].texture; }
    /// How many pages are open.
    std::size_t getPageCount() const { return m_pages.size(); }

private:
    struct Row
    {
        std::uint32_t top, height, used;
    };
    struct Page
    {
        std::unique_ptr<Texture> texture;
        std::vector<Row> rows;
        std::uint32_t bottom = 0; // first texel row below the last row
    };

    bool findPlace(Page& page, std::uint32_t width, std::uint32_t height, IntRect& place);
    bool openPage();

    std::vector<Page> m_pages;
};
} // namespace qv::priv
