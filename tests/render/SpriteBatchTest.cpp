// Sprite batches on the real driver: the picture equals the same sprites
// drawn one by one, and each run of one texture is one OpenGL draw.
#include "RenderTestSupport.hpp"

#include "graphics/GlHeaders.hpp"

#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

using Names = std::vector<std::string>;

class SpriteBatchTest : public RenderWindowTest
{
protected:
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        fillTexture(m_first, 8, 4);
        fillTexture(m_second, 5, 7);
        // Overlapping, turned, scaled and see-through, the two textures
        // interleaved: the order of blending shows.
        const struct
        {
            const Texture* texture;
            float x, y, rotation, scale;
            std::uint8_t alpha;
        } layout[] = {
            {&m_first, 10.f, 8.f, 0.f, 3.f, 255},   {&m_first, 20.f, 12.f, 30.f, 2.5f, 160},
            {&m_second, 25.f, 5.f, 75.f, 3.f, 120}, {&m_first, 35.f, 20.f, 200.f, 2.f, 200},
            {&m_second, 40.f, 25.f, 10.f, 4.f, 90}, {&m_second, 15.f, 30.f, 300.f, 2.f, 255},
        };
        for (const auto& l : layout)
        {
            Sprite sprite(*l.texture);
            sprite.setOrigin(Vector2f(2.f, 2.f));
            sprite.setPosition(l.x, l.y);
            sprite.setRotation(l.rotation);
            sprite.setScale(l.scale, l.scale);
            sprite.setColor(Color(255, 255, 255, l.alpha));
            m_sprites.push_back(sprite);
        }
    }

    SpriteBatch filledBatch() const
    {
        SpriteBatch batch;
        for (const Sprite& sprite : m_sprites)
            batch.add(sprite);
        return batch;
    }

    Texture m_first;
    Texture m_second;
    std::vector<Sprite> m_sprites;
};

TEST_F(SpriteBatchTest, PictureEqualsTheSpritesDrawnOneByOne)
{
    const struct
    {
        const char* name;
        RenderStates states;
    } cases[] = {
        {"default states", RenderStates::Default},
        {"caller's transform and blend mode",
         RenderStates(BlendAdd, Transform().translate(3.f, -2.f).rotate(5.f), nullptr, nullptr)},
    };
    const SpriteBatch batch = filledBatch();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_window->clear(Color(30, 40, 50, 255));
        for (const Sprite& sprite : m_sprites)
            m_window->draw(sprite, c.states);
        const Image oneByOne = m_window->capture();

        m_window->clear(Color(30, 40, 50, 255));
        m_window->draw(batch, c.states);
        EXPECT_TRUE(pictureMatches(m_window->capture(),
                                   [&](unsigned int x, unsigned int y) { return pixelAt(oneByOne, x, y); }));
    }
}

TEST_F(SpriteBatchTest, EachRunOfOneTextureIsOneDraw)
{
    const SpriteBatch batch = filledBatch();
    EXPECT_EQ(batch.getSpriteCount(), m_sprites.size());
    m_window->draw(batch);
    glSpy().reset();
    m_window->draw(batch);

    // first, first | second | first | second, second
    ASSERT_EQ(glSpy().count("glDrawElements"), 4);
    for (const GlDraw& draw : glSpy().draws)
        EXPECT_EQ(draw.mode, static_cast<unsigned int>(GL_TRIANGLES));
    EXPECT_EQ(glSpy().draws[0].vertices.size(), 12u);
    EXPECT_EQ(glSpy().draws[1].vertices.size(), 6u);
    EXPECT_EQ(glSpy().draws[3].vertices.size(), 12u);
    EXPECT_EQ(glSpy().count("glBindTexture"), 4);
}

