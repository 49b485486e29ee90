// Clip rectangles on the real driver: every kind of draw and clear stays
// inside the clip, nested clips intersect, the clip is in the target's
// pixels whatever the view, and the scissor is sent only when it changes.
#include "RenderTestSupport.hpp"

#include "graphics/GlHeaders.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/VertexArray.hpp>

#include <functional>

namespace
{
using namespace qv;
using namespace qv::test;

const Color black(0, 0, 0, 255);
const Color red(255, 0, 0, 255);
const Color green(0, 255, 0, 255);
const Color blue(0, 0, 255, 255);

bool inside(const IntRect& rectangle, unsigned int x, unsigned int y)
{
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    return px >= rectangle.left && px < rectangle.left + rectangle.width && py >= rectangle.top &&
           py < rectangle.top + rectangle.height;
}

class ClipTest : public RenderWindowTest
{
protected:
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        m_texture.create(4, 4);
        std::vector<std::uint8_t> white(4 * 4 * 4, 255);
        m_texture.update(white.data(), 4, 4, 0, 0);
    }

    // Red over the whole window, through the path named.
    void fillRed(const std::string& path)
    {
        const std::array<Vertex, 4> strip = quad(FloatRect(0.f, 0.f, Width, Height), red);
        if (path == "clear")
            m_window->clear(red);
        else if (path == "small vertex draw")
            m_window->draw(strip.data(), strip.size(), TriangleStrip);
        else if (path == "large vertex draw")
        {
            const Vertex triangles[6] = {strip[0], strip[1], strip[2], strip[2], strip[1], strip[3]};
            m_window->draw(triangles, 6, Triangles);
        }
        else if (path == "vertex array")
        {
            VertexArray array(TriangleStrip);
            for (const Vertex& vertex : strip)
                array.append(vertex);
            m_window->draw(array);
        }
        else
        {
            Sprite sprite(m_texture);
            sprite.setScale(Width / 4.f, Height / 4.f);
            sprite.setColor(red);
            if (path == "sprite")
                m_window->draw(sprite);
            else
            {
                SpriteBatch batch;
                batch.add(sprite);
                m_window->draw(batch);
            }
        }
    }

    Texture m_texture;
};

TEST_F(ClipTest, EveryDrawAndClearStaysInsideTheClip)
{
    const IntRect clip(10, 5, 30, 20);
    for (const char* path : {"clear", "small vertex draw", "large vertex draw", "vertex array", "sprite", "batch"})
    {
        SCOPED_TRACE(path);
        m_window->clear(black);
        m_window->pushClip(clip);
        fillRed(path);
        m_window->popClip();
        EXPECT_TRUE(pictureMatches(m_window->capture(),
                                   [&](unsigned int x, unsigned int y) { return inside(clip, x, y) ? red : black; }));
    }
}

// A nested clip is the intersection with its parent, a pop restores the
// parent, and pops without a push are ignored with one line.
TEST_F(ClipTest, NestedClipsIntersectAndPopsRestore)
{
    const IntRect outer(8, 4, 40, 30);
    const IntRect inner(20, 10, 28, 24); // (20, 10, 40, 40) within outer
    ErrCapture errors;
    m_window->clear(black);
    EXPECT_EQ(m_window->getClip(), IntRect(0, 0, Width, Height));
    m_window->pushClip(outer);
    m_window->pushClip(IntRect(20, 10, 40, 40));
    EXPECT_EQ(m_window->getClip(), inner);
    m_window->clear(red);
    m_window->popClip();
    EXPECT_EQ(m_window->getClip(), outer);
    const std::array<Vertex, 4> left = quad(FloatRect(0.f, 0.f, 32.f, Height), green);
    m_window->draw(left.data(), left.size(), TriangleStrip);
    m_window->popClip();
    m_window->popClip();
    m_window->popClip();
    const std::array<Vertex, 4> right = quad(FloatRect(56.f, 0.f, 8.f, Height), blue);
    m_window->draw(right.data(), right.size(), TriangleStrip);

    EXPECT_TRUE(pictureMatches(m_window->capture(), [&](unsigned int x, unsigned int y) {
        if (x >= 56)
            return blue;
        if (inside(outer, x, y) && x < 32)
            return green;
        return inside(inner, x, y) ? red : black;
    }));
    EXPECT_EQ(errors.lines(), std::vector<std::string>{"RenderTarget::popClip ignored: no clip rectangle was pushed"});

    // An empty intersection clips away everything.
    m_window->pushClip(IntRect(0, 0, 10, 10));
    m_window->pushClip(IntRect(20, 20, 10, 10));
    EXPECT_EQ(m_window->getClip().width, 0);
    m_window->clear(red);
    m_window->popClip();
    m_window->popClip();
    EXPECT_TRUE(sameColor(pixelAt(m_window->capture(), 5, 5), black));
}

