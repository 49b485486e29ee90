/*
 * Splits a picture into a grid of textures, so that one larger than a single texture may be can
 * still be drawn whole. Loading from a file or from memory decodes to an Image and hands it to
 * loadFromImage, which cuts the tiles row by row and replaces the old ones only once the new ones
 * are all built. Each tile keeps the rectangle it draws and the origin of the texels it holds, and
 * draw derives texture coordinates from the difference. Loading reads the tile size and smoothing
 * already set; mipmaps are built by a separate call after it.
 */
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/TiledTexture.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/system/Err.hpp>

#include <algorithm>
#include <utility>

namespace qv
{
namespace
{
// The side of the part each tile draws: its texture, less a margin on each
// side, in whole steps of the margin, so that every tile's texture starts at
// a multiple of the margin and its first mipmap levels average the same
// blocks of texels as one texture of the whole picture would.
std::int64_t drawnSide(std::uint32_t maxTileSize)
{
    const std::int64_t limit = std::max<std::int64_t>(Texture::getMaximumSize(), 1);
    // Zero asks for the largest texture allowed; other requests are raised to at least 64 but
    // still held to that limit.
    const std::int64_t cap = maxTileSize == 0 ? limit : std::min<std::int64_t>(limit, std::max(maxTileSize, 64u));
    const std::int64_t margin = TiledTexture::Margin;
    // Integer division rounds down to whole margins: were the margin 8, a cap of 100 would give
    // (100 - 16) / 8 * 8 = 80. The lower bound keeps the side from reaching 0, at which the loops
    // in loadFromImage would not advance.
    return std::max<std::int64_t>((cap - 2 * margin) / margin * margin, margin);
}

// The span of texels a tile holds along one side: what it draws, with the
// margin where the picture goes on.
void heldSpan(std::int64_t start, std::int64_t length, std::int64_t side, std::int64_t& from, std::int64_t& to)
{
    // With a margin of 8 and a side of 80, the second tile of a picture 200 wide draws 80 to 160
    // and holds 72 to 168; the last draws 160 to 200 and holds 152 to 200.
    from = std::max<std::int64_t>(start - TiledTexture::Margin, 0);
    to = std::min<std::int64_t>(start + length + TiledTexture::Margin, side);
}
} // namespace

bool TiledTexture::loadFromFile(const std::string& path)
{
    Image image;
    return image.loadFromFile(path) && loadFromImage(image);
}

bool TiledTexture::loadFromMemory(const void* data, std::size_t size)
{
    Image image;
    return image.loadFromMemory(data, size) && loadFromImage(image);
}

bool TiledTexture::loadFromImage(const Image& image)
{
    const std::int64_t width = image.getSize().x, height = image.getSize().y;
    if (width == 0 || height == 0 || !image.getPixels())
    {
        err() << "Failed to load tiled texture: the image is empty" << std::endl;
        return false;
    }
    const std::int64_t side = drawnSide(m_maxTileSize);
    // Filled apart from m_tiles, so a texture that fails to load leaves the previous tiles and
    // size in place.
    std::vector<Tile> tiles;
    for (std::int64_t top = 0; top < height; top += side)
        for (std::int64_t left = 0; left < width; left += side)
        {
            Tile tile;
            tile.drawn = IntRect(static_cast<int>(left), static_cast<int>(top),
                                 static_cast<int>(std::min(side, width - left)),
                                 static_cast<int>(std::min(side, height - top)));
            std::int64_t x0, x1, y0, y1;
            heldSpan(left, tile.drawn.width, width, x0, x1);
            heldSpan(top, tile.drawn.height, height, y0, y1);
            tile.origin = Vector2i(static_cast<int>(x0), static_cast<int>(y0));
            if (!tile.texture.loadFromImage(
                    image, IntRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                                   static_cast<int>(y1 - y0))))
                return false; // the texture has said why
            tile.texture.setSmooth(m_smooth);
            tiles.push_back(std::move(tile));
        }
    m_tiles = std::move(tiles);
    m_size = image.getSize();
    return true;
}

void TiledTexture::setSmooth(bool smooth)
{
    m_smooth = smooth;
    for (Tile& tile : m_tiles)
        tile.texture.setSmooth(smooth);
}

bool TiledTexture::generateMipmap()
{
    if (m_tiles.empty())
    {
        err() << "Failed to generate mipmaps: the tiled texture has not been loaded" << std::endl;
        return false;
    }
    // The call comes before && below, so one failure does not keep the remaining tiles from being
    // built.
    bool built = true;
    for (Tile& tile : m_tiles)
        built = tile.texture.generateMipmap() && built;
    return built;
}

FloatRect TiledTexture::getLocalBounds() const
{
    return FloatRect(0.f, 0.f, static_cast<float>(m_size.x), static_cast<float>(m_size.y));
}

FloatRect TiledTexture::getGlobalBounds() const
{
    return getTransform().transformRect(getLocalBounds());
}

void TiledTexture::draw(RenderTarget& target, RenderStates states) const
{
    states.transform *= getTransform();
    for (const Tile& tile : m_tiles)
    {
        const IntRect& d = tile.drawn;
        const float left = static_cast<float>(d.left), top = static_cast<float>(d.top);
        const float right = left + static_cast<float>(d.width), bottom = top + static_cast<float>(d.height);
        // Skips the margin held before the drawn part: 80 - 72 = 8 in the example above, and 0 at
        // the picture's left or top edge.
        const float u = static_cast<float>(d.left - tile.origin.x), v = static_cast<float>(d.top - tile.origin.y);
        const float du = static_cast<float>(d.width), dv = static_cast<float>(d.height);
        const Vertex vertices[4] = {
            Vertex(Vector2f(left, top), Color(255, 255, 255, 255), Vector2f(u, v)),
            Vertex(Vector2f(left, bottom), Color(255, 255, 255, 255), Vector2f(u, v + dv)),
            Vertex(Vector2f(right, top), Color(255, 255, 255, 255), Vector2f(u + du, v)),
            Vertex(Vector2f(right, bottom), Color(255, 255, 255, 255), Vector2f(u + du, v + dv)),
        };
        // Overrides a texture set by the caller; the other states apply to every tile alike.
        states.texture = &tile.texture;
        target.draw(vertices, 4, TriangleStrip, states);
    }
}
} // namespace qv
