// Sprites: the rectangle they show, the vertices they hand to the render
// target (read back through the spy at glDrawArrays) and their bounds.
#include "RenderTestSupport.hpp"

#include "graphics/GlHeaders.hpp"

#include <qova/graphics/Sprite.hpp>

#include <cstdint>

namespace
{
using namespace qv;
using namespace qv::test;

// Draws sprites into a real render window and compares what the OpenGL spy recorded, together with
// the sprite's own getters, to values worked out by hand. The fixture supplies two textures of
// different sizes; drawnAs compares the vertices that drawnVertices obtains by drawing the sprite
// once. The spy's record is shared by a whole test, so it is reset before a draw that is to be
// examined, and checks on glSpy() after a helper call see the draw which that helper made. Only
// the tint test looks at pixels.
class SpriteTest : public RenderWindowTest
{
protected:
    // The final reset drops the calls made while the textures were set up, so a test body starts
    // with an empty record; SpriteWithoutTextureDrawsNothing depends on that. m_large gets a size
    // but no texels, which is enough for tests that compare only coordinates.
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        ASSERT_TRUE(m_large.create(300, 400));
        fillTexture(m_small, 8, 4);
        glSpy().reset();
    }

    // The vertices of one draw of sprite, as the render target sent them.
    std::vector<Vertex> drawnVertices(const Sprite& sprite)
    {
        glSpy().reset();
        m_window->draw(sprite, RenderStates::Default);
        // With nothing drawn, back() would be undefined on the empty list, so an empty vector
        // stands for "no draw" and fails the size check in drawnAs.
        return glSpy().draws.empty() ? std::vector<Vertex>() : glSpy().draws.back().vertices;
    }

    ::testing::AssertionResult drawnAs(const Sprite& sprite, const std::vector<Vector2f>& positions,
                                       const std::vector<Vector2f>& texCoords)
    {
        // Sizes are compared first because the loop indexes the expected lists by vertex. Only
        // positions is measured, so callers must pass texCoords of the same length.
        const std::vector<Vertex> vertices = drawnVertices(sprite);
        if (vertices.size() != positions.size())
            return ::testing::AssertionFailure() << vertices.size() << " vertices drawn";
        for (std::size_t i = 0; i < vertices.size(); ++i)
            if (vertices[i].position != positions[i] || vertices[i].texCoords != texCoords[i])
                return ::testing::AssertionFailure()
                       << "vertex " << i << " at (" << vertices[i].position.x << ", " << vertices[i].position.y
                       << ") with texCoords (" << vertices[i].texCoords.x << ", " << vertices[i].texCoords.y << ")";
        return ::testing::AssertionSuccess();
    }

    Texture m_large;
    Texture m_small;
};

TEST_F(SpriteTest, ShowsTheWholeTextureByDefault)
{
    const Sprite sprite(m_large);
    EXPECT_EQ(sprite.getTextureRect(), IntRect(0, 0, 300, 400));
    EXPECT_EQ(sprite.getTexture(), &m_large);
    EXPECT_EQ(sprite.getLocalBounds(), FloatRect(0.f, 0.f, 300.f, 400.f));

    // Strip order: top left, bottom left, top right, bottom right. One list serves for both
    // positions and texture coordinates because the rectangle starts at (0, 0) and texture
    // coordinates count texels.
    const std::vector<Vector2f> corners = {{0.f, 0.f}, {0.f, 400.f}, {300.f, 0.f}, {300.f, 400.f}};
    EXPECT_TRUE(drawnAs(sprite, corners, corners));
    EXPECT_EQ(glSpy().draws.back().mode, static_cast<unsigned int>(GL_TRIANGLE_STRIP));
}

