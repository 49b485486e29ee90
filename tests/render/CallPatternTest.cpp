// The OpenGL calls a render window makes, counted with the import spy: each
// cached state is sent only when it changes.
#include "RenderTestSupport.hpp"

#include "graphics/GlHeaders.hpp"

#include <qova/graphics/Shader.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Transformable.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

using Names = std::vector<std::string>;

// The calls that end a draw which has to move the vertex pointers: a large draw, or the first
// small draw after one.
const Names pointersAndDraw = {"glVertexPointer", "glColorPointer", "glTexCoordPointer", "glDrawArrays"};

// The nine values are given row by row, so the offsets stand in the third column: x' = x + 10 and
// y' = y + 5 for translation(10, 5).
Transform translation(float x, float y)
{
    return Transform(1.f, 0.f, x, 0.f, 1.f, y, 0.f, 0.f, 1.f);
}

RenderStates withTransform(const Transform& transform)
{
    RenderStates states;
    states.transform = transform;
    return states;
}

// The two shapes lie on either side of the small-draw limit. Four vertices are transformed on the
// CPU into the window's vertex cache; five are passed to OpenGL where they lie, with their
// transform loaded as a matrix.
class CallPatternTest : public RenderWindowTest
{
protected:
    void drawQuad(const RenderStates& states = RenderStates::Default)
    {
        m_window->draw(m_quad.data(), m_quad.size(), TriangleStrip, states);
    }

    void drawFive(const RenderStates& states) { m_window->draw(m_five, 5, TriangleFan, states); }

    // Counts the binds of this one texture. The second argument of glBindTexture is the texture
    // name, so binds of 0 or of other textures add nothing.
    int bindsOf(const Texture& texture) const
    {
        int binds = 0;
        for (const GlCall& call : glSpy().named("glBindTexture"))
            binds += call.args[1] == texture.getNativeHandle();
        return binds;
    }

    const std::array<Vertex, 4> m_quad = quad(FloatRect(2.f, 3.f, 10.f, 6.f), Color(255, 255, 255, 255));
    // Kept as a member so that its address can be compared with the pointer OpenGL was given.
    const Vertex m_five[5] = {Vertex({0.f, 0.f}, Color(), {}), Vertex({8.f, 0.f}, Color(), {}),
                              Vertex({8.f, 8.f}, Color(), {}), Vertex({4.f, 12.f}, Color(), {}),
                              Vertex({0.f, 8.f}, Color(), {})};
};

TEST_F(CallPatternTest, FirstDrawResetsTheStatesAndAppliesTheView)
{
    drawQuad();

    // The order matters in two places. The identity is loaded while the model-view matrix is
    // selected, and the mode returns to GL_MODELVIEW after the projection, so that later
    // transforms do not overwrite the projection. The stride of 20 bytes is two floats of
    // position, four colour bytes and two floats of texture coordinates: 8 + 4 + 8.
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glClientActiveTextureARB", {GL_TEXTURE0_ARB}},
                                               {"glActiveTextureARB", {GL_TEXTURE0_ARB}},
                                               {"glDisable", {GL_CULL_FACE}},
                                               {"glDisable", {GL_LIGHTING}},
                                               {"glDisable", {GL_DEPTH_TEST}},
                                               {"glDisable", {GL_ALPHA_TEST}},
                                               {"glEnable", {GL_TEXTURE_2D}},
                                               {"glEnable", {GL_BLEND}},
                                               {"glMatrixMode", {GL_MODELVIEW}},
                                               {"glEnableClientState", {GL_VERTEX_ARRAY}},
                                               {"glEnableClientState", {GL_COLOR_ARRAY}},
                                               {"glEnableClientState", {GL_TEXTURE_COORD_ARRAY}},
                                               {"glBlendFuncSeparateEXT",
                                                {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
                                               {"glBlendEquationSeparateEXT", {GL_FUNC_ADD_EXT, GL_FUNC_ADD_EXT}},
                                               {"glLoadMatrixf", {}},
                                               {"glBindTexture", {GL_TEXTURE_2D, 0}},
                                               {"glViewport", {0, 0, Width, Height}},
                                               {"glMatrixMode", {GL_PROJECTION}},
                                               {"glLoadMatrixf", {}},
                                               {"glMatrixMode", {GL_MODELVIEW}},
                                               {"glVertexPointer", {2, GL_FLOAT, 20}},
                                               {"glColorPointer", {4, GL_UNSIGNED_BYTE, 20}},
                                               {"glTexCoordPointer", {2, GL_FLOAT, 20}},
                                               {"glDrawArrays", {GL_TRIANGLE_STRIP, 0, 4}}}));

    // The model-view matrix is the identity, the projection the view's.
    const auto identity = matrixOf(Transform::Identity.getMatrix());
    const auto projection = matrixOf(m_window->getView().getTransform().getMatrix());
    EXPECT_EQ(std::count(glSpy().matrices.begin(), glSpy().matrices.end(), projection), 1);
    // The identity comes first because the states are reset before the view is applied.
    EXPECT_EQ(glSpy().matrices.front(), identity);
    EXPECT_EQ(projection, matrixOf(View(FloatRect(0.f, 0.f, Width, Height)).getTransform().getMatrix()));
}

