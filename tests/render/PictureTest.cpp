// What a render window shows, read back from its real OpenGL context.
#include "RenderTestSupport.hpp"

#include <qova/graphics/Sprite.hpp>

#include "support/ErrCapture.hpp"

#include <windows.h>

#include <cfenv>
#include <cmath>

namespace
{
using namespace qv;
using namespace qv::test;
using qv::test::ErrCapture;

const Color black(0, 0, 0, 255);

class PictureTest : public RenderWindowTest
{
protected:
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        fillTexture(m_texture, TextureWidth, TextureHeight);
        m_window->clear(black);
    }

    static constexpr unsigned int TextureWidth = 8;
    static constexpr unsigned int TextureHeight = 4;

    Texture m_texture;
};

// The texel of an 8 x 4 texture under a local point, or black outside it.
Color texelAt(float localX, float localY)
{
    if (localX < 0.f || localY < 0.f || localX >= 8.f || localY >= 4.f)
        return black;
    return texel(static_cast<unsigned int>(localX), static_cast<unsigned int>(localY));
}

TEST_F(PictureTest, UnrotatedSpriteLandsAtItsPositionWithItsTexels)
{
    Sprite sprite(m_texture);
    sprite.setPosition(20.f, 10.f);
    m_window->draw(sprite);

    EXPECT_TRUE(pictureMatches(m_window->capture(), [](unsigned int x, unsigned int y) {
        return texelAt(x + 0.5f - 20.f, y + 0.5f - 10.f);
    }));
}

// Turned clockwise about its centre, a local offset (dx, dy) from the origin
// lands at (-dy, dx) from the position.
TEST_F(PictureTest, SpriteRotatedAboutItsCentreLandsWhereTheTransformSays)
{
    Sprite sprite(m_texture);
    sprite.setOrigin(4.f, 2.f);
    sprite.setPosition(30.f, 20.f);
    sprite.setRotation(90.f);
    m_window->draw(sprite);

    EXPECT_TRUE(pictureMatches(m_window->capture(), [](unsigned int x, unsigned int y) {
        const float dx = (y + 0.5f) - 20.f;
        const float dy = -((x + 0.5f) - 30.f);
        return texelAt(4.f + dx, 2.f + dy);
    }));
}

TEST_F(PictureTest, MirroredTextureRectangleShowsTheTexelsMirrored)
{
    const struct
    {
        const char* name;
        IntRect rectangle;
        bool mirroredX;
        bool mirroredY;
    } cases[] = {
        {"columns", IntRect(8, 0, -8, 4), true, false},
        {"rows", IntRect(0, 4, 8, -4), false, true},
        {"both", IntRect(8, 4, -8, -4), true, true},
    };
    for (const auto& c : cases)
    {
        m_window->clear(black);
        Sprite sprite(m_texture);
        sprite.setTextureRect(c.rectangle);
        sprite.setPosition(5.f, 7.f);
        m_window->draw(sprite);

        EXPECT_TRUE(pictureMatches(m_window->capture(), [&](unsigned int x, unsigned int y) {
            float localX = x + 0.5f - 5.f;
            float localY = y + 0.5f - 7.f;
            if (localX < 0.f || localY < 0.f || localX >= 8.f || localY >= 4.f)
                return black;
            return texelAt(c.mirroredX ? 8.f - localX : localX, c.mirroredY ? 4.f - localY : localY);
        })) << c.name;
    }
}

// The viewport is the top-right quarter of the window: a quad over the whole
// world fills that quarter and nothing else, and the world's top-left
// corner lands at the quarter's.
TEST_F(PictureTest, ViewWithAViewportDrawsOnlyIntoThatPart)
{
    View view = m_window->getDefaultView();
    view.setViewport(FloatRect(0.5f, 0.f, 0.5f, 0.5f));
    m_window->setView(view);

    const Color white(255, 255, 255, 255);
    const Color red(255, 0, 0, 255);
    const auto world = quad(FloatRect(0.f, 0.f, Width, Height), white);
    const auto corner = quad(FloatRect(0.f, 0.f, 4.f, 4.f), red);
    m_window->draw(world.data(), 4, TriangleStrip);
    m_window->draw(corner.data(), 4, TriangleStrip);

    EXPECT_TRUE(pictureMatches(m_window->capture(), [&](unsigned int x, unsigned int y) {
        if (x < Width / 2 || y >= Height / 2)
            return black;
        return x < Width / 2 + 2 && y < 2 ? red : white;
    }));
}

