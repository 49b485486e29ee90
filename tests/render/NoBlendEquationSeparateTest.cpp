// Run with GL_EXT_blend_equation_separate hidden: the colour equation goes
// through glBlendEquationEXT and applies to alpha as well.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/GlHeaders.hpp"

namespace
{
using namespace qv;
using namespace qv::test;
using B = BlendMode;

TEST_F(RenderWindowTest, ColorEquationGoesThroughBlendEquation)
{
    ASSERT_EQ(priv::GlExtensions::EXT_blend_equation_separate, 0) << "the driver override did not apply";
    // The fallback needs these two present; only the separate equation may be hidden, or the draw
    // below would have no way to select ReverseSubtract.
    ASSERT_NE(priv::GlExtensions::EXT_blend_minmax, 0);
    ASSERT_NE(priv::GlExtensions::EXT_blend_subtract, 0);

    ErrCapture capture;
    m_window->clear(Color(200, 100, 50, 255));
    RenderStates states;
    // The colour and alpha equations differ, which is the case that would call for the separate
    // function if it were there.
    states.blendMode = B(B::One, B::One, B::ReverseSubtract, B::One, B::One, B::Add);
    const auto vertices = quad(FloatRect(0.f, 0.f, Width, Height), Color(100, 100, 100, 255));
    m_window->draw(vertices.data(), 4, TriangleStrip, states);

    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBlendEquationEXT", {GL_FUNC_ADD_EXT}},
                                               {"glBlendEquationEXT", {GL_FUNC_REVERSE_SUBTRACT_EXT}},
                                               {"glDrawArrays", {}}}));
    EXPECT_EQ(glSpy().count("glBlendEquationSeparateEXT"), 0);
    EXPECT_EQ(capture.text(), "");
    // Reverse subtract takes the source from the destination, and both factors are One: red 200 -
    // 100 = 100, green 100 - 100 = 0, and blue 50 - 100 is clamped to 0.
    EXPECT_TRUE(pictureMatches(m_window->capture(), [](unsigned int, unsigned int) { return Color(100, 0, 0); }));
}
} // namespace