// The steady state of a run of small draws: one call each, whatever the transform.
TEST_F(CallPatternTest, LaterSmallDrawsAreOneDrawCallEach)
{
    // Pays for the state reset, the view and the pointers, so that the record below holds the
    // steady state.
    drawQuad(withTransform(translation(10.f, 5.f)));
    glSpy().reset();

    Transform turned = translation(30.f, 20.f);
    Transformable rotation;
    rotation.setRotation(90.f);
    turned *= rotation.getTransform();
    drawQuad(withTransform(turned));

    // The full list of names is compared, so a matrix load or a pointer call for the new transform
    // would fail here.
    EXPECT_EQ(glSpy().names(), Names{"glDrawArrays"});
    ASSERT_EQ(glSpy().draws.size(), 1u);
    ASSERT_EQ(glSpy().draws[0].vertices.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        // The model-view matrix stays the identity, so the vertices OpenGL reads must already be
        // transformed.
        const Vector2f expected = turned.transformPoint(m_quad[i].position);
        EXPECT_FLOAT_EQ(glSpy().draws[0].vertices[i].position.x, expected.x) << i;
        EXPECT_FLOAT_EQ(glSpy().draws[0].vertices[i].position.y, expected.y) << i;
    }
}

TEST_F(CallPatternTest, SpriteRunCostsOneDrawCallPerSprite)
{
    Texture texture;
    fillTexture(texture, 8, 4);
    Sprite sprite(texture);
    // Binds the texture and sets the pointers once, leaving the loop with nothing but changes of
    // transform.
    m_window->draw(sprite);
    glSpy().reset();

    // Position and rotation change from one sprite to the next. The angles run up to 99 * 7 = 693
    // degrees, so whole turns are passed as well.
    for (int i = 0; i < 100; ++i)
    {
        sprite.setPosition(static_cast<float>(i % 50), 10.f);
        sprite.setRotation(static_cast<float>(i * 7));
        m_window->draw(sprite);
    }
    EXPECT_EQ(glSpy().names(), Names(100, "glDrawArrays"));
}

TEST_F(CallPatternTest, LargeDrawLoadsItsTransformAndPointsAtTheCallersVertices)
{
    drawQuad();
    glSpy().reset();

    const Transform shift = translation(7.f, 9.f);
    drawFive(withTransform(shift));
    // A large draw following a small one loads its matrix and then moves all three pointers away
    // from the cache.
    Names expected = {"glLoadMatrixf"};
    expected.insert(expected.end(), pointersAndDraw.begin(), pointersAndDraw.end());
    EXPECT_EQ(glSpy().names(), expected);
    EXPECT_EQ(glSpy().matrices, (std::vector<std::array<float, 16>>{matrixOf(shift.getMatrix())}));
    // The very address of the caller's array reaches OpenGL, so these vertices are not copied
    // first.
    EXPECT_EQ(glSpy().vertexPointer, static_cast<const void*>(m_five));

    // Back to a small draw: the identity again, and the pointers at the cache.
    glSpy().reset();
    // The same calls undo the large draw: the cached vertices are already transformed and would be
    // moved twice if the old matrix stayed loaded.
    drawQuad();
    EXPECT_EQ(glSpy().names(), expected);
    EXPECT_EQ(glSpy().matrices, (std::vector<std::array<float, 16>>{matrixOf(Transform::Identity.getMatrix())}));
    EXPECT_NE(glSpy().vertexPointer, static_cast<const void*>(m_quad.data()));

    glSpy().reset();
    // Nothing is saved between two large draws: even with the same transform and the same array,
    // each loads its matrix and sets its pointers.
    drawFive(withTransform(shift));
    drawFive(withTransform(shift));
    EXPECT_EQ(glSpy().count("glLoadMatrixf"), 2);
    EXPECT_EQ(glSpy().count("glVertexPointer"), 2);
}

