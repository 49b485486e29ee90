// Vertex arrays: their container operations, their bounds, and their draws
// on the real driver, one OpenGL draw of their primitive type each.
#include "RenderTestSupport.hpp"

#include "graphics/GlHeaders.hpp"

#include <qova/graphics/VertexArray.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

// Checks vertex arrays first as plain containers, which needs no window, and then as something
// drawn. The drawing tests borrow the render window fixture, reset the spy just before the draw
// they examine and read back the recorded calls. The primitive type test also captures the
// picture, so that both the mode sent and the pixels covered are verified.
TEST(VertexArrayContainerTest, AppendResizeClearAndIndex)
{
    VertexArray array;
    EXPECT_EQ(array.getPrimitiveType(), Points);
    EXPECT_EQ(array.getVertexCount(), 0u);

    array.append(Vertex(Vector2f(1.f, 2.f), Color(1, 2, 3, 4), Vector2f(5.f, 6.f)));
    // Growing from 1 to 3 keeps the first vertex and adds two default ones at the end.
    array.resize(3);
    ASSERT_EQ(array.getVertexCount(), 3u);
    EXPECT_EQ(array[0].position, Vector2f(1.f, 2.f));
    EXPECT_EQ(array[2].color, Color(255, 255, 255, 255)) << "new vertices are default vertices";
    array[1].position = Vector2f(-4.f, 9.f);
    EXPECT_EQ(array[1].position, Vector2f(-4.f, 9.f));

    array.setPrimitiveType(Quads);
    EXPECT_EQ(array.getPrimitiveType(), Quads);
    array.clear();
    EXPECT_EQ(array.getVertexCount(), 0u);

    const VertexArray sized(Lines, 4);
    EXPECT_EQ(sized.getVertexCount(), 4u);
    EXPECT_EQ(sized.getPrimitiveType(), Lines);
}

TEST(VertexArrayContainerTest, BoundsHoldEveryPosition)
{
    VertexArray array(Triangles);
    EXPECT_EQ(array.getBounds(), FloatRect());
    array.append(Vertex(Vector2f(3.f, -2.f), Color(), Vector2f()));
    // A single vertex gives an empty rectangle at its own position. Bounds that started from (0,
    // 0) would wrongly reach back to the origin here.
    EXPECT_EQ(array.getBounds(), FloatRect(3.f, -2.f, 0.f, 0.f));
    array.append(Vertex(Vector2f(-1.f, 5.f), Color(), Vector2f()));
    array.append(Vertex(Vector2f(7.f, 1.f), Color(), Vector2f()));
    // x runs from -1 to 7 and y from -2 to 5, so the size is 8 by 7.
    EXPECT_EQ(array.getBounds(), FloatRect(-1.f, -2.f, 8.f, 7.f));
}

using VertexArrayDrawTest = RenderWindowTest;

