#pragma once

#include <qova/Config.hpp>

#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/graphics/Transformable.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
class Image;

/// A picture of any size that fits memory, held as textures of at most the
/// driver's limit (Texture::getMaximumSize(), or a smaller cap), and drawn as
/// one: position, rotate and scale it as a sprite, then target.draw(tiled).
/// Each tile holds a margin of its neighbours' texels around the part it
/// draws, so that smooth filtering and mipmaps sample across tile borders as
/// one texture would: no seam shows at any scale down to 1/16 (below, the
/// smallest levels of neighbouring tiles are averaged apart).
class QOVA_GRAPHICS_API TiledTexture : public Drawable, public Transformable
{
public:
    /// The texels of its neighbours a tile holds beyond each side it draws.
    static constexpr std::uint32_t Margin = 16;

    /// Decodes the file (as Image::loadFromFile) and loads it. On failure a
    /// line on err(), false, and the tiles held before stay.
    bool loadFromFile(const std::string& path);
    /// Decodes the bytes of a file in memory and loads them.
    bool loadFromMemory(const void* data, std::size_t size);
    /// Copies the image into tiles. An empty image is refused.
    bool loadFromImage(const Image& image);

    /// The picture's width and height in pixels.
    Vector2u getSize() const { return m_size; }
    /// The number of tiles; 0 before a load.
    std::size_t getTileCount() const { return m_tiles.size(); }

    /// Linear filtering for every tile (false by default: nearest).
    void setSmooth(bool smooth);
    bool isSmooth() const { return m_smooth; }
    /// Builds mipmap levels in every tile; false (with the texture's line)
    /// before a load. A later load drops them.
    bool generateMipmap();

    /// The largest side of a tile's texture, for the loads that follow: 0
    /// (the default) for the driver's limit; a smaller one (at least 64) makes
    /// many tiles of a small picture, as tests want.
    void setMaxTileSize(std::uint32_t size) { m_maxTileSize = size; }
    std::uint32_t getMaxTileSize() const { return m_maxTileSize; }

    /// (0, 0, width, height).
    FloatRect getLocalBounds() const;
    /// The local bounds under the transform.
    FloatRect getGlobalBounds() const;

private:
    void draw(RenderTarget& target, RenderStates states) const override;

    // One texture and the part of the picture it draws.
    struct Tile
    {
        Texture texture;
        IntRect drawn;   // in the picture's pixels
        Vector2i origin; // the texture's first texel in the picture
    };

    std::vector<Tile> m_tiles;
    Vector2u m_size;
    bool m_smooth = false;
    std::uint32_t m_maxTileSize = 0;
};
} // namespace qv
