// Run with GL_EXT_blend_func_separate hidden: factors go through glBlendFunc.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/GlHeaders.hpp"

namespace
{
using namespace qv;
using namespace qv::test;
using B = BlendMode;

class NoBlendFuncSeparateTest : public RenderWindowTest
{
protected:
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        // A fatal failure here keeps the test body from running, so no test passes by using the
        // separate function.
        ASSERT_EQ(priv::GlExtensions::EXT_blend_func_separate, 0) << "the driver override did not apply";
    }

    // The quad covers the whole window, so every pixel is blended once and a single expected
    // colour describes the picture.
    void drawWith(const BlendMode& mode, const Color& color = Color(255, 255, 255, 255))
    {
        RenderStates states;
        states.blendMode = mode;
        const auto vertices = quad(FloatRect(0.f, 0.f, Width, Height), color);
        m_window->draw(vertices.data(), 4, TriangleStrip, states);
    }
};

TEST_F(NoBlendFuncSeparateTest, ColorFactorsGoThroughBlendFunc)
{
    drawWith(BlendAlpha);
    // The alpha factors One and One differ from the colour pair, yet must not show up in the calls
    // expected below.
    drawWith(B(B::DstColor, B::Zero, B::Add, B::One, B::One, B::Add));

    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                                               {"glDrawArrays", {}},
                                               {"glBlendFunc", {GL_DST_COLOR, GL_ZERO}},
                                               {"glDrawArrays", {}}}));
    // Two in total, one for each draw, so no factors are sent beyond those of the two modes.
    EXPECT_EQ(glSpy().count("glBlendFunc"), 2);
    EXPECT_EQ(glSpy().count("glBlendFuncSeparateEXT"), 0);
}

// Only the colour factors are sent, so an invalid alpha factor is never converted.
TEST_F(NoBlendFuncSeparateTest, AlphaFactorsAreNotConverted)
{
    // Capturing starts before the draw, since a complaint about factor 42 would be printed during
    // it.
    ErrCapture capture;
    drawWith(B(B::One, B::Zero, B::Add, static_cast<B::Factor>(42), B::One, B::Add));
    EXPECT_EQ(capture.text(), "");
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBlendFunc", {GL_ONE, GL_ZERO}}}));
}

TEST_F(NoBlendFuncSeparateTest, AlphaBlendingStillMixes)
{
    m_window->clear(Color(200, 100, 50, 255));
    drawWith(BlendAlpha, Color(100, 100, 100, 128));
    // Source alpha is 128 / 255, about 0.502. Red is 100 * 0.502 + 200 * 0.498, about 149.8; green
    // stays 100; blue is 50.2 + 24.9, about 75.1. Drivers may round these differently by one
    // level.
    EXPECT_TRUE(pictureMatches(
        m_window->capture(), [](unsigned int, unsigned int) { return Color(150, 100, 75); }, 1));
}
} // namespace