TEST_F(SpriteBatchTest, OneTextureCostsOneDrawAndTheRebindAfterAClear)
{
    SpriteBatch batch;
    Sprite sprite(m_first);
    for (int i = 0; i < 500; ++i)
    {
        sprite.setPosition(static_cast<float>(i % 60), static_cast<float>(i % 40));
        batch.add(sprite);
    }
    m_window->draw(batch);
    glSpy().reset();
    m_window->draw(batch);
    EXPECT_EQ(glSpy().names(), Names{"glDrawElements"});
    ASSERT_EQ(glSpy().draws.size(), 1u);
    EXPECT_EQ(glSpy().draws[0].vertices.size(), 3000u);

    m_window->clear();
    glSpy().reset();
    m_window->draw(batch);
    EXPECT_EQ(glSpy().names(), (Names{"glBindTexture", "glDrawElements"}))
        << "no texture matrix: the clear left the identity";

    // A sprite in between binds the texture in texels, through the texture
    // matrix, and points at the vertex cache: the batch sets the identity
    // back, binds again and points at its own array.
    m_window->draw(sprite);
    glSpy().reset();
    m_window->draw(batch);
    EXPECT_EQ(glSpy().names(), (Names{"glMatrixMode", "glLoadIdentity", "glMatrixMode", "glBindTexture",
                                      "glVertexPointer", "glColorPointer", "glTexCoordPointer", "glDrawElements"}));

    // And the sprite after it binds in texels again.
    glSpy().reset();
    m_window->draw(sprite);
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBindTexture", {}}, {"glLoadMatrixf", {}}, {"glDrawArrays", {}}}));
}

// Each sprite is four vertices, drawn as the two triangles of its strip
// through 16-bit indices, so a batch larger than they reach goes in chunks.
TEST_F(SpriteBatchTest, ALargeBatchIsDrawnInChunksThatEachStartAtTheirOwnSprite)
{
    SpriteBatch batch;
    Sprite sprite(m_first);
    const int count = 16384 + 2;
    for (int i = 0; i < count; ++i)
    {
        sprite.setPosition(static_cast<float>(i % 50), static_cast<float>(i % 30));
        batch.add(sprite);
    }
    m_window->draw(batch);
    ASSERT_EQ(glSpy().count("glDrawElements"), 2);
    ASSERT_EQ(glSpy().draws.size(), 2u);
    EXPECT_EQ(glSpy().draws[0].vertices.size(), 16384u * 6);
    ASSERT_EQ(glSpy().draws[1].vertices.size(), 12u);
    // The second chunk's first triangle is sprite 16384's top-left, bottom-left, top-right.
    const Vector2f topLeft(static_cast<float>(16384 % 50), static_cast<float>(16384 % 30));
    EXPECT_EQ(glSpy().draws[1].vertices[0].position, topLeft);
    EXPECT_EQ(glSpy().draws[1].vertices[1].position, topLeft + Vector2f(0.f, 4.f));
    EXPECT_EQ(glSpy().draws[1].vertices[2].position, topLeft + Vector2f(8.f, 0.f));
    EXPECT_EQ(glSpy().draws[1].vertices[5].position, topLeft + Vector2f(8.f, 4.f));
}

TEST_F(SpriteBatchTest, ClearForgetsAndSpritesWithoutTextureAreSkipped)
{
    SpriteBatch batch = filledBatch();
    batch.add(Sprite());
    EXPECT_EQ(batch.getSpriteCount(), m_sprites.size());

    batch.clear();
    EXPECT_EQ(batch.getSpriteCount(), 0u);
    m_window->draw(batch);
    EXPECT_EQ(glSpy().count("glDrawElements"), 0);

    batch.add(m_sprites[0]);
    m_window->draw(batch);
    EXPECT_EQ(glSpy().count("glDrawElements"), 1);
}

// The batch holds a sprite as it was when added.
TEST_F(SpriteBatchTest, AddTakesTheSpriteAsItIsThen)
{
    SpriteBatch batch;
    Sprite sprite(m_first);
    sprite.setPosition(10.f, 20.f);
    batch.add(sprite);
    sprite.setPosition(30.f, 5.f);
    m_window->draw(batch);
    ASSERT_EQ(glSpy().draws.size(), 1u);
    EXPECT_EQ(glSpy().draws[0].vertices[0].position, Vector2f(10.f, 20.f));
    EXPECT_EQ(glSpy().draws[0].vertices[5].position, Vector2f(18.f, 24.f));
}
} // namespace
