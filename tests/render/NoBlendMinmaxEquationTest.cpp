// Run with GL_EXT_blend_minmax hidden: Min and Max cannot be selected either,
// and say so with the same once-only warning as the other equations.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlExtensionLoader.hpp"

namespace
{
using namespace qv;
using namespace qv::test;
using B = BlendMode;

TEST_F(RenderWindowTest, MinAndMaxWarnOnceAndSendNoEquation)
{
    ASSERT_EQ(priv::GlExtensions::EXT_blend_minmax, 0) << "the driver override did not apply";
    const auto vertices = quad(FloatRect(0.f, 0.f, 4.f, 4.f), Color(255, 255, 255, 255));
    ErrCapture capture;
    RenderStates states;
    for (const B::Equation equation : {B::Min, B::Max, B::Min})
    {
        states.blendMode = B(B::One, B::One, equation, B::One, B::One, B::Add);
        m_window->draw(vertices.data(), 4, TriangleStrip, states);
    }
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"OpenGL extension EXT_blend_minmax and/or EXT_blend_subtract unavailable",
                                        "Selecting a blend equation not possible",
                                        "Ensure that hardware acceleration is enabled if available"}));
    EXPECT_EQ(glSpy().count("glBlendEquationEXT") + glSpy().count("glBlendEquationSeparateEXT"), 0);
}
} // namespace
