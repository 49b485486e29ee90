// The Min and Max equations on the real driver: the equations they send and
// the values they take (their pictures are in the blend picture table).
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlHeaders.hpp"

namespace
{
using namespace qv;
using namespace qv::test;
using B = BlendMode;

TEST_F(RenderWindowTest, MinAndMaxAreSentAsTheirEquationsWithoutAWarning)
{
    const auto vertices = quad(FloatRect(0.f, 0.f, 4.f, 4.f), Color(255, 255, 255, 255));
    m_window->draw(vertices.data(), 4, TriangleStrip);
    glSpy().reset();
    ErrCapture capture;

    RenderStates states;
    states.blendMode = B(B::One, B::One, B::Min, B::One, B::One, B::Max);
    m_window->draw(vertices.data(), 4, TriangleStrip, states);
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBlendEquationSeparateEXT", {GL_MIN_EXT, GL_MAX_EXT}}}));
    EXPECT_EQ(capture.text(), "");
}

// The value right after the three equations of OpenGL 1.x stays invalid.
TEST(BlendModeValuesTest, MinAndMaxLeaveTheOldValuesInvalid)
{
    EXPECT_GT(static_cast<int>(B::Min), 3);
    EXPECT_NE(B::Min, B::Max);
    EXPECT_TRUE(BlendAdd != BlendAlpha && BlendMultiply != BlendAlpha && BlendNone != BlendAlpha);
}
} // namespace