// A negative size still gives positions that grow from 0, while the texture coordinates run
// backwards from the rectangle's left or top. For IntRect(40, 0, -30, 40) the positions span x 0
// to 30 and the texture coordinates go from 40 down to 40 - 30 = 10.
TEST_F(SpriteTest, NegativeRectangleSizesMirrorTheTextureCoordinates)
{
    const struct
    {
        const char* name;
        IntRect rectangle;
        std::vector<Vector2f> positions;
        std::vector<Vector2f> texCoords;
    } cases[] = {
        {"columns 10 to 40, mirrored",
         IntRect(40, 0, -30, 40),
         {{0.f, 0.f}, {0.f, 40.f}, {30.f, 0.f}, {30.f, 40.f}},
         {{40.f, 0.f}, {40.f, 40.f}, {10.f, 0.f}, {10.f, 40.f}}},
        {"rows mirrored",
         IntRect(5, 50, 20, -50),
         {{0.f, 0.f}, {0.f, 50.f}, {20.f, 0.f}, {20.f, 50.f}},
         {{5.f, 50.f}, {5.f, 0.f}, {25.f, 50.f}, {25.f, 0.f}}},
        {"plain area",
         IntRect(10, 20, 30, 40),
         {{0.f, 0.f}, {0.f, 40.f}, {30.f, 0.f}, {30.f, 40.f}},
         {{10.f, 20.f}, {10.f, 60.f}, {40.f, 20.f}, {40.f, 60.f}}},
    };
    for (const auto& c : cases)
    {
        Sprite sprite(m_large);
        sprite.setTextureRect(c.rectangle);
        EXPECT_EQ(sprite.getTextureRect(), c.rectangle) << c.name;
        // positions[3] is the bottom right corner, which equals the size because the top left one
        // is (0, 0).
        EXPECT_EQ(sprite.getLocalBounds(), FloatRect(0.f, 0.f, c.positions[3].x, c.positions[3].y)) << c.name;
        EXPECT_TRUE(drawnAs(sprite, c.positions, c.texCoords)) << c.name;
    }
}

// The magnitude of the most negative size has no 32-bit value; it must still
// come out positive.
TEST_F(SpriteTest, ExtremeRectangleSizesGiveTheirMagnitude)
{
    // This is 2 to the power 31, which a float holds exactly. INT32_MAX, one less, rounds up to
    // the same float, so the largest sizes share this bound.
    const float most = 2147483648.f;
    const struct
    {
        const char* name;
        IntRect rectangle;
        FloatRect bounds;
    } cases[] = {
        {"most negative width", IntRect(0, 0, INT32_MIN, 4), FloatRect(0.f, 0.f, most, 4.f)},
        {"most negative height", IntRect(0, 0, 4, INT32_MIN), FloatRect(0.f, 0.f, 4.f, most)},
        {"largest sizes", IntRect(0, 0, INT32_MAX, INT32_MAX), FloatRect(0.f, 0.f, most, most)},
    };
    for (const auto& c : cases)
    {
        Sprite sprite(m_large);
        sprite.setTextureRect(c.rectangle);
        EXPECT_EQ(sprite.getLocalBounds(), c.bounds) << c.name;
        const float w = c.bounds.width;
        const float h = c.bounds.height;
        const float left = static_cast<float>(c.rectangle.left);
        const float top = static_cast<float>(c.rectangle.top);
        // Positions take the magnitude but texture coordinates keep the sign: for a width of
        // INT32_MIN, w is 2147483648 and right is -2147483648. Both operands are converted first,
        // so the sum is made in float.
        const float right = left + static_cast<float>(c.rectangle.width);
        const float bottom = top + static_cast<float>(c.rectangle.height);
        EXPECT_TRUE(drawnAs(sprite, {{0.f, 0.f}, {0.f, h}, {w, 0.f}, {w, h}},
                            {{left, top}, {left, bottom}, {right, top}, {right, bottom}}))
            << c.name;
    }
}

TEST_F(SpriteTest, SetTextureKeepsTheRectangleUnlessAskedToReset)
{
    Sprite sprite(m_large);
    sprite.setTextureRect(IntRect(1, 2, 3, 4));

    // The kept rectangle is not fitted to the new texture: it covers rows 2 to 6, although m_small
    // has only 4.
    sprite.setTexture(m_small);
    EXPECT_EQ(sprite.getTextureRect(), IntRect(1, 2, 3, 4));
    EXPECT_EQ(sprite.getTexture(), &m_small);

    sprite.setTexture(m_large, true);
    EXPECT_EQ(sprite.getTextureRect(), IntRect(0, 0, 300, 400));

    // A sprite with no texture and no rectangle takes the whole texture.
    Sprite empty;
    empty.setTexture(m_small);
    EXPECT_EQ(empty.getTextureRect(), IntRect(0, 0, 8, 4));
}