// Each primitive type covers what OpenGL's mode of that name covers: a pixel
// inside the shape is white, one outside it stays black.
TEST_F(VertexArrayDrawTest, EveryPrimitiveTypeIsOneDrawOfItsMode)
{
    const Color white(255, 255, 255, 255), black(0, 0, 0, 255);
    const struct
    {
        const char* name;
        PrimitiveType type;
        // Coordinates ending in .5 are pixel centres: the point (10.5, 10.5) lights pixel (10,
        // 10), with no doubt about rounding at an edge.
        std::vector<Vector2f> points;
        GLenum mode;
        // Where a case has several primitives, inside lies beyond the first one, so a draw that
        // stopped early would fail. In the strip, pixel (30, 5) belongs to the third triangle,
        // whose slanted edge is x + y = 40; pixel (35, 18) is past that edge.
        Vector2u inside, outside;
    } cases[] = {
        {"Points", Points, {{10.5f, 10.5f}, {20.5f, 10.5f}}, GL_POINTS, {20, 10}, {15, 10}},
        {"Lines", Lines, {{0.f, 10.5f}, {30.f, 10.5f}, {0.f, 20.5f}, {30.f, 20.5f}}, GL_LINES, {15, 20}, {15, 15}},
        {"LineStrip", LineStrip, {{0.f, 10.5f}, {30.5f, 10.5f}, {30.5f, 40.f}}, GL_LINE_STRIP, {30, 30}, {20, 30}},
        {"Triangles", Triangles, {{0.f, 0.f}, {40.f, 0.f}, {0.f, 40.f}}, GL_TRIANGLES, {5, 5}, {35, 35}},
        {"TriangleStrip",
         TriangleStrip,
         {{0.f, 0.f}, {0.f, 20.f}, {20.f, 0.f}, {20.f, 20.f}, {40.f, 0.f}},
         GL_TRIANGLE_STRIP,
         {30, 5},
         {35, 18}},
        {"TriangleFan",
         TriangleFan,
         {{0.f, 0.f}, {40.f, 0.f}, {40.f, 20.f}, {20.f, 40.f}, {0.f, 20.f}},
         GL_TRIANGLE_FAN,
         {30, 25},
         {38, 38}},
        {"Quads",
         Quads,
         {{0.f, 0.f}, {0.f, 10.f}, {10.f, 10.f}, {10.f, 0.f}, {20.f, 20.f}, {20.f, 30.f}, {30.f, 30.f}, {30.f, 20.f}},
         GL_QUADS,
         {25, 25},
         {15, 15}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexArray array(c.type);
        for (const Vector2f& point : c.points)
            array.append(Vertex(point, white, Vector2f()));
        // Clearing for each case removes the white left by the previous shape, which could
        // otherwise cover this case's outside pixel.
        m_window->clear(black);
        glSpy().reset();
        m_window->draw(array);

        // One call is expected however many primitives the array holds: the two quads go out as 8
        // vertices in a single draw.
        EXPECT_EQ(glSpy().count("glDrawArrays"), 1);
        ASSERT_EQ(glSpy().draws.size(), 1u);
        EXPECT_EQ(glSpy().draws[0].mode, c.mode);
        EXPECT_EQ(glSpy().draws[0].vertices.size(), c.points.size());
        const Image picture = m_window->capture();
        EXPECT_TRUE(sameColor(pixelAt(picture, c.inside.x, c.inside.y), white));
        EXPECT_TRUE(sameColor(pixelAt(picture, c.outside.x, c.outside.y), black));
    }
}

TEST_F(VertexArrayDrawTest, EmptyArrayDrawsNothing)
{
    // There is no reset here, so the record must be empty when the body starts, and the draw must
    // return before its first OpenGL call.
    m_window->draw(VertexArray(Triangles));
    EXPECT_TRUE(glSpy().calls().empty());
}

// The array goes through the same states cache as any vertex draw: a small
// array is pre-transformed, the same texture is bound once.
TEST_F(VertexArrayDrawTest, UsesTheStatesCacheLikeAnyVertexDraw)
{
    Texture texture;
    fillTexture(texture, 8, 4);
    VertexArray small(TriangleStrip);
    // The vertices of quad come in strip order, so the array's type has to be TriangleStrip.
    for (const Vertex& vertex : quad(FloatRect(0.f, 0.f, 8.f, 4.f), Color(255, 255, 255, 255)))
        small.append(vertex);
    RenderStates states;
    states.texture = &texture;
    states.transform = Transform().translate(5.f, 6.f);
    // This first draw binds the texture and sets the other states; the reset then leaves only what
    // the repeated draw sends.
    m_window->draw(small, states);
    glSpy().reset();

    m_window->draw(small, states);
    // The whole list is compared, so a repeated bind or a matrix load would show up as an extra
    // name.
    EXPECT_EQ(glSpy().names(), std::vector<std::string>{"glDrawArrays"});
    ASSERT_EQ(glSpy().draws.size(), 1u);
    // The corner (0, 0) arrives already moved by (5, 6), which shows that the transform was
    // applied before the vertices were sent.
    EXPECT_EQ(glSpy().draws[0].vertices[0].position, Vector2f(5.f, 6.f));
}
} // namespace
