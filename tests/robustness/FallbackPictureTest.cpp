// Pictures and warnings with whatever driver the environment makes of Mesa
// (registered again under lowered versions and hidden extensions): what can
// be drawn without a feature is drawn right, and each missing-feature
// warning is written once however often the feature is asked for.

#include "robustness/RobustnessSupport.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlExtensionLoader.hpp"

#include <qova/graphics/BlendMode.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/graphics/Vertex.hpp>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Draws small quads into a render window, reads the frame back and compares single pixels with
// blend results worked out by hand, then counts the lines that reach the error stream. The fixture
// gives each test a new host window, pane and render window, makes its context current and loads
// the extension flags. Those flags, not a fixed list, decide which warnings the second test
// expects, so the same code serves a full driver and a reduced one. Vertices come from quad(), are
// sent by draw() or straight to a window, and come back through capture(), pixel() and closeTo().
constexpr int Width = 64;
// The row of small quads ends at 56 + 8 = 64 and the textured quad at row 40, so both fit; in a
// smaller pane some sample points would lie outside the frame.
constexpr int Height = 48;

using Factor = qv::BlendMode::Factor;
using Equation = qv::BlendMode::Equation;

const qv::BlendMode blendAdd(Factor::SrcAlpha, Factor::One, Equation::Add, Factor::One, Factor::One, Equation::Add);
const qv::BlendMode blendMultiply(Factor::DstColor, Factor::Zero, Equation::Add, Factor::DstColor, Factor::Zero,
                                  Equation::Add);
const qv::BlendMode blendNone(Factor::One, Factor::Zero, Equation::Add, Factor::One, Factor::Zero, Equation::Add);
// ReverseSubtract takes the source from the destination, so 40 drawn over 100 would give 60. It is
// the one mode here that is not an addition, which is why it serves to provoke the blend equation
// warning.
const qv::BlendMode blendSubtract(Factor::One, Factor::One, Equation::ReverseSubtract, Factor::One, Factor::One,
                                  Equation::ReverseSubtract);

// Wraps the array so that quad() can return it by value.
struct Quad
{
    qv::Vertex vertices[4];
};

// The corners run top left, bottom left, top right, bottom right, the order a triangle strip needs
// for its two triangles to fill the rectangle. Texture coordinates count texels, and the zero
// defaults suit quads without a texture.
Quad quad(float left, float top, float width, float height, const qv::Color& color, float texWidth = 0,
          float texHeight = 0)
{
    return Quad{{qv::Vertex(qv::Vector2f(left, top), color, qv::Vector2f(0, 0)),
                 qv::Vertex(qv::Vector2f(left, top + height), color, qv::Vector2f(0, texHeight)),
                 qv::Vertex(qv::Vector2f(left + width, top), color, qv::Vector2f(texWidth, 0)),
                 qv::Vertex(qv::Vector2f(left + width, top + height), color, qv::Vector2f(texWidth, texHeight))}};
}

// Gives each texel of the 3 x 5 texture its own colour, so a shifted or swapped texel shows. The
// formula stays within a byte there: texel (2, 4) is (170, 200, 10). With x + y above 6 the blue
// value would wrap.
qv::Color texel(unsigned x, unsigned y)
{
    return qv::Color(static_cast<std::uint8_t>(30 + 70 * x), static_cast<std::uint8_t>(20 + 45 * y),
                     static_cast<std::uint8_t>(250 - 40 * (x + y)), 255);
}

// The position must lie inside the image, since only missing pixels are checked for. Those give
// (1, 2, 3, 4), which is far enough from the colours expected below to fail the comparison instead
// of reading through null.
qv::Color pixel(const qv::Image& image, int x, int y)
{
    qv::test::ErrCapture quiet;
    const std::uint8_t* p = image.getPixels();
    if (!p)
        return qv::Color(1, 2, 3, 4);
    // Rows follow one another at four bytes a pixel: (36, 4) in a frame 64 wide starts at byte 4 *
    // (4 * 64 + 36) = 1168.
    p += 4 * (y * static_cast<int>(image.getSize().x) + x);
    return qv::Color(p[0], p[1], p[2], p[3]);
}

::testing::AssertionResult closeTo(const qv::Color& actual, const qv::Color& expected, int tolerance,
                                   const std::string& where)
{
    // The channel that is furthest off decides, and alpha is left out. The bytes are promoted to
    // int before subtraction, so a negative difference is kept and abs() sees it.
    const int d =
        std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g), std::abs(actual.b - expected.b)});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << where << ": got (" << int(actual.r) << ", " << int(actual.g) << ", "
                                         << int(actual.b) << "), expected (" << int(expected.r) << ", "
                                         << int(expected.g) << ", " << int(expected.b) << ")";
}