// RenderStates::Default: alpha blending, the sprite's own transform and its texture.
TEST_F(SpriteTest, DrawWithDefaultStatesUsesTheSpritesTransformAndTexture)
{
    // This untextured draw makes the window set its default blend mode before the spy is reset.
    // Without it the sprite's draw could be the first to set blending, and the count of zero below
    // would not hold.
    m_window->draw(quad(FloatRect(0.f, 0.f, 1.f, 1.f), Color()).data(), 4, TriangleStrip);
    Sprite sprite(m_small);
    sprite.setPosition(10.f, 20.f);
    sprite.setOrigin(Vector2f(4.f, 2.f));
    glSpy().reset();

    const std::vector<Vertex> vertices = drawnVertices(sprite);
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBindTexture", {GL_TEXTURE_2D, double(m_small.getNativeHandle())}},
                                               {"glDrawArrays", {GL_TRIANGLE_STRIP, 0, 4}}}));
    EXPECT_EQ(glSpy().count("glBlendFuncSeparateEXT") + glSpy().count("glBlendFunc"), 0);
    const auto matrices = glSpy().matrices;
    EXPECT_EQ(std::count(matrices.begin(), matrices.end(), matrixOf(sprite.getTransform().getMatrix())), 0)
        << "the transform is applied on the processor";
    ASSERT_EQ(vertices.size(), 4u);
    // The origin (4, 2) lands on the position (10, 20), so the corner (0, 0) goes to (10 - 4, 20 -
    // 2) and the corner (8, 4) to (10 + 4, 20 + 2).
    EXPECT_EQ(vertices[0].position, Vector2f(6.f, 18.f));
    EXPECT_EQ(vertices[3].position, Vector2f(14.f, 22.f));

    // The caller's transform applies after the sprite's.
    RenderStates shifted;
    shifted.transform = Transform(1.f, 0.f, 100.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f);
    glSpy().reset();
    m_window->draw(sprite, shifted);
    ASSERT_EQ(glSpy().draws.size(), 1u);
    EXPECT_EQ(glSpy().draws[0].vertices[0].position, Vector2f(106.f, 18.f));
}

TEST_F(SpriteTest, SpriteWithoutTextureDrawsNothing)
{
    m_window->draw(Sprite());
    EXPECT_TRUE(glSpy().calls().empty());
}

TEST_F(SpriteTest, BoundsFollowTheTransform)
{
    Sprite sprite(m_small);
    // Mirrored on purpose: the bounds must come out with a positive width even though the
    // rectangle's is -8.
    sprite.setTextureRect(IntRect(8, 0, -8, 4));
    EXPECT_EQ(sprite.getLocalBounds(), FloatRect(0.f, 0.f, 8.f, 4.f));

    sprite.setOrigin(4.f, 2.f);
    sprite.setPosition(30.f, 20.f);
    EXPECT_EQ(sprite.getGlobalBounds(), FloatRect(26.f, 18.f, 8.f, 4.f));

    // A quarter turn about the origin point (30, 20) swaps the extents: 2 to either side in x and
    // 4 in y, hence x 28 to 32 and y 16 to 24. The sine and cosine are rounded, so the comparison
    // allows a tolerance.
    sprite.setRotation(90.f);
    const FloatRect turned = sprite.getGlobalBounds();
    EXPECT_NEAR(turned.left, 28.f, 1e-4f);
    EXPECT_NEAR(turned.top, 16.f, 1e-4f);
    EXPECT_NEAR(turned.width, 4.f, 1e-4f);
    EXPECT_NEAR(turned.height, 8.f, 1e-4f);

    // Scaling also works about the origin point: left is 30 - 4 * 2 = 22, top is 20 - 2 * 3 = 14,
    // and the size is 8 * 2 by 4 * 3. Setting the rotation to 0 replaces the 90 degrees rather
    // than adding to them.
    sprite.setScale(2.f, 3.f);
    sprite.setRotation(0.f);
    EXPECT_EQ(sprite.getGlobalBounds(), FloatRect(22.f, 14.f, 16.f, 12.f));
}

// The colour multiplies the texels: a white texture shows the colour itself.
TEST_F(SpriteTest, ColorTintsTheTexels)
{
    Texture white;
    ASSERT_TRUE(white.create(2, 2));
    white.update(std::vector<std::uint8_t>(2 * 2 * 4, 255).data(), 2, 2, 0, 0);
    Sprite sprite(white);
    EXPECT_EQ(sprite.getColor(), Color(255, 255, 255, 255));

    const Color tint(200, 100, 50, 255);
    sprite.setColor(tint);
    EXPECT_EQ(sprite.getColor(), tint);
    m_window->clear(Color(0, 0, 0, 255));
    m_window->draw(sprite);

    // The untransformed sprite covers just the 2 x 2 pixels at the top left; the rest must keep
    // the clear colour.
    EXPECT_TRUE(pictureMatches(
        m_window->capture(),
        [&](unsigned int x, unsigned int y) { return x < 2 && y < 2 ? tint : Color(0, 0, 0, 255); }, 1));
}
} // namespace