TEST_F(CallPatternTest, TextureIsBoundOnlyWhenItsContentsChange)
{
    Texture texture;
    fillTexture(texture, 8, 4);
    RenderStates states;
    states.texture = &texture;
    // Cleared after the upload, so that binds made while filling the texture do not count.
    glSpy().reset();

    drawQuad(states);
    drawQuad(states);
    EXPECT_EQ(bindsOf(texture), 1);

    // A block of 2 x 2 pixels at four bytes each needs the 16 bytes given here. The temporary
    // vector lives until the call returns.
    texture.update(std::vector<std::uint8_t>(4 * 4, 255).data(), 2, 2, 0, 0);
    glSpy().reset();
    drawQuad(states);
    drawQuad(states);
    EXPECT_EQ(bindsOf(texture), 1) << "a new cache id binds again";

    glSpy().reset();
    // After a clear the cached texture no longer holds, so the first of the next two draws has to
    // bind it again though its contents are unchanged.
    m_window->clear();
    drawQuad(states);
    drawQuad(states);
    EXPECT_EQ(bindsOf(texture), 1) << "clear unbinds";

    glSpy().reset();
    // Drawing without a texture after a textured draw binds 0; otherwise the old texture would
    // still colour the quad.
    drawQuad();
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBindTexture", {GL_TEXTURE_2D, 0}}, {"glDrawArrays", {}}}));
}

TEST_F(CallPatternTest, UnchangedBlendModeMakesNoBlendingCall)
{
    const BlendMode add(BlendMode::One, BlendMode::One, BlendMode::Add, BlendMode::One, BlendMode::One, BlendMode::Add);
    RenderStates adding;
    adding.blendMode = add;

    drawQuad();
    glSpy().reset();
    drawQuad();
    EXPECT_EQ(glSpy().names(), Names{"glDrawArrays"});

    // Two draws with the new mode send it once, ahead of the first.
    drawQuad(adding);
    drawQuad(adding);
    EXPECT_EQ(glSpy().named("glBlendFuncSeparateEXT").size(), 1u);
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBlendFuncSeparateEXT", {GL_ONE, GL_ONE, GL_ONE, GL_ONE}},
                                               {"glBlendEquationSeparateEXT", {GL_FUNC_ADD_EXT, GL_FUNC_ADD_EXT}},
                                               {"glDrawArrays", {}},
                                               {"glDrawArrays", {}}}));

    // Just the last mode is remembered, so going back to the default sends factors and equations
    // again.
    glSpy().reset();
    drawQuad();
    EXPECT_EQ(glSpy().count("glBlendFuncSeparateEXT"), 1);
    EXPECT_EQ(glSpy().count("glBlendEquationSeparateEXT"), 1);
}

TEST_F(CallPatternTest, ViewIsAppliedOnceAfterEachChange)
{
    drawQuad();
    glSpy().reset();

    View view = m_window->getView();
    // The right half and upper half of the window. For 64 x 48 pixels that is x = 32, a width of
    // 32 and a height of 24, and counted from the bottom the first row is 48 - (0 + 24) = 24.
    view.setViewport(FloatRect(0.5f, 0.f, 0.5f, 0.5f));
    m_window->setView(view);
    drawQuad();
    drawQuad();
    EXPECT_EQ(glSpy().named("glViewport").size(), 1u);
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glViewport", {32, 24, 32, 24}},
                                               {"glMatrixMode", {GL_PROJECTION}},
                                               {"glLoadMatrixf", {}},
                                               {"glMatrixMode", {GL_MODELVIEW}}}));
}

// OpenGL counts viewport rows from the bottom: the top-left quarter of a
// 300 x 400 window starts at row 200.
TEST(ViewportCallTest, ViewportsReachOpenGLCountedFromTheBottom)
{
    // The odd size shows the rounding: 0.25 * 301 = 75.25 becomes 75 and 0.5 * 301 = 150.5 becomes
    // 151, so the bottom row is 301 - (75 + 151) = 75. The full viewport starts at row 0 whatever
    // the height.
    const struct
    {
        int width;
        int height;
        FloatRect viewport;
        std::vector<double> expected;
    } cases[] = {
        {300, 400, FloatRect(0.f, 0.f, 0.5f, 0.5f), {0, 200, 150, 200}},
        {301, 301, FloatRect(0.25f, 0.25f, 0.5f, 0.5f), {75, 75, 151, 151}},
        {300, 400, FloatRect(0.f, 0.f, 1.f, 1.f), {0, 0, 300, 400}},
    };
    HostWindow host;
    for (const auto& c : cases)
    {
        RenderWindow window(host.addPane(0, 0, c.width, c.height));
        View view = window.getDefaultView();
        view.setViewport(c.viewport);
        window.setView(view);
        // Cleared once the window exists and its view is set, so the single glViewport expected
        // below belongs to the draw.
        glSpy().reset();
        const auto vertices = quad(FloatRect(0.f, 0.f, 1.f, 1.f), Color());
        window.draw(vertices.data(), 4, TriangleStrip);
        // An assertion that ends the test, because the next line reads element 0.
        ASSERT_EQ(glSpy().named("glViewport").size(), 1u);
        EXPECT_EQ(glSpy().named("glViewport")[0].args, c.expected);
    }
}