// A smooth texture scaled up shows its own colours up to its edges, also
// when the driver rounds its storage up to powers of two (registered again
// with GL_ARB_texture_non_power_of_two hidden).
TEST_F(PictureTest, SmoothTextureScaledUpKeepsItsEdges)
{
    const struct
    {
        const char* name;
        unsigned int width;
        unsigned int height;
        float scale;
    } cases[] = {
        {"3 x 3 twelve times", 3, 3, 12.f},
        {"5 x 2 seven times", 5, 2, 7.f},
    };
    const Color white(255, 255, 255, 255);
    for (const auto& c : cases)
    {
        Texture texture;
        Image image;
        image.create(c.width, c.height, white);
        ASSERT_TRUE(texture.loadFromImage(image));
        texture.setSmooth(true);

        m_window->clear(black);
        Sprite sprite(texture);
        sprite.setPosition(4.f, 4.f);
        sprite.setScale(c.scale, c.scale);
        m_window->draw(sprite);

        const float right = 4.f + c.width * c.scale;
        const float bottom = 4.f + c.height * c.scale;
        EXPECT_TRUE(pictureMatches(m_window->capture(), [&](unsigned int x, unsigned int y) {
            const bool inside = x >= 4 && y >= 4 && x + 0.5f < right && y + 0.5f < bottom;
            return inside ? white : black;
        })) << c.name;
    }
}

TEST_F(PictureTest, ClearFillsTheWindowAndCaptureReadsRowsTopToBottom)
{
    const Color blue(10, 20, 230, 255);
    m_window->clear(blue);
    const auto topRow = quad(FloatRect(0.f, 0.f, Width, 1.f), Color(255, 255, 0, 255));
    m_window->draw(topRow.data(), 4, TriangleStrip);

    const Image picture = m_window->capture();
    ASSERT_EQ(picture.getSize(), Vector2u(Width, Height));
    EXPECT_TRUE(
        pictureMatches(picture, [&](unsigned int, unsigned int y) { return y == 0 ? Color(255, 255, 0, 255) : blue; }));
}
// A render window over a collapsed pane draws nothing and writes nothing;
// made again once the pane has a size, it draws as any other.
TEST(EmptyPaneTest, DrawsNothingUntilThePaneHasASize)
{
    HostWindow host;
    const WindowHandle pane = host.addPane(0, 0, 0, 0);
    Texture texture;
    fillTexture(texture, 8, 4);
    Sprite sprite(texture);
    sprite.setPosition(2.f, 3.f);

    ErrCapture capture;
    RenderWindow window(pane);
    ASSERT_EQ(window.getSize(), Vector2u(0, 0));
    std::feclearexcept(FE_ALL_EXCEPT);
    for (int frame = 0; frame < 3; ++frame)
    {
        window.clear(black);
        window.draw(sprite);
        EXPECT_EQ(window.capture().getSize(), Vector2u(0, 0));
        window.display();
    }
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO), 0) << "a division by zero";
    EXPECT_EQ(capture.text(), "");

    SetWindowPos(static_cast<HWND>(pane), nullptr, 0, 0, 20, 10, SWP_NOZORDER | SWP_NOACTIVATE);
    // NOTE: Wine sizes the pane's drawing surface again as the pane's
    // messages are handled, as the application's loop does.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    window.create(pane);
    ASSERT_EQ(window.getSize(), Vector2u(20, 10));
    window.clear(black);
    window.draw(sprite);
    EXPECT_TRUE(pictureMatches(window.capture(),
                               [](unsigned int x, unsigned int y) { return texelAt(x + 0.5f - 2.f, y + 0.5f - 3.f); }));
    EXPECT_EQ(capture.text(), "");
}
} // namespace
