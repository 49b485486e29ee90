// Render textures on the real driver: what is drawn into one shows, the
// right way up, wherever its texture is drawn.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/Sprite.hpp>

#include <memory>

namespace
{
using namespace qv;
using namespace qv::test;

const Color black(0, 0, 0, 255);

class RenderTextureTest : public RenderWindowTest
{
protected:
    void drawQuad(RenderTarget& target, const FloatRect& area, const Color& color)
    {
        const auto vertices = quad(area, color);
        target.draw(vertices.data(), 4, TriangleStrip);
    }
};

TEST_F(RenderTextureTest, TextureDrawnIntoAWindowIsTheRightWayUp)
{
    RenderTexture target;
    ASSERT_TRUE(target.create(32, 24));
    EXPECT_EQ(target.getSize(), Vector2u(32, 24));
    EXPECT_EQ(target.getTexture().getSize(), Vector2u(32, 24));

    const struct
    {
        const char* corner;
        FloatRect area;
        Vector2u pixel;
        Color color;
    } corners[] = {
        {"top left", FloatRect(0.f, 0.f, 4.f, 4.f), {1, 1}, Color(255, 0, 0, 255)},
        {"top right", FloatRect(28.f, 0.f, 4.f, 4.f), {30, 1}, Color(0, 255, 0, 255)},
        {"bottom left", FloatRect(0.f, 20.f, 4.f, 4.f), {1, 22}, Color(0, 0, 255, 255)},
        {"bottom right", FloatRect(28.f, 20.f, 4.f, 4.f), {30, 22}, Color(255, 255, 255, 255)},
    };
    target.clear(black);
    for (const auto& c : corners)
        drawQuad(target, c.area, c.color);
    target.display();

    m_window->clear(Color(90, 90, 90, 255));
    Sprite sprite(target.getTexture());
    sprite.setPosition(10.f, 10.f);
    m_window->draw(sprite);
    const Image picture = m_window->capture();
    for (const auto& c : corners)
        EXPECT_TRUE(sameColor(pixelAt(picture, c.pixel.x + 10, c.pixel.y + 10), c.color)) << c.corner;
}

// Sprites drawn into the texture and the texture drawn into the window give
// the picture the same sprites give drawn straight into the window.
TEST_F(RenderTextureTest, SpritesThroughTheTextureLookAsDrawnDirectly)
{
    Texture texture;
    fillTexture(texture, 8, 4);
    std::vector<Sprite> sprites;
    for (int i = 0; i < 5; ++i)
    {
        Sprite sprite(texture);
        sprite.setOrigin(Vector2f(4.f, 2.f));
        sprite.setPosition(8.f + 11.f * i, 10.f + 6.f * i);
        sprite.setRotation(37.f * i);
        sprite.setScale(2.f, 2.f);
        sprite.setColor(Color(255, 255, 255, static_cast<std::uint8_t>(120 + 30 * i)));
        sprites.push_back(sprite);
    }

    m_window->clear(black);
    for (const Sprite& sprite : sprites)
        m_window->draw(sprite);
    const Image direct = m_window->capture();

    RenderTexture target;
    ASSERT_TRUE(target.create(Width, Height));
    target.clear(black);
    for (const Sprite& sprite : sprites)
        target.draw(sprite);
    target.display();
    m_window->clear(Color(200, 0, 0, 255));
    m_window->draw(Sprite(target.getTexture()));
    EXPECT_TRUE(pictureMatches(
        m_window->capture(), [&](unsigned int x, unsigned int y) { return pixelAt(direct, x, y); }, 1));
}

// Smooth filtering along the right and bottom edges reads the texels beyond
// them: on storage rounded up to powers of two those must repeat the edge,
// not keep the clear colour.
TEST_F(RenderTextureTest, SmoothTextureScaledUpKeepsItsEdges)
{
    const Color red(255, 0, 0, 255);
    RenderTexture target;
    ASSERT_TRUE(target.create(5, 3));
    target.setSmooth(true);
    target.clear(Color(0, 0, 255, 255));
    drawQuad(target, FloatRect(0.f, 0.f, 5.f, 3.f), red);
    target.display();

    m_window->clear(black);
    Sprite sprite(target.getTexture());
    sprite.setPosition(4.f, 4.f);
    sprite.setScale(7.f, 7.f);
    m_window->draw(sprite);
    EXPECT_TRUE(pictureMatches(
        m_window->capture(),
        [&](unsigned int x, unsigned int y) {
            const bool inside = x >= 4 && y >= 4 && x + 0.5f < 4.f + 35.f && y + 0.5f < 4.f + 21.f;
            return inside ? red : black;
        },
        1));
}

// Many at once, each in a framebuffer of its own, all in the window's context.
TEST_F(RenderTextureTest, AThousandLiveAtOnceEachKeepItsPicture)
{
    ErrCapture capture;
    std::vector<std::unique_ptr<RenderTexture>> targets;
    const auto colorOf = [](int i) {
        return Color(static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256 * 60), 90, 255);
    };
    for (int i = 0; i < 1000; ++i)
    {
        targets.push_back(std::make_unique<RenderTexture>());
        ASSERT_TRUE(targets.back()->create(4, 4)) << i;
        targets.back()->clear(colorOf(i));
        targets.back()->display();
    }
    for (int i = 0; i < 1000; i += 37)
        ASSERT_TRUE(sameColor(pixelAt(targets[i]->getTexture().copyToImage(), 3, 3), colorOf(i))) << i;
    targets.clear();
    EXPECT_EQ(capture.text(), "");
}

// A program that forgot create() hears of it once, however often it draws.
TEST_F(RenderTextureTest, UsedBeforeCreateSaysSoOnce)
{
    ErrCapture capture;
    RenderTexture target;
    for (int frame = 0; frame < 3; ++frame)
    {
        target.clear(black);
        drawQuad(target, FloatRect(0.f, 0.f, 4.f, 4.f), black);
        target.display();
    }
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Failed to use render texture: create() was not called"});
}

TEST_F(RenderTextureTest, SmoothIsTheTexturesAndBadSizesFail)
{
    RenderTexture target;
    EXPECT_EQ(target.getSize(), Vector2u(0, 0));
    target.setSmooth(true);
    EXPECT_TRUE(target.isSmooth());
    EXPECT_TRUE(target.getTexture().isSmooth());

    ErrCapture capture;
    EXPECT_FALSE(target.create(0, 8));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Failed to create texture, invalid size (0x8)"});
    // Nothing to draw into: draws and clears do nothing, and the failed
    // create's line was all there is to say.
    target.clear(black);
    drawQuad(target, FloatRect(0.f, 0.f, 4.f, 4.f), black);
    target.display();
    EXPECT_EQ(capture.lines().size(), 1u);
}
} // namespace