// The size is read once, at creation.
TEST_F(CallPatternTest, ResizingThePaneChangesNeitherSizeNorViewport)
{
    drawQuad();
    ASSERT_TRUE(SetWindowPos(m_pane, nullptr, 0, 0, 20, 10, SWP_NOMOVE | SWP_NOZORDER));
    // Setting the same view again marks it as changed. Without this the next draw would send no
    // viewport, and there would be nothing to compare with the new pane size.
    m_window->setView(m_window->getView());
    glSpy().reset();

    drawQuad();
    EXPECT_EQ(m_window->getSize(), Vector2u(Width, Height));
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glViewport", {0, 0, Width, Height}}, {"glDrawArrays", {}}}));
}

// A second create() initialises the target again: new views, and a reset at the next draw.
TEST_F(CallPatternTest, InitializeMakesTheNextDrawResetTheStates)
{
    drawQuad();
    m_window->create(m_host.addPane(100, 0, 32, 16));
    // Activating before the spy is cleared keeps any calls made by the switch out of the record.
    ASSERT_TRUE(m_window->setActive(true));
    glSpy().reset();

    drawQuad();
    EXPECT_EQ(m_window->getSize(), Vector2u(32, 16));
    EXPECT_EQ(m_window->getView().getSize(), Vector2f(32.f, 16.f));
    // The blend mode, the viewport and the pointers are sent again although the quad and its
    // states are the same as before: nothing cached for the first pane may carry over. An empty
    // argument list leaves the arguments unchecked.
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glEnable", {GL_TEXTURE_2D}},
                                               {"glBlendFuncSeparateEXT", {}},
                                               {"glViewport", {0, 0, 32, 16}},
                                               {"glVertexPointer", {}},
                                               {"glDrawArrays", {}}}));
}

// A shader is bound around its draw; a program handle of 0 switches shading off.
TEST_F(CallPatternTest, ShaderIsBoundForItsDrawOnly)
{
    if (!Shader::isAvailable())
        GTEST_SKIP() << "the driver offers no shader objects";
    drawQuad();
    glSpy().reset();

    // Nothing is loaded into this shader, so its program handle is 0 and the bind before the draw
    // has the same argument as the unbind after it. The exact list of names is what proves that
    // both calls are made.
    Shader shader;
    RenderStates states;
    states.shader = &shader;
    drawQuad(states);
    EXPECT_EQ(glSpy().names(), (Names{"glUseProgramObjectARB", "glDrawArrays", "glUseProgramObjectARB"}));
    EXPECT_TRUE(callsInOrder(glSpy().calls(),
                             {{"glUseProgramObjectARB", {0}}, {"glDrawArrays", {}}, {"glUseProgramObjectARB", {0}}}));
}

struct ModeCase
{
    PrimitiveType type;
    GLenum mode;
};

TEST_F(CallPatternTest, PrimitiveTypesDrawTheirOpenGLModes)
{
    const ModeCase cases[] = {{Points, GL_POINTS},
                              {Lines, GL_LINES},
                              {LineStrip, GL_LINE_STRIP},
                              {Triangles, GL_TRIANGLES},
                              {TriangleStrip, GL_TRIANGLE_STRIP},
                              {TriangleFan, GL_TRIANGLE_FAN},
                              {Quads, GL_QUADS}};
    // Each type is drawn with four and with five vertices to cover the cached and the direct path.
    // Five vertices do not fill whole lines, triangles or quads; OpenGL ignores the incomplete
    // rest, and the mode is what is compared.
    for (const ModeCase& c : cases)
    {
        // Without this the indices 0 and 1 below would keep pointing at the draws of the first
        // type.
        glSpy().reset();
        m_window->draw(m_quad.data(), 4, c.type);
        m_window->draw(m_five, 5, c.type);
        ASSERT_EQ(glSpy().draws.size(), 2u) << c.type;
        EXPECT_EQ(glSpy().draws[0].mode, c.mode) << c.type;
        EXPECT_EQ(glSpy().draws[1].mode, c.mode) << c.type;
    }
}
} // namespace
