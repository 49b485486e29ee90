// Tiled textures on the real driver: a 256 x 192 picture of noisy texels in
// tiles of at most 64 texels (48 tiles of 32 x 32 drawn texels), drawn at
// 1:1, 3x and 0.37x, nearest, smooth and mipmapped, against a CPU reference
// computed here from the texels, and against the same picture in one
// texture. Noise makes any seam show: a tile that clamped at its own edge
// would differ by tens of levels in the columns and rows at tile borders,
// which are compared on their own.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/TiledTexture.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
using namespace qv;
using namespace qv::test;

constexpr unsigned int PictureWidth = 256;
constexpr unsigned int PictureHeight = 192;
constexpr unsigned int Drawn = 32; // the drawn part of a tile of at most 64 texels

// Texels of high frequency, opaque.
Image noisyPicture()
{
    std::vector<std::uint8_t> texels;
    std::uint32_t state = 987654321;
    for (unsigned int i = 0; i < PictureWidth * PictureHeight * 4; ++i)
    {
        state = state * 1103515245u + 12345u;
        texels.push_back(i % 4 == 3 ? 255 : static_cast<std::uint8_t>(state >> 24));
    }
    Image image;
    image.create(PictureWidth, PictureHeight, texels.data());
    return image;
}

// A picture's levels as floats: level 0 the texels, each next the average
// of 2 x 2 texels of the one before, rounded to 8 bits as drivers keep them.
struct Levels
{
    std::vector<std::vector<float>> texels;
    std::vector<unsigned int> widths, heights;

    explicit Levels(const Image& image)
    {
        const std::uint8_t* p = image.getPixels();
        texels.emplace_back(p, p + PictureWidth * PictureHeight * 4);
        widths.push_back(PictureWidth);
        heights.push_back(PictureHeight);
        while (widths.back() > 1 && heights.back() > 1 && widths.size() < 4)
        {
            const unsigned int w = widths.back() / 2, h = heights.back() / 2, pw = widths.back();
            const std::vector<float>& up = texels.back();
            std::vector<float> level(w * h * 4);
            for (unsigned int y = 0; y < h; ++y)
                for (unsigned int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                        level[4 * (y * w + x) + c] =
                            std::round((up[4 * (2 * y * pw + 2 * x) + c] + up[4 * (2 * y * pw + 2 * x + 1) + c] +
                                        up[4 * ((2 * y + 1) * pw + 2 * x) + c] +
                                        up[4 * ((2 * y + 1) * pw + 2 * x + 1) + c]) /
                                       4.f);
            texels.push_back(level);
            widths.push_back(w);
            heights.push_back(h);
        }
    }

    // Level k sampled at (u, v) in level-0 texels: nearest, or bilinear with
    // the edges clamped.
    float sample(unsigned int k, double u, double v, int c, bool linear) const
    {
        const double scale = std::ldexp(1.0, -static_cast<int>(k));
        const int w = static_cast<int>(widths[k]), h = static_cast<int>(heights[k]);
        auto at = [&](int x, int y) {
            x = std::min(std::max(x, 0), w - 1);
            y = std::min(std::max(y, 0), h - 1);
            return texels[k][4 * (y * w + x) + c];
        };
        const double x = u * scale - 0.5, y = v * scale - 0.5;
        if (!linear)
            return at(static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)));
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        return static_cast<float>((at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                                  (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy);
    }
};

enum class Filter
{
    Nearest,
    Smooth,
    Mipmapped
};

struct Errors
{
    int anywhere = 0;
    int atBorders = 0; // pixels whose texels lie within a texel of a tile border
    unsigned int borderPixels = 0;
};

class TiledTextureTest : public RenderWindowTest
{
protected:
    // What drawable shows drawn at scale into a render texture of its size.
    Image drawn(const Drawable& drawable, float scale)
    {
        RenderTexture target;
        const unsigned int w = static_cast<unsigned int>(std::floor(PictureWidth * scale));
        const unsigned int h = static_cast<unsigned int>(std::floor(PictureHeight * scale));
        EXPECT_TRUE(target.create(w, h));
        target.clear(Color(0, 0, 0, 255));
        target.draw(drawable);
        target.display();
        return target.getTexture().copyToImage();
    }

    // The reference colour of pixel (x, y) of the picture drawn at scale.
    float reference(Filter filter, float scale, unsigned int x, unsigned int y, int c) const
    {
        const double u = (x + 0.5) / scale, v = (y + 0.5) / scale;
        if (filter != Filter::Mipmapped || scale >= 1.f)
            return m_levels.sample(0, u, v, c, filter != Filter::Nearest);
        const double lambda = std::log2(1.0 / scale);
        const unsigned int low = static_cast<unsigned int>(std::floor(lambda));
        const double t = lambda - low;
        return static_cast<float>(m_levels.sample(low, u, v, c, true) * (1 - t) +
                                  m_levels.sample(low + 1, u, v, c, true) * t);
    }

    static bool nearBorder(double texel)
    {
        const double offset = std::fmod(texel, Drawn);
        return texel > 1 && texel < PictureWidth - 1 && (offset < 1.5 || offset > Drawn - 1.5);
    }