// Needs a current context and loaded extension flags, so SetUp calls it last. The output tells
// which driver variant a failing run had.
void describeDriver()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
    const char* versionOverride = std::getenv("MESA_GL_VERSION_OVERRIDE");
    // Each of the three strings may be null, which printf must not be given for %s.
    std::printf("[fallback] GL_VERSION %s; MESA_GL_VERSION_OVERRIDE %s; MESA_EXTENSION_OVERRIDE %s\n",
                version ? version : "(none)", versionOverride ? versionOverride : "(unset)",
                override ? override : "(unset)");
    using namespace qv::priv::GlExtensions;
    std::printf("[fallback] npot %d edge-clamp %d/%d sRGB %d blend-func-separate %d minmax %d subtract %d "
                "equation-separate %d multitexture %d shader-objects %d\n",
                ARB_texture_non_power_of_two, SGIS_texture_edge_clamp, EXT_texture_edge_clamp, EXT_texture_sRGB,
                EXT_blend_func_separate, EXT_blend_minmax, EXT_blend_subtract, EXT_blend_equation_separate,
                ARB_multitexture, ARB_shader_objects);
    std::fflush(stdout);
}

class Fallbacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host = std::make_unique<qv::test::HostWindow>(200, 100);
        m_pane = m_host->addPane(0, 0, Width, Height);
        m_window = std::make_unique<qv::RenderWindow>(m_pane);
        // Activation comes first because the loader and glGetString ask the context that is
        // current on this thread.
        ASSERT_TRUE(m_window->setActive(true));
        qv::priv::GlExtensionLoader::ensureLoaded();
        describeDriver();
    }

    void draw(const Quad& q, const qv::BlendMode& mode, const qv::Texture* texture = nullptr)
    {
        qv::RenderStates states;
        states.blendMode = mode;
        states.texture = texture;
        m_window->draw(q.vertices, 4, qv::TriangleStrip, states);
    }

    // Members are destroyed in reverse order, so the render window goes before the host window
    // that its pane was added to.
    std::unique_ptr<qv::test::HostWindow> m_host;
    HWND m_pane = nullptr;
    std::unique_ptr<qv::RenderWindow> m_window;
};