// Pixels from the top left, whatever the view shows and wherever its viewport is.
TEST_F(ClipTest, ClipIsInPixelsWhateverTheView)
{
    View view(FloatRect(100.f, 50.f, 20.f, 30.f));
    view.setRotation(30.f);
    view.setViewport(FloatRect(0.25f, 0.f, 0.75f, 0.5f));
    m_window->setView(view);
    const IntRect clip(3, 30, 50, 12);
    m_window->clear(black);
    m_window->pushClip(clip);
    m_window->clear(green);
    m_window->popClip();
    EXPECT_TRUE(pictureMatches(m_window->capture(),
                               [&](unsigned int x, unsigned int y) { return inside(clip, x, y) ? green : black; }));
}

// The scissor goes to OpenGL only when clips are used, and then only when
// it changes; a program without clips sees no scissor call at all.
TEST_F(ClipTest, ScissorIsSentOnlyWhenItChanges)
{
    const std::array<Vertex, 4> strip = quad(FloatRect(0.f, 0.f, 8.f, 8.f), red);
    auto drawTwice = [&] {
        m_window->draw(strip.data(), strip.size(), TriangleStrip);
        m_window->draw(strip.data(), strip.size(), TriangleStrip);
    };
    drawTwice();
    m_window->clear(black);
    EXPECT_EQ(glSpy().count("glScissor"), 0);
    EXPECT_EQ(glSpy().count("glEnable", {GL_SCISSOR_TEST}) + glSpy().count("glDisable", {GL_SCISSOR_TEST}), 0);

    glSpy().reset();
    m_window->pushClip(IntRect(2, 3, 10, 20));
    drawTwice();
    m_window->clear(black);
    EXPECT_EQ(glSpy().count("glEnable", {GL_SCISSOR_TEST}), 1);
    // Rows from the bottom: 48 - (3 + 20).
    EXPECT_EQ(glSpy().named("glScissor").size(), 1u);
    EXPECT_EQ(glSpy().count("glScissor", {2, 25, 10, 20}), 1);

    glSpy().reset();
    m_window->pushClip(IntRect(2, 3, 10, 20)); // the same pixels
    drawTwice();
    m_window->popClip();
    m_window->popClip();
    drawTwice();
    EXPECT_EQ(glSpy().count("glScissor"), 0);
    EXPECT_EQ(glSpy().count("glDisable", {GL_SCISSOR_TEST}), 1);

    // After a reset (the caller's own OpenGL in between) it is sent again.
    m_window->pushClip(IntRect(0, 0, 5, 5));
    drawTwice();
    glSpy().reset();
    m_window->resetGLStates();
    drawTwice();
    EXPECT_EQ(glSpy().count("glEnable", {GL_SCISSOR_TEST}), 1);
    EXPECT_EQ(glSpy().count("glScissor", {0, 43, 5, 5}), 1);
    m_window->popClip();
}

// A render texture's rows count from the top: its clip is in its own pixels too.
TEST_F(ClipTest, RenderTextureClipsInItsPixels)
{
    RenderTexture target;
    ASSERT_TRUE(target.create(20, 10));
    const IntRect clip(2, 1, 6, 3);
    target.clear(black);
    target.pushClip(clip);
    target.clear(red);
    target.popClip();
    target.display();
    EXPECT_TRUE(pictureMatches(target.getTexture().copyToImage(),
                               [&](unsigned int x, unsigned int y) { return inside(clip, x, y) ? red : black; }));
}
} // namespace
