#pragma once

#include "GlSpy.hpp"

#include "support/HostWindow.hpp"

#include <qova/graphics/Image.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/graphics/Vertex.hpp>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace qv
{
namespace test
{
// The texel pattern of test textures: every texel differs from its neighbours.
Color texel(unsigned int x, unsigned int y);

// Fills texture with width x height texels of the pattern above.
void fillTexture(Texture& texture, unsigned int width, unsigned int height);

Color pixelAt(const Image& image, unsigned int x, unsigned int y);

// A rectangle as four vertices in triangle-strip order.
std::array<Vertex, 4> quad(const FloatRect& rectangle, const Color& color);

// How far apart two colours are, channel by channel, for blending results.
int colorDistance(const Color& a, const Color& b);

::testing::AssertionResult sameColor(const Color& actual, const Color& expected);

// "(r, g, b, a)", for messages.
std::string describe(const Color& color);

// A render window over a 64 x 48 pane, and a spy that is clear when a test begins.
class RenderWindowTest : public ::testing::Test
{
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    void SetUp() override;

    HostWindow m_host;
    WindowHandle m_pane = nullptr;
    std::unique_ptr<RenderWindow> m_window;
};
} // namespace test
} // namespace qv

namespace qv
{
namespace test
{
// Whether calls holds the expected calls in this order, with others between
// them allowed. An expected call without arguments matches any arguments.
::testing::AssertionResult callsInOrder(const std::vector<GlCall>& calls, const std::vector<GlCall>& expected);

// Compares every pixel of image with expected(x, y); reports the first few differences.
template <typename Expected>
::testing::AssertionResult pictureMatches(const Image& image, Expected expected, int tolerance = 0)
{
    int mismatches = 0;
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    for (unsigned int y = 0; y < image.getSize().y; ++y)
        for (unsigned int x = 0; x < image.getSize().x; ++x)
        {
            const Color actual = pixelAt(image, x, y);
            const Color wanted = expected(x, y);
            if (colorDistance(actual, wanted) > tolerance && ++mismatches <= 5)
                result << "pixel (" << x << ", " << y << ") is " << describe(actual) << ", expected "
                       << describe(wanted) << "; ";
        }
    if (image.getSize().x == 0 || image.getSize().y == 0)
        return ::testing::AssertionFailure() << "empty picture";
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return result << mismatches << " pixels differ";
}
} // namespace test
} // namespace qv