// A 3 x 5 texture (rounded up to 4 x 8 storage without non-power-of-two
// support) drawn at eight times its size, and the four blend modes whose
// equations are additions, which every OpenGL 1.1 driver can draw.
TEST_F(Fallbacks, TexturesAndAdditiveBlendModesDrawTheSamePicture)
{
    qv::test::ErrCapture capture;
    std::vector<std::uint8_t> pixels;
    for (unsigned y = 0; y < 5; ++y)
        for (unsigned x = 0; x < 3; ++x)
        {
            const qv::Color c = texel(x, y);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    qv::Texture texture;
    ASSERT_TRUE(texture.create(3, 5));
    texture.update(pixels.data(), 3, 5, 0, 0);

    m_window->clear(qv::Color(0, 0, 200, 255));
    // 3 x 5 texels over 24 x 40 pixels make blocks of 8 x 8, and the white vertex colour leaves
    // the texel colours unchanged.
    draw(quad(0, 0, 24, 40, qv::Color(255, 255, 255), 3, 5), qv::BlendAlpha, &texture);
    draw(quad(32, 0, 8, 8, qv::Color(255, 0, 0, 128)), qv::BlendAlpha);    // half red over blue
    draw(quad(40, 0, 8, 8, qv::Color(0, 255, 0, 255)), blendAdd);          // green added to blue
    draw(quad(48, 0, 8, 8, qv::Color(128, 128, 128, 255)), blendMultiply); // blue halved
    draw(quad(56, 0, 8, 8, qv::Color(10, 20, 30, 40)), blendNone);         // replaced
    // Read before display(), as OpenGL leaves the back buffer undefined after a swap.
    const qv::Image frame = m_window->capture();
    m_window->display();
    ASSERT_EQ(frame.getSize(), qv::Vector2u(Width, Height));

    // Samples inside each block, so texel (2, 4) is read at pixel (20, 36). The tolerance of 0
    // also demands that neighbouring texels are not mixed in.
    for (unsigned y = 0; y < 5; ++y)
        for (unsigned x = 0; x < 3; ++x)
            EXPECT_TRUE(closeTo(pixel(frame, static_cast<int>(x * 8 + 4), static_cast<int>(y * 8 + 4)), texel(x, y), 0,
                                "texel " + std::to_string(x) + "," + std::to_string(y)));
    // Alpha 128 / 255 is about 0.502: red gives 255 * 0.502 = 128, and blue keeps 200 * 0.498 =
    // 99.6.
    EXPECT_TRUE(closeTo(pixel(frame, 36, 4), qv::Color(128, 0, 100), 3, "alpha blending"));
    EXPECT_TRUE(closeTo(pixel(frame, 44, 4), qv::Color(0, 255, 200), 1, "additive blending"));
    // 200 * 128 / 255 = 100.4 for blue; red and green are multiplied by a background of 0.
    EXPECT_TRUE(closeTo(pixel(frame, 52, 4), qv::Color(0, 0, 100), 2, "multiplicative blending"));
    EXPECT_TRUE(closeTo(pixel(frame, 60, 4), qv::Color(10, 20, 30), 0, "no blending"));
    EXPECT_TRUE(closeTo(pixel(frame, 30, 30), qv::Color(0, 0, 200), 0, "the background"));

    // Only the warnings that this driver calls for, nothing else.
    for (const std::string& line : capture.lines())
        EXPECT_TRUE(line.find("unavailable") != std::string::npos || line.find("Artifacts") != std::string::npos ||
                    line.find("hardware acceleration") != std::string::npos)
            << line;
}

// A subtracting mode, textures without edge clamping and sRGB textures,
// each asked for many times in two windows: each warning once, and only
// when the driver lacks the feature.
TEST_F(Fallbacks, EachMissingFeatureIsWarnedAboutOnce)
{
    // Opened after SetUp, so only lines from here on count. A warning that the process had already
    // given would be found 0 times, not once.
    qv::test::ErrCapture capture;
    qv::RenderWindow second(m_host->addPane(100, 0, Width, Height));
    for (int round = 0; round < 3; ++round)
    {
        for (qv::RenderWindow* window : {m_window.get(), &second})
        {
            window->clear(qv::Color(100, 100, 100, 255));
            qv::RenderStates states;
            states.blendMode = blendSubtract;
            const Quad q = quad(0, 0, 16, 16, qv::Color(40, 40, 40, 255));
            window->draw(q.vertices, 4, qv::TriangleStrip, states);
            // Going back to alpha blending makes the next subtracting draw a change of mode again,
            // so the feature is asked for six times over the rounds and windows.
            states.blendMode = qv::BlendAlpha;
            window->draw(q.vertices, 4, qv::TriangleStrip, states);
            window->display();
        }
        qv::Texture plain;
        ASSERT_TRUE(plain.create(5, 5));
        qv::Texture srgb;
        srgb.setSrgb(true);
        ASSERT_TRUE(srgb.create(5, 5));
    }

    std::map<std::string, int> counts;
    for (const std::string& line : capture.lines())
        ++counts[line];

    using namespace qv::priv::GlExtensions;
    // Both extensions are required here, while either of the two edge clamp extensions is enough.
    const bool blendEquations = EXT_blend_minmax && EXT_blend_subtract;
    const bool edgeClamp = SGIS_texture_edge_clamp || EXT_texture_edge_clamp;
    const bool sRgb = EXT_texture_sRGB != 0;
    // The blend and edge-clamp warnings end with the same advice line.
    const std::string advice = "Ensure that hardware acceleration is enabled if available";
    // The advice line is exempt because two different warnings may each bring one; its number is
    // checked separately below.
    for (const auto& count : counts)
    {
        if (count.first != advice)
        {
            EXPECT_EQ(count.second, 1) << "written " << count.second << " times: " << count.first;
        }
    }
    const auto adviceCount = counts.find(advice);
    // With blend equations missing and edge clamping present one advice line is due, with both
    // missing two. With neither missing the map has no such entry, hence the test against end().
    EXPECT_EQ(adviceCount == counts.end() ? 0 : adviceCount->second, int(!blendEquations) + int(!edgeClamp));
    // count() on a map is 0 or 1 and so tells only whether the line appeared; repeats are caught
    // by the loop above.
    EXPECT_EQ(counts.count("Selecting a blend equation not possible"), blendEquations ? 0u : 1u);
    EXPECT_EQ(counts.count("Artifacts may occur along texture edges"), edgeClamp ? 0u : 1u);
    EXPECT_EQ(counts.count("Automatic sRGB to linear conversion disabled"), sRgb ? 0u : 1u);
    std::printf("[fallback] %zu distinct lines written: blend %s, edge clamp %s, sRGB %s\n", counts.size(),
                blendEquations ? "present" : "warned", edgeClamp ? "present" : "warned", sRgb ? "present" : "warned");
}
} // namespace
