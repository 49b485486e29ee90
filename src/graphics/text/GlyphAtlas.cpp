/*
 * Packs glyph coverage into texture pages and returns where each picture landed. Adding a picture
 * looks for room in the newest page only, opens another when there is none, and uploads the pixels
 * inside a border that was cleared when the page was opened. Places stay valid because nothing is
 * moved.
 */
#include "GlyphAtlas.hpp"

#include <vector>

namespace qv::priv
{
namespace
{
// Clear texels on each side of a picture, which keep linear sampling from reaching its neighbours.
constexpr std::uint32_t Border = 1;

// White texels whose alpha is the coverage, so that the vertex colour tints them.
std::vector<std::uint8_t> toRgba(const std::uint8_t* coverage, std::uint32_t width, std::uint32_t height, int pitch)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 255);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        // Rows are stepped by pitch, not width, as the source may pad them.
        const std::uint8_t* row = coverage + std::ptrdiff_t(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x)
            pixels[(std::size_t(y) * width + x) * 4 + 3] = row[x];
    }
    return pixels;
}
} // namespace

GlyphAtlas::Place GlyphAtlas::add(const std::uint8_t* coverage, std::uint32_t width, std::uint32_t height, int pitch)
{
    Place place;
    // Turned away before a page is opened; whatever passes is sure to fit an empty page.
    if (width == 0 || height == 0 || width + 2 * Border > PageSize || height + 2 * Border > PageSize)
        return place;
    if (m_pages.empty() && !openPage())
        return place;
    if (!findPlace(m_pages.back(), width, height, place.rect))
    {
        if (!openPage() || !findPlace(m_pages.back(), width, height, place.rect))
            return Place();
    }
    place.page = static_cast<std::uint32_t>(m_pages.size() - 1);
    const std::vector<std::uint8_t> pixels = toRgba(coverage, width, height, pitch);
    m_pages.back().texture->update(pixels.data(), width, height, static_cast<std::uint32_t>(place.rect.left),
                                   static_cast<std::uint32_t>(place.rect.top));
    return place;
}

// A row no more than a third taller than the picture, or a new row.
bool GlyphAtlas::findPlace(Page& page, std::uint32_t width, std::uint32_t height, IntRect& place)
{
    // A 10 x 20 picture needs 12 x 22 texels and accepts rows 22 to 29 high. On a fresh page it
    // lands at (1, 1), and the next one in that row starts at x = 13.
    const std::uint32_t w = width + 2 * Border;
    const std::uint32_t h = height + 2 * Border;
    Row* chosen = nullptr;
    for (Row& row : page.rows)
        if (row.height >= h && row.height <= h + h / 3 && row.used + w <= PageSize)
        {
            chosen = &row;
            break;
        }
    if (!chosen)
    {
        if (page.bottom + h > PageSize)
            return false;
        // The row keeps the height of its first picture for good, as the next row starts right
        // below it.
        page.rows.push_back(Row{page.bottom, h, 0});
        page.bottom += h;
        chosen = &page.rows.back();
    }
    place = IntRect(static_cast<int>(chosen->used + Border), static_cast<int>(chosen->top + Border),
                    static_cast<int>(width), static_cast<int>(height));
    chosen->used += w;
    return true;
}

// A new page starts transparent white, so that linear sampling at a
// picture's clear border fades its alpha without darkening its colour.
bool GlyphAtlas::openPage()
{
    Page page;
    page.texture = std::make_unique<Texture>();
    if (!page.texture->create(PageSize, PageSize))
        return false;
    std::vector<std::uint8_t> clear(std::size_t(PageSize) * PageSize * 4, 255);
    for (std::size_t i = 3; i < clear.size(); i += 4)
        clear[i] = 0;
    page.texture->update(clear.data(), PageSize, PageSize, 0, 0);
    page.texture->setSmooth(true);
    // Added only once its texture exists, so every listed page has one. The texture is held by
    // pointer, so its address survives growth of m_pages.
    m_pages.push_back(std::move(page));
    return true;
}
} // namespace qv::priv