    Errors compare(const Image& picture, Filter filter, float scale) const
    {
        Errors errors;
        for (unsigned int y = 0; y < picture.getSize().y; ++y)
            for (unsigned int x = 0; x < picture.getSize().x; ++x)
            {
                const Color shown = pixelAt(picture, x, y);
                const std::uint8_t channels[3] = {shown.r, shown.g, shown.b};
                int error = 0;
                for (int c = 0; c < 3; ++c)
                    error = std::max(error, static_cast<int>(std::lround(
                                                std::fabs(channels[c] - reference(filter, scale, x, y, c)))));
                errors.anywhere = std::max(errors.anywhere, error);
                if (nearBorder((x + 0.5) / scale) || nearBorder((y + 0.5) / scale))
                {
                    errors.atBorders = std::max(errors.atBorders, error);
                    ++errors.borderPixels;
                }
            }
        return errors;
    }

    const Image m_picture = noisyPicture();
    const Levels m_levels{m_picture};
};

TEST_F(TiledTextureTest, ShowsThePictureAsOneTextureWouldAtEveryScale)
{
    TiledTexture tiled;
    tiled.setMaxTileSize(64);
    ErrCapture capture;
    ASSERT_TRUE(tiled.loadFromImage(m_picture));
    EXPECT_EQ(tiled.getTileCount(), (PictureWidth / Drawn) * (PictureHeight / Drawn));
    EXPECT_EQ(tiled.getSize(), Vector2u(PictureWidth, PictureHeight));
    Texture whole;
    ASSERT_TRUE(whole.loadFromImage(m_picture));

    const struct
    {
        const char* name;
        Filter filter;
        float scale;
        int tolerance; // from the CPU reference
    } cases[] = {
        {"nearest 1:1", Filter::Nearest, 1.f, 0},    {"smooth 1:1", Filter::Smooth, 1.f, 1},
        {"smooth 3x", Filter::Smooth, 3.f, 3},       {"smooth 0.37x", Filter::Smooth, 0.37f, 3},
        {"mipmapped 0.37x", Filter::Mipmapped, 0.37f, 6}, {"mipmapped 3x", Filter::Mipmapped, 3.f, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        tiled.setSmooth(c.filter != Filter::Nearest);
        whole.setSmooth(c.filter != Filter::Nearest);
        if (c.filter == Filter::Mipmapped)
        {
            ASSERT_TRUE(tiled.generateMipmap());
            ASSERT_TRUE(whole.generateMipmap());
        }
        tiled.setScale(c.scale, c.scale);
        Sprite sprite(whole);
        sprite.setScale(c.scale, c.scale);
        const Image shown = drawn(tiled, c.scale);
        const Image single = drawn(sprite, c.scale);
        const Errors tiledErrors = compare(shown, c.filter, c.scale);
        const Errors singleErrors = compare(single, c.filter, c.scale);
        int fromSingle = 0;
        for (unsigned int y = 0; y < shown.getSize().y; ++y)
            for (unsigned int x = 0; x < shown.getSize().x; ++x)
                fromSingle = std::max(fromSingle, colorDistance(pixelAt(shown, x, y), pixelAt(single, x, y)));
        std::printf("[tiles] %-16s largest error from the CPU reference %d (%d in the %u pixels at tile borders); "
                    "one texture %d; tiles from one texture %d\n",
                    c.name, tiledErrors.anywhere, tiledErrors.atBorders, tiledErrors.borderPixels,
                    singleErrors.anywhere, fromSingle);
        EXPECT_GT(tiledErrors.borderPixels, 0u);
        EXPECT_LE(tiledErrors.anywhere, c.tolerance);
        EXPECT_LE(tiledErrors.atBorders, c.tolerance);
        EXPECT_LE(fromSingle, 1) << "the tiles show what one texture shows";
    }
    EXPECT_EQ(capture.text(), "");
}

// Turned and moved as a sprite; an empty image is refused and the tiles
// held stay.
TEST_F(TiledTextureTest, MovesAsASpriteAndKeepsItsTilesOnAFailedLoad)
{
    TiledTexture tiled;
    tiled.setMaxTileSize(64);
    ASSERT_TRUE(tiled.loadFromImage(m_picture));
    tiled.setPosition(10.f, 20.f);
    EXPECT_EQ(tiled.getGlobalBounds(), FloatRect(10.f, 20.f, float(PictureWidth), float(PictureHeight)));

    RenderTexture target;
    ASSERT_TRUE(target.create(PictureWidth + 10, PictureHeight + 20));
    target.clear(Color(0, 0, 0, 255));
    target.draw(tiled);
    target.display();
    const Image shown = target.getTexture().copyToImage();
    for (unsigned int y : {0u, 31u, 32u, 100u, PictureHeight - 1u})
        for (unsigned int x : {0u, 31u, 32u, 200u, PictureWidth - 1u})
            EXPECT_EQ(pixelAt(shown, x + 10, y + 20), pixelAt(m_picture, x, y)) << x << ", " << y;
    EXPECT_EQ(pixelAt(shown, 5, 5), Color(0, 0, 0, 255));

    ErrCapture capture;
    EXPECT_FALSE(tiled.loadFromImage(Image()));
    EXPECT_EQ(tiled.getTileCount(), 48u);
    TiledTexture never;
    EXPECT_FALSE(never.generateMipmap());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Failed to load tiled texture: the image is empty",
                                                         "Failed to generate mipmaps: the tiled texture has not "
                                                         "been loaded"}));
}
} // namespace
