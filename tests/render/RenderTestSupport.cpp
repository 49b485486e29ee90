/*
 * Supplies what the render tests share: a known texel pattern, shapes to draw, ways to compare
 * colours and recorded OpenGL calls, and the set-up of a real window. A test usually draws the
 * pattern or a quad, captures the picture and compares its pixels with values computed from the
 * same pattern. The colour comparisons look at red, green and blue only, although messages print
 * alpha too.
 */
#include "RenderTestSupport.hpp"

#include "graphics/GlExtensionLoader.hpp"

#include <cstdlib>
#include <string>

namespace qv
{
namespace test
{
Color texel(unsigned int x, unsigned int y)
{
    // The casts wrap at 256, so red stays distinct only up to x = 8 (20 + 29 * 8 = 252) and green
    // up to y = 4 (252).
    return Color(static_cast<std::uint8_t>(20 + 29 * x), static_cast<std::uint8_t>(40 + 53 * y),
                 static_cast<std::uint8_t>(200 - 7 * (x + y)), 255);
}

void fillTexture(Texture& texture, unsigned int width, unsigned int height)
{
    std::vector<std::uint8_t> pixels;
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
        {
            const Color color = texel(x, y);
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
    // ASSERT_TRUE returns from this function on failure, so update() never runs on a texture that
    // was not created.
    ASSERT_TRUE(texture.create(width, height));
    texture.update(pixels.data(), width, height, 0, 0);
}

Color pixelAt(const Image& image, unsigned int x, unsigned int y)
{
    // Rows are stored from the top, four bytes to a pixel. Nothing checks the range, so x and y
    // must lie inside the image.
    const std::uint8_t* pixel = image.getPixels() + 4 * (y * image.getSize().x + x);
    return Color(pixel[0], pixel[1], pixel[2], pixel[3]);
}

std::array<Vertex, 4> quad(const FloatRect& rectangle, const Color& color)
{
    const float right = rectangle.left + rectangle.width;
    const float bottom = rectangle.top + rectangle.height;
    return {Vertex(Vector2f(rectangle.left, rectangle.top), color, Vector2f()),
            Vertex(Vector2f(rectangle.left, bottom), color, Vector2f()),
            Vertex(Vector2f(right, rectangle.top), color, Vector2f()),
            Vertex(Vector2f(right, bottom), color, Vector2f())};
}

int colorDistance(const Color& a, const Color& b)
{
    // The largest channel difference counts, not the sum: (10, 20, 30) against (12, 15, 30) gives
    // 5.
    int distance = std::abs(a.r - b.r);
    distance = std::max(distance, std::abs(a.g - b.g));
    return std::max(distance, std::abs(a.b - b.b));
}

::testing::AssertionResult sameColor(const Color& actual, const Color& expected)
{
    if (actual.r == expected.r && actual.g == expected.g && actual.b == expected.b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describe(actual) << ", expected " << describe(expected);
}

std::string describe(const Color& color)
{
    return "(" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " + std::to_string(color.b) + ", " +
           std::to_string(color.a) + ")";
}

void RenderWindowTest::SetUp()
{
    m_pane = m_host.addPane(0, 0, Width, Height);
    m_window = std::make_unique<RenderWindow>(m_pane);
    ASSERT_EQ(m_window->getSize(), Vector2u(Width, Height));
    ASSERT_TRUE(m_window->setActive(true));
    priv::GlExtensionLoader::ensureLoaded();
    installExtensionSpies();
    // Comes last, so that calls recorded during set-up do not count in the test.
    glSpy().reset();
}
} // namespace test
} // namespace qv

namespace qv
{
namespace test
{
::testing::AssertionResult callsInOrder(const std::vector<GlCall>& calls, const std::vector<GlCall>& expected)
{
    // Index of the next expected call to find. One recorded call advances it by at most one, so
    // expecting the same call twice needs two recorded calls.
    std::size_t next = 0;
    for (const GlCall& call : calls)
        if (next < expected.size() && call.name == expected[next].name &&
            (expected[next].args.empty() || call.args == expected[next].args))
            ++next;
    if (next == expected.size())
        return ::testing::AssertionSuccess();

    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << "missing " << expected[next].name << "(";
    for (double arg : expected[next].args)
        result << arg << " ";
    result << ") in:";
    for (const GlCall& call : calls)
    {
        result << " " << call.name << "(";
        for (double arg : call.args)
            result << arg << " ";
        result << ")";
    }
    return result;
}
} // namespace test
} // namespace qv
