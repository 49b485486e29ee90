// A sprite drawn as a sprite takes a shorter path than the same sprite drawn
// as a Drawable; both must send OpenGL the same calls and vertices.
#include "RenderTestSupport.hpp"

#include <qova/graphics/Sprite.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

struct Recorded
{
    std::vector<std::string> names;
    std::vector<std::array<float, 16>> matrices;
    std::vector<GlDraw> draws;
};

class SpritePathTest : public RenderWindowTest
{
protected:
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        fillTexture(m_texture, 8, 4);
        m_sprite.setTexture(m_texture, true);
        m_sprite.setOrigin(Vector2f(4.f, 2.f));
        m_sprite.setPosition(20.f, 15.f);
        m_sprite.setRotation(30.f);
    }

    // Two draws after a clear, so the first binds and the second does not,
    // from the default blend mode.
    template <typename Draw>
    Recorded record(Draw draw)
    {
        m_window->draw(m_sprite);
        m_window->clear();
        glSpy().reset();
        draw();
        draw();
        return Recorded{glSpy().names(), glSpy().matrices, glSpy().draws};
    }

    Texture m_texture;
    Sprite m_sprite;
};

TEST_F(SpritePathTest, SpriteDrawsLikeTheDrawablePath)
{
    Transform moved(1.f, 0.f, 5.f, 0.f, 2.f, -3.f, 0.f, 0.f, 1.f);
    const struct
    {
        const char* name;
        RenderStates states;
    } cases[] = {
        {"default states", RenderStates::Default},
        {"identity built by the caller", RenderStates()},
        {"caller's transform", RenderStates(BlendAlpha, moved, nullptr, nullptr)},
        {"caller's blend mode", RenderStates(BlendAdd, Transform::Identity, nullptr, nullptr)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Recorded drawable = record([&] { m_window->draw(static_cast<const Drawable&>(m_sprite), c.states); });
        const Recorded sprite = record([&] { m_window->draw(m_sprite, c.states); });
        EXPECT_EQ(sprite.names, drawable.names);
        EXPECT_EQ(sprite.matrices, drawable.matrices);
        ASSERT_EQ(sprite.draws.size(), drawable.draws.size());
        for (std::size_t d = 0; d < sprite.draws.size(); ++d)
            for (std::size_t i = 0; i < 4; ++i)
            {
                EXPECT_EQ(sprite.draws[d].vertices[i].position, drawable.draws[d].vertices[i].position) << i;
                EXPECT_EQ(sprite.draws[d].vertices[i].texCoords, drawable.draws[d].vertices[i].texCoords) << i;
            }
    }
}

// A class derived from Sprite that draws itself otherwise keeps doing so.
class OutlinedSprite : public Sprite
{
public:
    using Sprite::Sprite;
    mutable int draws = 0;

private:
    void draw(RenderTarget& target, RenderStates states) const override
    {
        ++draws;
        const auto outline = quad(FloatRect(0.f, 0.f, 3.f, 3.f), Color(255, 0, 0, 255));
        target.draw(outline.data(), 4, TriangleStrip, states);
    }
};

TEST_F(SpritePathTest, DerivedSpriteKeepsItsOwnDraw)
{
    OutlinedSprite outlined(m_texture);
    m_window->clear();
    m_window->draw(outlined);
    EXPECT_EQ(outlined.draws, 1);
    EXPECT_TRUE(sameColor(pixelAt(m_window->capture(), 1, 1), Color(255, 0, 0, 255)));
}
} // namespace
