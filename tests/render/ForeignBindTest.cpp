// A texture bound outside the render target between two of its draws: the
// target notices and binds its own again, at no cost when nothing happened.
#include "RenderTestSupport.hpp"

#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

void fill(Texture& texture, const Color& color)
{
    ASSERT_TRUE(texture.create(4, 4));
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 16; ++i)
        rgba.insert(rgba.end(), {color.r, color.g, color.b, color.a});
    texture.update(rgba.data(), 4, 4, 0, 0);
}

class ForeignBindTest : public RenderWindowTest
{
protected:
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        fill(m_red, red);
        fill(m_green, Color(0, 255, 0, 255));
        m_sprite.setTexture(m_red, true);
        m_sprite.setScale(Vector2f(4.f, 4.f));
        m_window->clear(Color(0, 0, 0, 255));
    }

    Color drawnColor()
    {
        m_window->draw(m_sprite);
        return pixelAt(m_window->capture(), 8, 8);
    }

    const Color red = Color(255, 0, 0, 255);
    Texture m_red;
    Texture m_green;
    Sprite m_sprite;
};

TEST_F(ForeignBindTest, TargetBindsItsTextureAgainAfterABindItDidNotMake)
{
    const struct
    {
        const char* name;
        const Texture* foreign;
        Texture::CoordinateUnits units;
    } cases[] = {
        {"another texture", &m_green, Texture::Normalized},
        {"another texture in texels", &m_green, Texture::Pixels},
        {"no texture", nullptr, Texture::Normalized},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sameColor(drawnColor(), red));
        Texture::bind(c.foreign, c.units);
        EXPECT_TRUE(sameColor(drawnColor(), red));
    }
}

// A batch binds its texture without a texture matrix; a bind in texels made
// meanwhile leaves one, which must not scale the batch's coordinates.
TEST_F(ForeignBindTest, BatchAfterABindInTexelsShowsTheSamePicture)
{
    Texture pattern;
    fillTexture(pattern, 8, 4);
    Sprite sprite(pattern);
    sprite.setScale(Vector2f(4.f, 4.f));
    SpriteBatch batch;
    batch.add(sprite);

    m_window->draw(batch);
    const Image before = m_window->capture();
    // Drawn over itself: the opaque texels must land where they were.
    Texture::bind(&pattern, Texture::Pixels);
    m_window->draw(batch);
    EXPECT_TRUE(
        pictureMatches(m_window->capture(), [&](unsigned int x, unsigned int y) { return pixelAt(before, x, y); }));
}

TEST_F(ForeignBindTest, SteadyDrawsStillMakeOneCallEach)
{
    m_window->draw(m_sprite);
    Texture::bind(&m_green);
    glSpy().reset();
    m_window->draw(m_sprite);
    EXPECT_EQ(glSpy().count("glBindTexture"), 1);

    glSpy().reset();
    m_window->draw(m_sprite);
    m_window->draw(m_sprite);
    EXPECT_EQ(glSpy().names(), (std::vector<std::string>{"glDrawArrays", "glDrawArrays"}));
}
} // namespace
