// A render texture's mipmap levels: built on request and again at each
// display(), so that its texture drawn small shows the average of what was
// drawn last, not a few texels of it nor an earlier frame.
#include "RenderTestSupport.hpp"

#include "support/ErrCapture.hpp"

#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/Sprite.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

constexpr unsigned int Size = 64;

// One-texel black and white squares: any level but the first is mid grey.
void fillCheckerboard(Texture& texture)
{
    std::vector<std::uint8_t> texels;
    for (unsigned int y = 0; y < Size; ++y)
        for (unsigned int x = 0; x < Size; ++x)
        {
            const std::uint8_t value = (x + y) % 2 ? 255 : 0;
            texels.insert(texels.end(), {value, value, value, 255});
        }
    ASSERT_TRUE(texture.create(Size, Size));
    texture.update(texels.data(), Size, Size, 0, 0);
}

class RenderTextureMipmap : public RenderWindowTest
{
protected:
    // The render texture's texture at a quarter of its size, pixels (0, 0) to (15, 15).
    Image drawnSmall(const RenderTexture& target)
    {
        m_window->clear(Color(0, 0, 255, 255));
        Sprite sprite(target.getTexture());
        sprite.setScale(0.25f, 0.25f);
        // Each pixel's centre on a texel's centre: without levels, linear
        // filtering gives that texel alone.
        sprite.setPosition(0.375f, 0.375f);
        m_window->draw(sprite);
        return m_window->capture();
    }

    ::testing::AssertionResult quarterIs(const Image& picture, const Color& color, int tolerance)
    {
        for (unsigned int y = 0; y < Size / 4; ++y)
            for (unsigned int x = 0; x < Size / 4; ++x)
                if (colorDistance(pixelAt(picture, x, y), color) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << describe(pixelAt(picture, x, y))
                           << ", expected " << describe(color);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(RenderTextureMipmap, LevelsFollowEachDisplay)
{
    Texture checkerboard;
    fillCheckerboard(checkerboard);
    RenderTexture target;
    ASSERT_TRUE(target.create(Size, Size));
    target.setSmooth(true);
    target.draw(Sprite(checkerboard));
    target.display();
    ASSERT_TRUE(target.generateMipmap());
    EXPECT_TRUE(quarterIs(drawnSmall(target), Color(128, 128, 128, 255), 3)) << "the checkerboard's average";

    // A new frame: the levels are those of the red one.
    target.clear(Color(255, 0, 0, 255));
    target.display();
    EXPECT_TRUE(quarterIs(drawnSmall(target), Color(255, 0, 0, 255), 0)) << "the frame drawn last";

    // A new create starts without levels: the checkerboard drawn small is
    // then a few texels, not grey.
    ASSERT_TRUE(target.create(Size, Size));
    target.draw(Sprite(checkerboard));
    target.display();
    EXPECT_FALSE(quarterIs(drawnSmall(target), Color(128, 128, 128, 255), 3));
}

TEST_F(RenderTextureMipmap, RefusedBeforeCreate)
{
    ErrCapture errors;
    RenderTexture target;
    EXPECT_FALSE(target.generateMipmap());
    EXPECT_EQ(errors.lines(), std::vector<std::string>{"Failed to generate mipmaps: the texture has not been created"});
}
} // namespace
